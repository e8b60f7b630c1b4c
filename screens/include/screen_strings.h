// The screens' own entries of the program's string table: the camcorder's
// recording label, the message popup's texts and the settings menu's titles.
// The program installs them with its own; a screens test may install them alone.
#pragma once

#include <span>

#include "plat/module.h"

std::span<const plat::StringResource> ScreenStrings();
