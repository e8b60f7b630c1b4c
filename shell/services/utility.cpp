/*
 * Reaches other running programs and some system files: it finds a process or its top-level window
 * by executable name, stops or pauses media and radio players with window messages, closes a frame
 * application and waits for it to end, and deletes or applies watermark images. FindProcessWindow
 * walks every top-level window through EnumWindowsProc, which writes any match into the
 * WindowSearch passed as LPARAM. StopRadioPlayback records in dwAlarmRadioOnBefore whether the
 * radio was playing, and ResumeRadioPlayback reads that value, so the two are meant to be called
 * in that order.
 */
#include "utility.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

#include "debug_print.h"
#include "plat/utf.h"

// Set by StopRadioPlayback from the radio's RadioOn value, and only when a radio window is found.
// ResumeRadioPlayback does nothing while it is zero.
DWORD dwAlarmRadioOnBefore = 0;

namespace {

constexpr const WCHAR* kSourceName = L".\\Utility";
// CloseFrameApp polls up to kFrameAppWaits times, kFrameAppWaitMs apart, so it waits at most about
// 10 × 500 = 5000 ms. Once the process is gone as well, it sleeps kFrameAppGoneWaitMs more before
// returning.
constexpr int kFrameAppWaits = 10;
constexpr DWORD kFrameAppWaitMs = 500;
constexpr DWORD kFrameAppGoneWaitMs = 200;
// Watermark alpha used when neither the caller nor the registry supplies one. A stored value is
// clamped to kMostOpaque.
constexpr DWORD kDefaultTransparency = 166;
constexpr DWORD kMostOpaque = 255;

using SetTodayWatermarkProc = HRESULT (*)(LPCWSTR imagePath, DWORD transparency, DWORD flag);

// Turns a window handle into a number for the debug log only.
unsigned long HandleValue(HWND hwnd) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hwnd)); }

// The first file that matches, as "\Windows\<name>"; false when none does.
bool FindInWindows(LPCWSTR pattern, WCHAR (&path)[MAX_PATH])
{
    WIN32_FIND_DATAW found;
    // Only the first match is used, and the search handle is closed at once. The pattern's folder
    // is not carried into path, so the result is always named under \Windows, which is where every
    // caller searches.
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    std::swprintf(path, MAX_PATH, L"\\Windows\\%ls", found.cFileName);
    return true;
}

}  // namespace

// The dot is looked for only after the last backslash, so a dot in a folder name is ignored:
// "\a.b\c" gives "", while "\a\c.txt" gives ".txt" with its dot. A null path gives an empty
// string.
LPCWSTR GetFileExtension(LPCWSTR path)
{
    if (!path)
        return L"";
    LPCWSTR name = std::wcsrchr(path, L'\\');
    LPCWSTR dot = std::wcsrchr(name ? name : path, L'.');
    return dot ? dot : L"";
}

// Returns 0 both for a file that cannot be opened and for an empty file. Only the low 32 bits of
// the size are asked for.
DWORD CUtility::GetFileSize(LPCWSTR path) const
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    // The error code is cleared first, so that a stale one is not taken as a failure. A file whose
    // low size word equals INVALID_FILE_SIZE then keeps that size.
    SetLastError(0);
    DWORD size = ::GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE && GetLastError() != 0)
        size = 0;
    CloseHandle(file);
    return size;
}

BOOL CUtility::IsProcessRunning(LPCWSTR fileName) const
{
    if (!fileName)
        return FALSE;
    // The process list is taken without heap lists. Each executable name is compared
    // case-insensitively, and the loop condition stops at the first match or at the end of the
    // list.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPNOHEAPS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return FALSE;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    BOOL found = FALSE;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        found = plat::SameNameNoCase(entry.szExeFile, fileName);
    CloseToolhelp32Snapshot(snapshot);
    return found;
}

