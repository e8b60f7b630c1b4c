// printf-style text to the debug output, without the line prefix.
#pragma once

#include <cstdarg>
#include <cwchar>

#include "plat/windows.h"

inline void DebugPrint(LPCWSTR format, ...)
{
    WCHAR text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vswprintf(text, sizeof(text) / sizeof(text[0]), format, args);
    va_end(args);
    if (n < 0)
        text[sizeof(text) / sizeof(text[0]) - 1] = 0;  // cut, still terminated
    OutputDebugStringW(text);
}

// The memory line: total and free physical memory.
inline void DebugPrintMemoryStatus()
{
    MEMORYSTATUS status = {};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    DebugPrint(L"<< MEM Status >> Total = [%lu KB] Free = [%lu KB]\r\n",
               static_cast<unsigned long>(status.dwTotalPhys / 1024),
               static_cast<unsigned long>(status.dwAvailPhys / 1024));
}
