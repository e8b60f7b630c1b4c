// The program's state values under HKLM "System\State\Velmora\Keypad", which
// the handset's key handling and other programs read while it runs.
#pragma once

#include "plat/windows.h"

inline constexpr const WCHAR* kKeypadStateKey = L"System\\State\\Velmora\\Keypad";

// "LumOCRRecognizing": 1 while a recognition runs (single picture or gallery),
// 0 otherwise; every writer goes through here.
inline void SetRecognizingState(DWORD value)
{
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKeypadStateKey, L"LumOCRRecognizing", value);
}