// Returns TRUE for every window, so enumeration always covers all top-level windows. When several
// windows match, the last one enumerated wins, because each match overwrites the record. It
// returns FALSE only when no search record is given.
BOOL CUtility::EnumWindowsProc(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    if (!search)
        return FALSE;
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    // A window that vanished, or whose process will not tell its name, is
    // not the one looked for: the search goes on.
    if (process == 0)
        return TRUE;
    HANDLE handle = OpenProcess(0, FALSE, process);
    if (!handle)
        return TRUE;
    WCHAR name[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(reinterpret_cast<HMODULE>(handle), name, MAX_PATH);
    CloseHandle(handle);
    if (length == 0)
        return TRUE;
    // Only a visible window with no parent counts, so hidden windows and child windows of the same
    // program are passed over.
    if (plat::SameNameNoCase(name, search->path) && IsWindowVisible(hwnd) && !GetParent(hwnd)) {
        DebugPrint(L"Find [%d]=[%ls]\r\n", static_cast<int>(HandleValue(hwnd)), name);
        search->window = hwnd;
        search->process = process;
    }
    return TRUE;
}

// Returns null when no visible top-level window belongs to that executable. A path longer than
// MAX_PATH - 1 characters is cut before the comparison.
HWND CUtility::FindProcessWindow(LPCWSTR path)
{
    WindowSearch search;
    std::wcsncpy(search.path, path, MAX_PATH - 1);
    EnumWindows(&CUtility::EnumWindowsProc, reinterpret_cast<LPARAM>(&search));
    return search.window;
}

// Returns the player's reply to the stop message, or 0 when no window of that class exists.
LRESULT CUtility::StopMediaPlayer()
{
    HWND player = FindWindowW(kMediaPlayerClass, nullptr);
    if (!player || !IsWindow(player))
        return 0;
    DebugPrint(L"Detect Windows Media Player running\r\n");
    return SendMessageW(player, kMediaPlayerStop, 0, 0);
}

// The second player is tried only when the first has no window. The pause command goes as
// WM_COPYDATA bytes, and SendMessageW blocks until that window has handled it.
void CUtility::PauseMediaPlayers()
{
    LPCWSTR path = kQuodeckPath;
    HWND player = FindProcessWindow(path);
    if (!player) {
        path = kMevolinPath;
        player = FindProcessWindow(path);
    }
    if (!player)
        return;
    DebugPrint(L"Detect %ls running\r\n", path);
    COPYDATASTRUCT data{0, static_cast<DWORD>(kPauseCommand.size()), const_cast<BYTE*>(kPauseCommand.data())};
    SendMessageW(player, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// The radio's on state is read before stop is posted, so that ResumeRadioPlayback later restarts
// only a radio that was playing. The alarm's radio is stopped too, but its state is not kept.
void CUtility::StopRadioPlayback()
{
    if (HWND radio = FindProcessWindow(kRadioPath)) {
        DebugPrint(L"Detect FM Radio\r\n");
        dwAlarmRadioOnBefore = 0;
        RegistryGetDWORD(HKEY_LOCAL_MACHINE, kRadioStateKey, L"RadioOn", &dwAlarmRadioOnBefore);
        DebugPrint(L"hWndWexlar = 0x%lx, dwAlarmRadioOnBefore = %d  \r\n", HandleValue(radio),
                   static_cast<int>(dwAlarmRadioOnBefore));
        if (dwAlarmRadioOnBefore) {
            DebugPrint(L"FM Radio is running\r\n");
            PostMessageW(radio, kRadioStop, 0, 0);
        }
    }
    if (HWND alarm = FindProcessWindow(kAlarmPath)) {
        DebugPrint(L"Detect Alarm\r\n");
        DWORD radioOn = 0;
        RegistryGetDWORD(HKEY_LOCAL_MACHINE, kAlarmStateKey, L"RadioOn", &radioOn);
        DebugPrint(L"hWndChimvar = 0x%lx, dwAlarmRadioOn = %d  \r\n", HandleValue(alarm), static_cast<int>(radioOn));
        if (radioOn)
            PostMessageW(alarm, kAlarmRadioStop, 0, 0);
    }
}

// Restarts the radio only when it was on at the last stop and PlayInBackground reads 0. A missing
// PlayInBackground value also counts as 0.
void CUtility::ResumeRadioPlayback()
{
    if (!dwAlarmRadioOnBefore)
        return;
    HWND radio = FindProcessWindow(kRadioPath);
    if (!radio)
        return;
    DebugPrint(L"Detect FM Radio\r\n");
    DWORD background = 0;
    RegistryGetDWORD(HKEY_LOCAL_MACHINE, kRadioPreferenceKey, L"PlayInBackground", &background);
    if (background == 0) {
        DebugPrint(L"FM Radio is runable\r\n");
        PostMessageW(radio, kRadioPlay, 0, 0);
    }
}

// Asks closer_, when it is set, to close the frame, then polls. While the window exists it keeps
// waiting. Once the window is gone, it returns as soon as the process can no longer be opened.
// After the last pass it returns anyway, so the caller cannot tell whether the program ended.
void CUtility::CloseFrameApp()
{
    HWND frame = FindWindowW(kFrameAppClass, nullptr);
    if (!frame)
        return;
    DebugPrint(L"Detect Tarn Quivelle running\r\n");
    DWORD process = 0;
    GetWindowThreadProcessId(frame, &process);
    DebugPrint(L"[LumOCR] Call End Process [%ls][%d]<<<<<<<<<<<<<<<<\n", kSourceName, __LINE__);
    if (closer_)
        closer_->FillBlackClose();
    for (int pass = 0; pass < kFrameAppWaits; ++pass) {
        Sleep(kFrameAppWaitMs);
        if (IsWindow(frame)) {
            DebugPrint(L"Waiting for closing Tarn Quivele...[count:%d]\r\n", pass);
            continue;
        }
        HANDLE handle = OpenProcess(0, FALSE, process);
        if (!handle) {
            Sleep(kFrameAppGoneWaitMs);
            return;
        }
        DebugPrint(L"Window closed, but process is live...[count:%d]\r\n", pass);
        CloseHandle(handle);
    }
}

// A UseStartImage of 1 skips the tdywater base and starts with stwater. For each base, a
// screen-sized file is looked for first, for example tdywater_240_400.* and then
// tdywater_400_240.* on a 240×400 screen. Finding the first of these ends the whole method.
// Otherwise the plain base file is deleted, or Default_stwater.gif when there is none, except for
// stwater.bmp.
void CUtility::ClearTodayWatermarks()
{
    DWORD useStartImage = 0;
    RegistryGetDWORD(HKEY_CURRENT_USER, kTodayKey, L"UseStartImage", &useStartImage);
    bool today = useStartImage != 1;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // At most two passes: the tdywater base, then the stwater base.
    for (;;) {
        LPCWSTR base = today ? L"tdywater" : L"stwater";
        WCHAR pattern[MAX_PATH];
        WCHAR path[MAX_PATH];
        std::swprintf(pattern, MAX_PATH, L"\\Windows\\%ls_%d_%d.*", base, width, height);
        if (FindInWindows(pattern, path)) {
            DeleteFileW(path);
            std::swprintf(pattern, MAX_PATH, L"\\Windows\\%ls_%d_%d.*", base, height, width);
            if (FindInWindows(pattern, path))
                DeleteFileW(path);
            return;
        }
        std::swprintf(pattern, MAX_PATH, L"\\Windows\\%ls.*", base);
        if (!FindInWindows(pattern, path))
            std::wcscpy(path, L"\\Windows\\Default_stwater.gif");
        if (!plat::SameNameNoCase(path, L"\\Windows\\stwater.bmp"))
            DeleteFileW(path);
        if (!today)
            return;
        today = false;
    }
}

// Does anything only when enable is exactly 1; any other value returns FALSE. Alpha comes from the
// caller, else from the registry clamped to 255, else 166. The library is loaded for each call and
// freed afterwards. The previous cursor is restored on every path. The first argument is not read.
BOOL CUtility::ApplyTodayWatermark(DWORD, LPCWSTR imagePath, int enable, const DWORD* transparency)
{
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    HRESULT result = E_FAIL;
    if (enable == 1) {
        if (HMODULE library = LoadLibraryW(L"Brevox.dll")) {
            auto apply = reinterpret_cast<SetTodayWatermarkProc>(GetProcAddressW(library, L"SetTodayWatermark"));
            if (apply) {
                DWORD alpha = kDefaultTransparency;
                if (transparency) {
                    alpha = *transparency;
                } else if (DWORD stored; SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, kWatermarkKey,
                                                                    L"Transparency", &stored))) {
                    alpha = std::min(stored, kMostOpaque);
                }
                result = apply(imagePath, alpha, 1);
            }
            FreeLibrary(library);
        }
    }
    SetCursor(previous);
    return SUCCEEDED(result) ? TRUE : FALSE;
}

int CUtility::ShowMessageBox(HWND hwnd, LPCWSTR text, LPCWSTR caption, UINT style) const
{
    return MessageBoxW(hwnd, text, caption, style);
}
