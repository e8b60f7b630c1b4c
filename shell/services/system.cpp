/*
 * Tracks the display's orientation and size in CSystem, rotates the screen and checks that a
 * wanted orientation stuck, and drains or pumps window messages. GetDisplayOrientation is the one
 * query behind the others: it fills the orientation, the raw metrics and the width and height as
 * seen in each orientation. RotateScreen and ValidateDisplayOrientation change the display with
 * CDS_RESET and then read it back through that query. The rest saves and restores registry options
 * for notifications, runs the input-flush timer, and measures time since a start mark taken by
 * MarkStart.
 */
#include "system.h"

#include "debug_print.h"

namespace {

constexpr const WCHAR* kRotationKey = L"\\SYSTEM\\GDI\\ROTATION";
constexpr const WCHAR* kNotifyB = L"\\ControlPanel\\Notifications\\{A877D65B-239C-47a7-9304-0D347F580408}";
constexpr const WCHAR* kNotifyA = L"\\ControlPanel\\Notifications\\{A877D65A-239C-47a7-9304-0D347F580408}";

void PrepareRecord(DEVMODEW& mode)
{
    mode.dmSize = 192;
    // Only the orientation field is asked for or set through this record.
    mode.dmFields = DM_DISPLAYORIENTATION;
}

// Removes every message in the range, dispatching only when asked, and reports whether any was
// found.
BOOL Pump(UINT first, UINT last, BOOL dispatch)
{
    BOOL any = FALSE;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, first, last, PM_REMOVE)) {
        any = TRUE;
        if (dispatch)
            DispatchMessageW(&msg);
    }
    return any;
}

// When the program started; one word written once at start-up.
std::atomic<DWORD> g_startTick{0};

}  // namespace

BOOL PumpMouseMessages(BOOL dispatch, BOOL)
{
    return Pump(0x200, 0x20D, dispatch);
}

BOOL PumpKeyMessages(BOOL dispatch, BOOL)
{
    BOOL any = Pump(0x100, 0x108, dispatch);
    // Hotkey messages are removed without being dispatched, whatever dispatch says.
    if (Pump(WM_HOTKEY, WM_HOTKEY, FALSE))
        any = TRUE;
    return any;
}

DWORD CSystem::GetDisplayOrientation(DEVMODEW& mode)
{
    PrepareRecord(mode);
    // CDS_TEST fills mode with the current orientation without changing the display.
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr);
    const DWORD orientation = mode.dmDisplayOrientation;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const bool upright = orientation == DMDO_0 || orientation == DMDO_180;
    orientation_ = orientation;
    systemWidth_ = width;
    systemHeight_ = height;
    // In the upright orientations the screen sizes swap the metrics: with metrics of 240 x 320 at
    // DMDO_0, the screen size is 320 x 240 and the turned size is 240 x 320.
    screenWidth_ = upright ? height : width;
    screenHeight_ = upright ? width : height;
    turnedWidth_ = upright ? width : height;
    turnedHeight_ = upright ? height : width;
    return orientation;
}

void CSystem::RotateScreen(DEVMODEW& mode, DWORD orientation)
{
    DebugPrint(L"[LUMOCR] ROTATION START>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n");
    // Fills mode with the current settings before its orientation is overwritten and applied.
    GetDisplayOrientation(mode);
    DebugPrint(L"[LumOCR] ROTATE SCREEN TO %d\n", static_cast<int>(orientation));
    orientation_ = orientation;
    mode.dmDisplayOrientation = orientation;
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
    // Only 90 and 270 are stored as angles; DMDO_0 and DMDO_180 both write 0.
    DWORD angle = orientation == DMDO_90 ? 90 : orientation == DMDO_270 ? 270 : 0;
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, kRotationKey, L"Angle", angle);
    DebugPrint(L"[LUMOCR] ROTATION END>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n");
}

BOOL CSystem::ValidateDisplayOrientation()
{
    // What the program asked for; a restore counts only when it took effect.
    const DWORD wantedOrientation = orientation_;
    const int wantedWidth = screenWidth_;
    const int wantedHeight = screenHeight_;
    // Each pass reads the display, succeeds on a match, and otherwise resets to the wanted
    // orientation and waits 200 ms. Each failed pass uses up one unit of retryBudget_. On FALSE,
    // the members keep the state actually read, not the wish.
    for (;;) {
        DEVMODEW mode = {};
        GetDisplayOrientation(mode);
        if (orientation_ == wantedOrientation && screenWidth_ == wantedWidth && screenHeight_ == wantedHeight)
            return TRUE;
        mode = {};
        PrepareRecord(mode);
        mode.dmDisplayOrientation = wantedOrientation;
        ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
        Sleep(200);
        plat::DebugLine(L"CSystem::ValidateDisplayOrientation failed: dwOldOrientation[%d], nOldScreenWidth[%d], "
                        L"nOldScreenHeight[%d]\t\t\t\t  \r\nm_dwDisplayOrientation[%d], m_nScreenWidth[%d], "
                        L"m_nScreenHeight[%d]",
                        static_cast<int>(wantedOrientation), wantedWidth, wantedHeight,
                        static_cast<int>(orientation_.load()), screenWidth_.load(), screenHeight_.load());
        mode = {};
        GetDisplayOrientation(mode);
        if (retryBudget_ == 0) {
            DebugPrint(L"[TRAVEK]FAIL ORIENTATION!!!!\n");
            return FALSE;
        }
        --retryBudget_;
        // The query above recorded the restored state; compare with the wish again.
        orientation_ = wantedOrientation;
        screenWidth_ = wantedWidth;
        screenHeight_ = wantedHeight;
    }
}

