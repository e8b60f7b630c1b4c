// camtool shoot: one picture taken and saved as the program does it.
#pragma once

#include "plat/windows.h"

// With autoShot the capture waits for the preview worker to find a card;
// with gps the settings use the GPS and wait for a position first. 0 when a
// picture was saved within 10 s, else 1. The platform must be started.
int Shoot(bool autoShot, bool gps);

// With --messages the owner windows print each message the control sends
// them ("WM_MAIN_COMMAND 0x100ca 0x0"); without, only what a command found.
void PrintMessages(bool on);
void PrintMessage(const char* name, WPARAM wParam, LPARAM lParam);
