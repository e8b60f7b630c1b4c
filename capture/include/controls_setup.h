// The camera controls and devices as the settings set them: the program
// installs it with CSettings::SetCaptureSetup before the settings load.
#pragma once

#include "settings.h"

CCaptureSetup& ControlsSetup();
