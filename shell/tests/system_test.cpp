/*
 * Checks the system service against the platform's display, registry, debug log, message queue and
 * virtual clock. Rotation tests drive the display both through CSystem and directly through
 * ChangeDisplaySettingsEx, so the service can be tested against changes it did not make itself.
 * TearDown turns the display back to code 0 before it releases the singleton, so every test starts
 * from the same orientation. Each test reads back the registry values, metrics, log lines, queued
 * messages and clock readings the calls leave.
 */
#include "services_fixture.h"
#include "system.h"

namespace {

class System : public ServicesFixture {
protected:
    void TearDown() override
    {
        // Reset first so the next test never starts from a turned display, whatever case failed.
        SetOrientation(DMDO_0);
        CSystem::ReleaseInstance();
        ServicesFixture::TearDown();
    }
    // Turns the display without going through CSystem; a failed ASSERT here ends only this helper,
    // not the calling test.
    static void SetOrientation(DWORD code)
    {
        DEVMODEW mode = {};
        mode.dmSize = sizeof(mode);
        mode.dmFields = DM_DISPLAYORIENTATION;
        mode.dmDisplayOrientation = code;
        ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr), DISP_CHANGE_SUCCESSFUL);
    }
};

// At code 0 the panel reports 240 x 400, and the screens see 400 x 240 at every code. The angle
// written is 0 for codes 0 and 180 and follows the code for 90 and 270; only code 0 counts as not
// rotated.
TEST_F(System, OrientationCodesAndMetrics)
{
    struct Case {
        DWORD code;
        int systemWidth, systemHeight;  // what the panel reports
        int screenWidth, screenHeight;  // what the screens see
        BOOL rotated;
        DWORD angle;
    } cases[] = {
        {DMDO_0, 240, 400, 400, 240, FALSE, 0},
        {DMDO_90, 400, 240, 400, 240, TRUE, 90},
        {DMDO_180, 240, 400, 400, 240, TRUE, 0},
        {DMDO_270, 400, 240, 400, 240, TRUE, 270},
    };
    CSystem* system = CSystem::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        DEVMODEW mode = {};
        system->RotateScreen(mode, c.code);
        EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, L"\\SYSTEM\\GDI\\ROTATION", L"Angle"), c.angle);
        // Zeroed again so the size field checked next is known to be set by GetDisplayOrientation
        // and not left over.
        mode = {};
        EXPECT_EQ(system->GetDisplayOrientation(mode), c.code);
        EXPECT_EQ(mode.dmSize, 192);
        EXPECT_EQ(system->SystemWidth(), c.systemWidth);
        EXPECT_EQ(system->SystemHeight(), c.systemHeight);
        EXPECT_EQ(system->ScreenWidth(), c.screenWidth);
        EXPECT_EQ(system->ScreenHeight(), c.screenHeight);
        // The turned metrics are the screen metrics swapped.
        EXPECT_EQ(system->TurnedWidth(), c.screenHeight);
        EXPECT_EQ(system->TurnedHeight(), c.screenWidth);
        EXPECT_EQ(system->IsDisplayRotated(), c.rotated);
    }
}

TEST_F(System, ValidationRestoresThreeTimesThenFails)
{
    plat::UseRealClock();  // the restore waits 200 ms
    CSystem* system = CSystem::GetInstance();
    DEVMODEW mode = {};
    // Turning to 270 and reading it back records 270 as the orientation the validation guards.
    system->RotateScreen(mode, DMDO_270);
    system->GetDisplayOrientation(mode);

    // Unchanged: no restore, budget untouched.
    plat::DebugCapture capture;
    // While nothing moved the display, every validation passes and no restore is logged, so
    // repeated checks do not use up the restore budget.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(system->ValidateDisplayOrientation());
    EXPECT_FALSE(capture.Contains(L"dwOldOrientation"));

    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        SetOrientation(DMDO_0);  // something else turned the display
        // Each round the display is turned away; rounds 1 to 3 restore and pass, and round 4 still
        // restores but fails and logs the failure, so three restores are allowed.
        EXPECT_EQ(system->ValidateDisplayOrientation(), round <= 3);
        EXPECT_EQ(plat::DisplayOrientation(), DMDO_270);  // restored each time
        EXPECT_EQ(capture.Contains(L"[TRAVEK]FAIL ORIENTATION!!!!\n"), round == 4);
    }
}

TEST_F(System, ResetRotationWritesTheShellAngle)
{
    struct Case {
        DWORD start;
        DWORD landscape;
        DWORD angle;
    } cases[] = {{DMDO_270, 1, 90}, {DMDO_270, 0, 270}, {DMDO_90, 1, 90}};
    for (const Case& c : cases) {
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"System\\GDI\\ROTATION", L"LandscapeMode", c.landscape);
        SetOrientation(c.start);
        // The panel reports portrait metrics at code 0 only after the reset.
        CSystem::GetInstance()->ResetRotation();
        // From any start and either landscape setting, the reset always ends at code 0.
        EXPECT_EQ(plat::DisplayOrientation(), DMDO_0);
    }
    // At code 0 the panel is 240 x 400: narrower than high.
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"System\\GDI\\ROTATION", L"LandscapeMode", 1);
    CSystem::GetInstance()->ResetRotation();
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, L"System\\GDI\\ROTATION", L"Angle"), 90u);
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"System\\GDI\\ROTATION", L"LandscapeMode", 0);
    CSystem::GetInstance()->ResetRotation();
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, L"System\\GDI\\ROTATION", L"Angle"), 270u);
}

