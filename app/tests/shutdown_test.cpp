// The main frame's shutdown: its phases in order, the bounded waits on the
// virtual clock, the pictures of the result store, a second close.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "blank_dialog.h"
#include "common_control.h"
#include "layout_manager.h"
#include "main_frame_fixture.h"
#include "plat/utf.h"

namespace {

// Each test closes the fixture's main frame and inspects what is left: calls recorded by the
// doubles, files, registry values and the window.
class LifecycleShutdown : public MainFrameFixture {
protected:
    // Moves the virtual clock to each wait's deadline while the GUI thread
    // (this one) closes; `during` runs with the virtual time the clock is
    // about to reach, before it moves, so what it changes is seen by the
    // wait that wakes there.
    std::uint64_t CloseWithClock(const std::function<void(std::uint64_t)>& during = {})
    {
        // The clock thread waits for the GUI thread to block on a virtual deadline, calls `during`
        // with the virtual time since start, then advances exactly to that deadline. The result is
        // the virtual milliseconds the close took: two waits that each run out at 3000 ms return
        // 6000.
        std::atomic<bool> done{false};
        const std::uint64_t start = plat::NowMs();
        std::thread clock([&] {
            while (!done) {
                // Only deadlines still ahead count; otherwise the thread yields so the closing
                // thread can reach its next wait.
                if (auto next = plat::NextVirtualDeadline(); next && *next > plat::NowMs()) {
                    if (during)
                        during(*next - start);
                    plat::AdvanceClock(*next - plat::NowMs());
                } else {
                    std::this_thread::yield();
                }
            }
        });
        // The window belongs to this thread, so SendMessageW runs the close here and returns only
        // when it is finished. Only then is the clock thread told to stop.
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        done = true;
        clock.join();
        // Handles any messages still queued after the close.
        Pump();
        return plat::NowMs() - start;
    }

    // Creates the picture file, points the current slot at `slot`, then hands the name to the
    // frame so the result store holds it.
    void AddPicture(int slot, const std::wstring& name)
    {
        Touch(L"\\My Documents\\KVIM\\" + name);
        Scene().CurrentSlot() = slot;
        frame->SetOcrPicture(L"\\My Documents\\KVIM\\", name.c_str());
    }

    bool Exists(const std::wstring& name) const
    {
        return std::filesystem::exists(Host(L"\\My Documents\\KVIM\\" + name));
    }
};

TEST_F(LifecycleShutdown, PhasesRunInOrderAndTheWindowGoes)
{
    Scene().Options().bcrOcrMode = 1;
    Scene().Options().singleMultiMode = 0;
    CLayoutManager::GetInstance();
    plat::DebugCapture log;
    EXPECT_EQ(CloseWithClock(), 0u) << "nothing busy: no wait";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(CLayoutManager::PeekInstance(), nullptr) << "the layout manager goes with the other singletons";
    const std::wstring text = log.Text();
    std::size_t at = 0;
    for (const wchar_t* phase : {L"START", L"Engine Stop", L"Draw Black", L"Focusing Set", L"Delete Image",
                                 L"Stop Camera1", L"Stop Camera2", L"delete othersp", L"delete ddraw", L"rotation",
                                 L"lastend"}) {
        // Each phase is searched from where the previous one was found, so they must appear in
        // this order. A missing phase leaves `at` unchanged, so the phases after it are still
        // checked.
        std::size_t next = text.find(std::wstring(L"[LumOCRCLOSE] ") + phase + L"[", at);
        EXPECT_NE(next, std::wstring::npos) << plat::ToUtf8(phase);
        at = next == std::wstring::npos ? at : next;
    }
    const auto calls = Calls();
    // A call that was never recorded gets calls.size(). That is why comparing against calls.size()
    // only checks that Uninit was recorded.
    auto position = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    EXPECT_LT(position("CCameraControl::StopPreview()"), position("CDisplay::DestroyInstance()"));
    EXPECT_LT(position("CDisplay::DestroyInstance()"), position("SinglePic::CancelRecognition()"));
    EXPECT_LT(position("CCommonControl::SetFocus(0, 1)"), position("CSoundControl::Stop()"));
    EXPECT_LT(position("CSoundControl::Stop()"), position("CDShowControl::CloseCamera()"));
    EXPECT_LT(position("CDShowControl::CloseCamera()"), position("CDShowControl::ReleaseInterfaces()"));
    EXPECT_LT(position("CImageFileList::Clear()"), position("CShotControl::Destroy()"));
    EXPECT_LT(static_cast<size_t>(position("CGPSControl::Uninit()")), calls.size());
    EXPECT_EQ(app.calls, std::vector<std::string>{"LockMotionSensor(0)"});
    // The close stores the options set at the start of the test in the registry.
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kOcrOptionsKey, L"BCROCR_MODE"), 1u);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kOcrOptionsKey, L"SINGLEMULTI_MODE"), 0u);
}

