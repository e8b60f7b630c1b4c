/*
 * Tests the display singleton on a simulated platform: initialization, the flips, overlay
 * operations and every initialization failure path. Each DisplayTest test gets a plain window, and
 * teardown destroys the display instance, so every test starts without surfaces. Init runs on a
 * worker thread while the test thread moves the virtual clock. Results are checked in one of two
 * ways: by composing the simulated screen and reading its pixels, or by reading captured debug
 * output. plat::SetDirectDrawFaults injects the retries and failures.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "display.h"
#include "draw_context.h"
#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/screen.h"
#include "rot_bitmap.h"
#include "screens_fixture.h"

namespace {

// Most tests call InitOnVirtualClock themselves; a test that never calls it runs against a display
// with no surfaces.
class DisplayTest : public ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        window = CreatePlainWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The singleton is released first, while the window it was given is still alive, so the
        // next GetInstance builds a fresh display.
        CDisplay::DestroyInstance();
        DestroyWindow(window);
        ScreensFixture::TearDown();
    }

    // Init waits half a second on the platform clock; time moves on here.
    HRESULT InitOnVirtualClock(HWND hwnd)
    {
        // Init blocks until the virtual clock passes its deadline, so it runs on another thread;
        // calling it here directly would leave nothing to move the clock.
        auto result = std::async(std::launch::async, [hwnd] { return CDisplay::GetInstance()->Init(hwnd); });
        // The loop polls every millisecond. Whenever a virtual deadline is pending, it advances
        // the clock by 500 ms, which is enough for that wait to end.
        while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            if (plat::NextVirtualDeadline())
                plat::AdvanceClock(500);
        // get() hands back Init's own HRESULT; the failure tests rely on this.
        return result.get();
    }

    // The back buffer filled blue and flipped onto the primary.
    static void FlipBluePrimary()
    {
        HDC back = nullptr;
        // ASSERT_* may be used here because the helper returns void; a failure ends only this
        // helper, not the test.
        ASSERT_EQ(CDisplay::GetInstance()->GetBackBufferDC(&back), S_OK);
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
        // 400 by 240 covers the whole primary, the width the screen checks below expect.
        RECT all{0, 0, 400, 240};
        FillRect(back, &all, brush);
        DeleteObject(brush);
        // The screen only shows blue after this flip; filling the back buffer alone does not
        // change the primary.
        ASSERT_EQ(CDisplay::GetInstance()->FlipWithDC(back), S_OK);
    }

    HWND window = nullptr;
};

// Each 16-bit pixel must map to exactly the listed 32-bit overlay word; the hex stream names the
// failing pixel.
TEST(OverlayWords, ConversionTable)
{
    const struct {
        uint16_t pixel;
        uint32_t word;
    } cases[] = {{0x7C1F, 0x40000}, {0x03FF, 0x7FFFF}, {0x7FE0, 0x44104}, {0x001F, 0x3E},
                 {0x7C00, 0x3E000}, {0x0000, 0x0},     {0x7FFF, 0x3EFBE}};
    for (const auto& c : cases)
        EXPECT_EQ(OverlayWordFromPixel(c.pixel), c.word) << std::hex << c.pixel;
}

TEST_F(DisplayTest, InitShowsAKeyedOverlayOverThePrimary)
{
    // Both corners are checked, so the key has to hold across the whole overlay and not just near
    // the origin.
    ASSERT_EQ(InitOnVirtualClock(window), S_OK);
    // The primary shows through every key word of the erased overlay.
    FlipBluePrimary();
    plat::ScreenImage screen = plat::ComposeScreen();
    ASSERT_EQ(screen.width, 400);
    EXPECT_EQ(screen.At(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(screen.At(399, 239), RGB(0, 0, 255));
}

TEST_F(DisplayTest, FlipBackbufferTurnsTheDrawBitmapOntoThePanel)
{
    // Both orientation codes are tried. DMDO_0 is the turned case, in which the panel is 240 wide.
    for (DWORD code : {DMDO_270, DMDO_0}) {
        SetOrientation(code);
        // The instance is destroyed before Init, so the new display reads the orientation just
        // set.
        CDisplay::DestroyInstance();
        ASSERT_EQ(InitOnVirtualClock(window), S_OK);
        CDisplay* display = CDisplay::GetInstance();
        HDC dc = display->GetDrawDC();
        ASSERT_NE(dc, nullptr);
        // Key colour everywhere, a red block at layout (30..50, 10..20) drawn
        // through the rotation rule, white in the layout's top-left pixel.
        const bool turned = code == DMDO_0;
        // The panel size comes from system metrics, which follow the orientation set above.
        const int pw = GetSystemMetrics(SM_CXSCREEN), ph = GetSystemMetrics(SM_CYSCREEN);
        HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
        RECT all{0, 0, pw, ph};
        FillRect(dc, &all, key);
        DeleteObject(key);
        CDrawContext context;
        context.Attach(dc);
        // The context is given the panel width so its FillRect applies the rotation rule for this
        // orientation.
        context.m_nSurfaceWidth = pw;
        RECT block{30, 10, 50, 20};
        context.FillRect(&block, RGB(255, 0, 0));
        RECT corner{0, 0, 1, 1};
        context.FillRect(&corner, RGB(255, 255, 255));
        ASSERT_EQ(display->FlipBackbuffer(dc), S_OK);

        plat::ScreenImage screen = plat::ComposeScreen();
        ASSERT_EQ(screen.width, turned ? 240 : 400);
        // In the turned case, layout (x, y) sits at screen (239 - y, x). For example, layout (35,
        // 15) is read at screen (224, 35) and layout (0, 0) at (239, 0).
        auto layoutAt = [&](int x, int y) { return turned ? screen.At(239 - y, x) : screen.At(x, y); };
        // Five bits a channel reach the six-bit overlay: full scale shows as 251.
        const COLORREF red = RGB(251, 0, 0), white = RGB(251, 251, 251);
        EXPECT_EQ(layoutAt(35, 15), red) << code;
        EXPECT_EQ(layoutAt(0, 0), white) << code;
        EXPECT_EQ(layoutAt(49, 19), red) << code;
        // Right and bottom edges are exclusive: (50, 15) and (30, 20) lie just outside the block,
        // while (49, 19) lies inside it.
        EXPECT_NE(layoutAt(50, 15), red) << code;
        EXPECT_NE(layoutAt(30, 20), red) << code;
        EXPECT_NE(layoutAt(100, 100), RGB(255, 0, 255)) << code;  // keyed: the primary shows
    }
}

// Init is never called, so there are no surfaces and each call returns its own code.
TEST_F(DisplayTest, CallsWithoutSurfacesReturnTheirCodes)
{
    CDisplay* display = CDisplay::GetInstance();
    // Non-null sentinels let the test see that the Lock calls reset their out pointer to nullptr.
    void* bits = reinterpret_cast<void*>(1);
    HDC dc = reinterpret_cast<HDC>(1);
    // FlipBackbuffer reports 1 here and not an HRESULT failure code.
    EXPECT_EQ(display->FlipBackbuffer(nullptr), 1);
    EXPECT_EQ(display->GetBackBufferDC(&dc), E_POINTER);
    EXPECT_EQ(display->ReleaseBackBufferDC(&dc), E_POINTER);
    EXPECT_EQ(display->GetPrimaryDC(&dc), E_POINTER);
    EXPECT_EQ(display->ReleasePrimaryDC(&dc), E_POINTER);
    EXPECT_EQ(display->LockBackBuffer(&bits), E_FAIL);
    EXPECT_EQ(bits, nullptr);
    bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(display->LockOverlay(&bits), E_FAIL);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(display->UnlockOverlay(), E_OUTOFMEMORY);
    EXPECT_EQ(display->HideOverlay(), E_OUTOFMEMORY);
    EXPECT_EQ(display->ShowOverlay(), E_OUTOFMEMORY);
    EXPECT_EQ(display->ReplaceOverlayGreen(), E_FAIL);
    EXPECT_EQ(display->GetOverlayDC(&dc), E_POINTER);
    EXPECT_EQ(display->ReleaseOverlayDC(&dc), E_POINTER);
    // Flip fails with E_POINTER, the same code the DC getters return.
    EXPECT_EQ(display->Flip(), E_POINTER);
    EXPECT_EQ(display->EraseOverlay(), E_FAIL);
}

TEST_F(DisplayTest, TheOverlayShowsUnkeyedHidesAndTurnsItsGreenWhite)
{
    ASSERT_EQ(InitOnVirtualClock(window), S_OK);
    CDisplay* display = CDisplay::GetInstance();
    FlipBluePrimary();
    // This check confirms the starting state: after Init the keyed overlay lets the blue primary
    // through.
    ASSERT_EQ(plat::ComposeScreen().At(10, 10), RGB(0, 0, 255)) << "the keyed overlay lets the primary show";
    // Shown again by itself the overlay has no colour key: it covers the primary.
    ASSERT_EQ(display->ShowOverlay(), S_OK);
    EXPECT_NE(plat::ComposeScreen().At(10, 10), RGB(0, 0, 255));
    // Hiding the overlay brings the primary back at the same pixel.
    ASSERT_EQ(display->HideOverlay(), S_OK);
    EXPECT_EQ(plat::ComposeScreen().At(10, 10), RGB(0, 0, 255));

    // Pure green words turn white; the others stay.
    const uint32_t red = OverlayWordFromPixel(0x7C00);
    void* bits = nullptr;
    ASSERT_EQ(display->LockOverlay(&bits), S_OK);
    // Word 0xFC0 is the pure green word that ReplaceOverlayGreen must rewrite; word 1 must survive
    // unchanged.
    static_cast<uint32_t*>(bits)[0] = 0xFC0;
    static_cast<uint32_t*>(bits)[1] = red;
    ASSERT_EQ(display->UnlockOverlay(), S_OK);
    // The overlay is unlocked before the replace and locked again afterwards to read the result.
    ASSERT_EQ(display->ReplaceOverlayGreen(), S_OK);
    ASSERT_EQ(display->LockOverlay(&bits), S_OK);
    EXPECT_EQ(static_cast<uint32_t*>(bits)[0], 0x7FFFFu);
    EXPECT_EQ(static_cast<uint32_t*>(bits)[1], red);
    ASSERT_EQ(display->UnlockOverlay(), S_OK);

    HDC overlay = nullptr;
    ASSERT_EQ(display->GetOverlayDC(&overlay), S_OK);
    EXPECT_NE(overlay, nullptr);
    EXPECT_EQ(display->ReleaseOverlayDC(&overlay), S_OK);
    // ReleaseOverlayDC also clears the caller's handle.
    EXPECT_EQ(overlay, nullptr);
}

TEST_F(DisplayTest, FlipRetriesWhileStillDrawingAndReportsLostSurfaces)
{
    ASSERT_EQ(InitOnVirtualClock(window), S_OK);
    plat::DirectDrawFaults faults;
    // Three still-drawing answers in a row must be absorbed by Flip's retries and end in S_OK.
    faults.stillDrawing = 3;
    plat::SetDirectDrawFaults(faults);
    EXPECT_EQ(CDisplay::GetInstance()->Flip(), S_OK);

    // The faults are reset first, so only the lost surface applies to the second flip.
    faults = {};
    faults.surfaceLost = true;
    plat::SetDirectDrawFaults(faults);
    // The capture starts just before the failing flip, so the line it finds comes from that flip.
    plat::DebugCapture log;
    EXPECT_EQ(CDisplay::GetInstance()->Flip(), DDERR_SURFACELOST);
    EXPECT_TRUE(log.Contains(L"DDERR_SURFACELOST !!!\r\n"));
}

TEST_F(DisplayTest, WithoutKeyOverrideTheOverlayIsShownWithFlagsShowOnly)
{
    plat::DirectDrawFaults faults;
    // The fault is set before Init, because Init is where the overlay is shown with its flags.
    faults.noKeyOverride = true;
    plat::SetDirectDrawFaults(faults);
    ASSERT_EQ(InitOnVirtualClock(window), S_OK);
    // Shown but not keyed: the erased overlay covers the primary.
    plat::ScreenImage screen = plat::ComposeScreen();
    FlipBluePrimary();
    screen = plat::ComposeScreen();
    EXPECT_NE(screen.At(10, 10), RGB(0, 0, 255));
}

// Each step's failure takes its own road; DirectDraw calls count from 1:
// create, cooperative level, primary, enumeration, caps, overlay, lock,
// unlock, overlay update.
TEST_F(DisplayTest, EveryInitFailureTakesItsRoad)
{
    struct Case {
        // failCall is the number of the DirectDraw call that fails, counted as listed above; 0
        // fails none.
        int failCall;
        bool noFlipCaps;
        // box tells whether the failure path logs a message box. line is the debug text the log
        // must contain.
        bool box;
        const wchar_t* line;
    };
    const Case cases[] = {
        {1, false, true, L"DirectDrawCreate(NULL, &m_spDD, NULL) FAILED  <0x80004005>"},
        {2, false, true, L"m_spDD->SetCooperativeLevel(m_hWnd, DDSCL_FULLSCREEN) FAILED  <0x80004005>"},
        {3, false, true, L"m_spDD->CreateSurface(&ddsd, &m_spDDSPrimary, NULL) FAILED <0x80004005>"},
        {4, false, true, L"m_spDDSPrimary->EnumAttachedSurfaces(&m_spDDSBack, EnumFunction) FAILED <0x80004005>"},
        {0, true, false, L"!(ddCaps.ddsCaps.dwCaps & DDSCAPS_FLIP) <0x0>"},
        {6, false, true, L"m_spDD->CreateSurface( &ddsd, &m_spDDSOverlay, NULL ) FAILED <0x80004005>"},
        {9, false, true, L"m_spDDSOverlay->UpdateOverlay(&rs, m_spDDSPrimary, &rs, dwUpdateFlags, &ovfx) FAILED"},
    };
    // A window of class HHTaskBar has to exist so the test can check that a failed Init shows it
    // again. It is made here only when none is found, and only then destroyed at the end.
    HWND taskBar = nullptr;
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"HHTaskBar";
        RegisterClassW(&wc);
        if (!FindWindowW(L"HHTaskBar", nullptr))
            taskBar = CreateWindowExW(0, L"HHTaskBar", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                      nullptr);
    }
    const HWND bar = FindWindowW(L"HHTaskBar", nullptr);
    ASSERT_NE(bar, nullptr);
    for (const Case& c : cases) {
        // Each case starts from a fresh display, a shown window, a hidden bar and reset app
        // counters. Checks 281 to 283 therefore see only what this failed Init did.
        CDisplay::DestroyInstance();
        ShowWindow(window, SW_SHOW);
        ShowWindow(bar, SW_HIDE);
        screens_test::App() = {};
        plat::DirectDrawFaults faults;
        faults.failCall = c.failCall;
        faults.noFlipCaps = c.noFlipCaps;
        plat::SetDirectDrawFaults(faults);
        plat::DebugCapture log;
        HRESULT hr = InitOnVirtualClock(window);
        EXPECT_TRUE(FAILED(hr)) << c.failCall;
        EXPECT_TRUE(log.Contains(c.line)) << c.failCall;
        EXPECT_EQ(log.Contains(L"MessageBox"), c.box) << c.failCall;
        // Every failure asks the application to restore the orientation exactly once.
        EXPECT_EQ(screens_test::App().restoreOrientation, 1) << c.failCall;
        EXPECT_FALSE(IsWindowVisible(window)) << c.failCall;
        EXPECT_TRUE(IsWindowVisible(bar)) << c.failCall;
        // Nothing is left half made: every call fails cleanly.
        HDC dc = nullptr;
        // After any failure the display answers like one never initialized: GetBackBufferDC
        // returns E_POINTER, as in the no-surfaces test.
        EXPECT_EQ(CDisplay::GetInstance()->GetBackBufferDC(&dc), E_POINTER);
    }
    // Faults are cleared, so the null window is the only cause of this failure; it is logged
    // without a message box.
    plat::SetDirectDrawFaults({});
    plat::DebugCapture log;
    EXPECT_TRUE(FAILED(InitOnVirtualClock(nullptr)));
    EXPECT_TRUE(log.Contains(L"m_hWnd == NULL"));
    EXPECT_FALSE(log.Contains(L"MessageBox"));
    if (taskBar)
        DestroyWindow(taskBar);
}

}  // namespace

namespace {

// The title layout must come out in layout terms at both codes: title right 400, screen bottom
// 240.
TEST_F(DisplayTest, TitleLayoutRectanglesAreInLayoutTermsAtBothCodes)
{
    for (DWORD code : {DMDO_270, DMDO_0}) {
        SetOrientation(code);
        // ReleaseInstance makes GetInstance build the layout again for the orientation just set.
        CTitleLayout::ReleaseInstance();
        CTitleLayout* layout = CTitleLayout::GetInstance();
        EXPECT_NE(layout->m_hFont, nullptr);
        EXPECT_EQ(layout->m_rcTitle.right, 400) << code;
        EXPECT_EQ(layout->m_rcTitle.bottom, 29);
        EXPECT_EQ(layout->m_rcScreen.bottom, 240) << code;
        EXPECT_EQ(layout->m_rcPicture.left, 40);
        EXPECT_EQ(layout->m_rcZoom.right, 288);
    }
    // The layout is released once more, so later tests do not inherit it.
    CTitleLayout::ReleaseInstance();
}

}  // namespace
