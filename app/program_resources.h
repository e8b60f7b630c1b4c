// The program's own resources: its string table and the main frame's
// accelerator table (empty: every key goes to the screens).
#pragma once

#include "plat/windows.h"

// Strings of the program's own table.
inline constexpr UINT IDS_MAINFRAME_CLASS = 1059;  // "LUMOCR": class name and instance mutex
inline constexpr UINT IDR_MAINFRAME = 128;         // the frame's common string: its first title

// The label of the popups' one button, from the language library.
inline constexpr UINT IDS_POPUP_OK = 266;

// Gives the platform the program's string and accelerator tables; once is
// enough, more calls change nothing.
void InstallProgramResources();
