/*
 * Program entry point that passes the instance and command line to LumWinMain.
 */
#include "camera_app.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int)
{
    return LumWinMain(instance, commandLine);
}