TEST_F(System, NotificationSoundsAreMutedAndRestored)
{
    const wchar_t* keyB = L"\\ControlPanel\\Notifications\\{A877D65B-239C-47a7-9304-0D347F580408}";
    const wchar_t* keyA = L"\\ControlPanel\\Notifications\\{A877D65A-239C-47a7-9304-0D347F580408}";
    RegistrySetDWORD(HKEY_CURRENT_USER, keyB, L"Options", 0x0F);
    RegistrySetDWORD(HKEY_CURRENT_USER, keyA, L"Options", 0x10);
    // Muting clears bit 0x1 of the first key's options, 0x0F to 0x0E, and unmuting sets it back;
    // the second key, whose options lack that bit, stays 0x10 both times.
    CSystem::GetInstance()->MuteNotificationSounds(TRUE);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, keyB, L"Options"), 0x0Eu);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, keyA, L"Options"), 0x10u);
    CSystem::GetInstance()->MuteNotificationSounds(FALSE);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, keyB, L"Options"), 0x0Fu);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, keyA, L"Options"), 0x10u);
}

TEST_F(System, MemoryStatusLine)
{
    plat::DebugCapture capture;
    // An interval of 0 logs at once.
    CSystem::GetInstance()->LogMemoryStatus(0);
    EXPECT_TRUE(capture.Contains(L"<< MEM Status >> Total = ["));
    capture.Clear();
    // The second call comes less than its 1000 ms interval after the first, so nothing is logged
    // until the clock moves a full 1000 ms.
    CSystem::GetInstance()->LogMemoryStatus(1000);  // within the interval
    EXPECT_FALSE(capture.Contains(L"MEM Status"));
    plat::AdvanceClock(1000);
    CSystem::GetInstance()->LogMemoryStatus(1000);
    EXPECT_TRUE(capture.Contains(L"MEM Status"));
}

// A counting window; its stream message takes 20 ms and posts itself again.
constexpr UINT kCounted = WM_USER + 1;
constexpr UINT kStream = WM_USER + 2;
int g_counted = 0;
// Counted by the window procedure and set to 0 before each part of the pump test.
int g_streamed = 0;

LRESULT CALLBACK PumpedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kCounted) {
        ++g_counted;
        return 0;
    }
    if (message == kStream) {
        ++g_streamed;
        // The virtual clock moves inside the handler, so the pump's time limit is reached without
        // real waiting, and the repost keeps the queue from ever emptying.
        plat::AdvanceClock(20);
        PostMessageW(hwnd, kStream, 0, 0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(System, PumpingDispatchesWhatWaitsAndEndsAtTheQuitMessageOrItsTime)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PumpedProc;
    wc.lpszClassName = L"PumpedWindow";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"PumpedWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CSystem* system = CSystem::GetInstance();
    MSG msg;

    g_counted = 0;
    for (int i = 0; i < 3; ++i)
        PostMessageW(window, kCounted, 0, 0);
    // With no time limit the pump dispatches the three waiting messages, returns TRUE once the
    // queue is empty and leaves nothing behind.
    EXPECT_TRUE(system->PumpMessages(0));
    EXPECT_EQ(g_counted, 3);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));

    // The quit message ends the pump and is left for the caller's loop.
    g_counted = 0;
    PostMessageW(window, kCounted, 0, 0);
    PostQuitMessage(7);
    // The message posted before the quit is still dispatched; the pump then returns FALSE and
    // leaves WM_QUIT with its exit code 7 in the queue.
    EXPECT_FALSE(system->PumpMessages(0));
    EXPECT_EQ(g_counted, 1);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);

    // A message that keeps coming: the pump still ends once its time passed.
    g_streamed = 0;
    PostMessageW(window, kStream, 0, 0);
    const DWORD start = GetTickCount();
    // With a 50 ms limit and 20 ms per message, messages start at 0, 20 and 40 ms; after the third
    // the clock reads 60 ms, past the limit, so three are dispatched and the pump returns TRUE.
    EXPECT_TRUE(system->PumpMessages(50));
    EXPECT_EQ(g_streamed, 3);
    EXPECT_EQ(GetTickCount() - start, 60u);
    // Drains the reposted stream message so it does not reach later tests.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    DestroyWindow(window);
}

// The start-up time counts from the program's start, not from the machine's.
TEST_F(System, TimeSinceStartCountsFromTheStart)
{
    // The 5000 ms before MarkStart must not count; only the 1234 ms after it do.
    plat::AdvanceClock(5000);  // the machine has run a while
    CSystem::MarkStart();
    plat::AdvanceClock(1234);
    EXPECT_EQ(CSystem::MillisecondsSinceStart(), 1234u);
}

}  // namespace