BOOL CSystem::IsDisplayRotated()
{
    DEVMODEW mode = {};
    // Any orientation other than DMDO_0 counts as rotated, including 180.
    return GetDisplayOrientation(mode) != DMDO_0;
}

void CSystem::ResetRotation()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\GDI\\ROTATION", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    DWORD landscape = 0, size = sizeof(landscape);
    // If LandscapeMode cannot be read, it stays 0, so a portrait screen then gets 270.
    RegQueryValueExW(key, L"LandscapeMode", nullptr, nullptr, reinterpret_cast<BYTE*>(&landscape), &size);
    DWORD angle = 0;
    if (GetSystemMetrics(SM_CXSCREEN) < GetSystemMetrics(SM_CYSCREEN))
        angle = landscape == 1 ? 90 : 270;
    // The display is reset to DMDO_0 only after Angle was written.
    if (RegSetValueExW(key, L"Angle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&angle), sizeof(angle)) ==
        ERROR_SUCCESS) {
        DEVMODEW mode = {};
        PrepareRecord(mode);
        mode.dmDisplayOrientation = DMDO_0;
        ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
    }
    RegCloseKey(key);
}

UINT_PTR CSystem::SetInputFlushTimer(BOOL enable, UINT period)
{
    if (!enable) {
        // Stopping drops any pending key and mouse input without dispatching it.
        PumpKeyMessages(FALSE, TRUE);
        PumpMouseMessages(FALSE, TRUE);
        inputFlushStopped_ = TRUE;
        return KillTimer(GetHwnd(), TM_INPUT_FLUSH);
    }
    // A running timer is killed before SetTimer so the new period applies.
    if (!inputFlushStopped_)
        KillTimer(GetHwnd(), TM_INPUT_FLUSH);
    UINT_PTR result = SetTimer(GetHwnd(), TM_INPUT_FLUSH, period, nullptr);
    inputFlushStopped_ = FALSE;
    return result;
}

BOOL CSystem::PumpMessages(DWORD timeoutMs)
{
    // Unsigned tick differences stay correct across a wrap of GetTickCount.
    const DWORD start = GetTickCount();
    MSG msg;
    for (;;) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // WM_QUIT is posted again so the caller's own loop still sees it.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return FALSE;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            // Messages that keep coming must not hold the caller past its time.
            if (timeoutMs != 0 && GetTickCount() - start > timeoutMs)
                return TRUE;
            continue;
        }
        // A timeout of 0 returns as soon as the queue is empty. Otherwise the loop sleeps 1 ms per
        // idle pass until the time has run out.
        if (timeoutMs == 0 || GetTickCount() - start > timeoutMs)
            return TRUE;
        Sleep(1);
    }
}

void CSystem::MuteNotificationSounds(BOOL mute)
{
    if (mute) {
        RegistryGetDWORD(HKEY_CURRENT_USER, kNotifyB, L"Options", &savedNotifyOptionsB_);
        RegistryGetDWORD(HKEY_CURRENT_USER, kNotifyA, L"Options", &savedNotifyOptionsA_);
        // Clears bit 0 of both Options values; the unchanged values are kept for the unmute.
        RegistrySetDWORD(HKEY_CURRENT_USER, kNotifyB, L"Options", savedNotifyOptionsB_ & ~1u);
        RegistrySetDWORD(HKEY_CURRENT_USER, kNotifyA, L"Options", savedNotifyOptionsA_ & ~1u);
    } else {
        RegistrySetDWORD(HKEY_CURRENT_USER, kNotifyB, L"Options", savedNotifyOptionsB_);
        RegistrySetDWORD(HKEY_CURRENT_USER, kNotifyA, L"Options", savedNotifyOptionsA_);
    }
}

void CSystem::MarkStart() { g_startTick = GetTickCount(); }

// Before MarkStart the mark is 0, so this gives the ticks since the system started.
DWORD CSystem::MillisecondsSinceStart() { return GetTickCount() - g_startTick; }

void CSystem::LogMemoryStatus(DWORD minIntervalMs)
{
    const DWORD now = GetTickCount();
    // An interval of 0 always logs. With the last log at 1000, now at 1500 and an interval of
    // 1000, nothing is logged.
    if (minIntervalMs != 0 && now - lastMemoryLog_ < minIntervalMs)
        return;
    lastMemoryLog_ = now;
    DebugPrintMemoryStatus();
}