TEST_F(LifecycleShutdown, ASecondCloseAndOneBeforeTheWindowChangeNothing)
{
    // With Closing set, WM_CLOSE is swallowed: no call is made and the window stays. WindowCreated
    // at 0 is swallowed the same way. Both flags are set back before the test ends.
    Scene().Closing() = 1;
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Calls().empty()) << "the display is not released twice";
    EXPECT_TRUE(IsWindow(hwnd));
    Scene().Closing() = 0;
    Scene().WindowCreated() = 0;
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(IsWindow(hwnd)) << "consumed before the window was created";
    Scene().WindowCreated() = 1;
}

TEST_F(LifecycleShutdown, WaitsAreBoundedAt3000MsEach)
{
    // Recognition running and a capture that never ends make two waits, each cut off at 3000 ms,
    // hence 6000.
    doubles::State().cameraState = 0x10;  // capturing, and it never ends
    frame->SetRecognitionRunning(true);
    AddPicture(0, L"B000000001.jpg");
    EXPECT_EQ(CloseWithClock(), 6000u);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(Exists(L"B000000001.jpg")) << "a recognition still running keeps the store";
    EXPECT_TRUE(frame->Results().Slots()[0].HasPicture());
    frame->SetRecognitionRunning(false);
}

TEST_F(LifecycleShutdown, ARecognitionThatEndsCutsTheWaitShort)
{
    frame->SetRecognitionRunning(true);
    // `during` receives the virtual time the clock is about to reach. Once it reaches 900 ms the
    // recognition stops, so the wait wakes there and the close returns 900.
    EXPECT_EQ(CloseWithClock([this](std::uint64_t waited) {
                  if (waited >= 900)
                      frame->SetRecognitionRunning(false);
              }),
              900u);
}

TEST_F(LifecycleShutdown, PicturesAreDeletedUnlessAutoSavedOrKept)
{
    struct Case {
        DWORD autoSave;
        int keep;
        bool kept;
    };
    // The pictures are deleted only when both auto-save and keep are 0; any other combination
    // keeps both files.
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "auto-save " << c.autoSave << " keep " << c.keep);
        Scene().Options().enableAutoSave = c.autoSave;
        Scene().KeepPictures() = c.keep;
        AddPicture(0, L"B000000001.jpg");
        AddPicture(7, L"D000000002.jpg");  // not in a leading run of slots
        CloseWithClock();
        EXPECT_EQ(Exists(L"B000000001.jpg"), c.kept);
        EXPECT_EQ(Exists(L"D000000002.jpg"), c.kept);
        EXPECT_EQ(frame->GetPictureCount(), 0) << "every name is freed";
        // A fresh frame for the next case.
        CMainFrame::DestroyInstance();
        frame = CMainFrame::GetInstance();
        frame->SetApplication(&app);
        hwnd = frame->CreateEx();
        ASSERT_NE(hwnd, nullptr);
        g_hMainWnd = hwnd;
        CDrawEvent::Instance().SetHwnd(hwnd);
        frame->EnterView(VIEW_PREVIEW);
        Pump();
    }
}

}  // namespace

namespace {

using LifecycleBlackWindow = MainFrameFixture;

TEST_F(LifecycleBlackWindow, PaintedTwiceItStaysBlackAndLargerThanTheScreen)
{
    BlankDialog::RegisterTemplate();
    BlankDialog dialog;
    ASSERT_NE(dialog.Create(hwnd), nullptr);
    EXPECT_EQ(GetWindow(dialog.m_hWnd, GW_OWNER), hwnd) << "owned by the main window";
    for (int i = 0; i < 2; ++i)
        dialog.SendMessage(WM_PAINT);
    RECT rect{};
    GetWindowRect(dialog.m_hWnd, &rect);
    EXPECT_EQ(rect.right - rect.left, 500);
    EXPECT_EQ(rect.bottom - rect.top, 500);
    EXPECT_FALSE(plat::GetShellState().taskBarShown);

    const HCURSOR before = nullptr;  // no cursor shown
    SetCursor(before);
    dialog.ShowWait();
    // SetCursor returns the cursor it replaces, so this checks that ShowWait left the wait cursor
    // showing.
    EXPECT_EQ(SetCursor(LoadCursorW(nullptr, IDC_WAIT)), LoadCursorW(nullptr, IDC_WAIT));
    dialog.DestroyWindow();
    // Setting null returns the cursor in place just before, which must be the null cursor from
    // before ShowWait.
    EXPECT_EQ(SetCursor(nullptr), before) << "destruction gives the cursor back";
}

}  // namespace
