/*
 * Tests the camcorder preview screen against recording doubles: control calls are logged as
 * strings that Called searches, and State reads back the control's record state. SetUp installs
 * the REC string, switches the host options so the camera's series counter and card guide stay
 * off, marks the camcorder GUI status and sends the preview-started command, so every fixture test
 * starts from an idle, started preview. Tests drive the screen with keys and commands in the order
 * the control would report them: a request first, then its completion command. Posted drains the
 * thread's queue, and IndicatorPixel draws layer 2 onto a fresh canvas and samples the indicator.
 */
#include "preview_camcorder_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "camcorder_control.h"
#include "ce_container.h"
#include "counting_app.h"
#include "draw_context.h"
#include "gui_screens.h"
#include "gui_stack.h"
#include "screen_host_double.h"
#include "message_popup_gui.h"
#include "neighbour_doubles.h"
#include "periphery_fixture.h"
#include "plat/module.h"
#include "preview_doubles.h"
#include "settings.h"

namespace {

// True only if some logged call matches the whole string, arguments included.
bool Called(const std::string& call)
{
    const auto& calls = doubles::Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Gives string 1036 the text REC, which the indicator test expects as the first text drawn.
const plat::StringResource kStrings[] = {{1036, L"REC"}};

class CamcorderTest : public PeripheryFixture {
protected:
    void SetUp() override
    {
        PeripheryFixture::SetUp();
        plat::SetProgramStrings(kStrings, std::size(kStrings));
        // Series counter and card guide (the camera's) stay off the indicator.
        screens_test::Host().m_options.singleMultiMode = 1;
        screens_test::Host().m_options.bcrOcrMode = 0;
        CSettings::GetInstance()->AddGUIStatus(GUI_STATUS_CAMCORDER);
        screen = CPreviewCamcorderGUI::GetInstance();
        // The screen is taken and told the preview has started before each test.
        screen->OnCommand(CMD_PREVIEW_STARTED, 0);
    }
    void TearDown() override
    {
        // Releases the movie review screen too, since a stop with the review switch on opens it.
        CPreviewCamcorderGUI::ReleaseInstance();
        CReviewMovieGUI::ReleaseInstance();
        PeripheryFixture::TearDown();
    }
    static DWORD State() { return CCamcorderControl::GetInstance()->GetState(); }
    // The messages waiting in this thread's queue, as (message, wParam).
    static std::vector<std::pair<UINT, WPARAM>> Posted()
    {
        std::vector<std::pair<UINT, WPARAM>> out;
        MSG msg{};
        // Removes every queued message; main commands and close posts are kept, and anything else
        // is dispatched so it does not linger into the next call.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_MAIN_COMMAND || msg.message == WM_CLOSE)
                out.emplace_back(msg.message, msg.wParam);
            else
                DispatchMessageW(&msg);
        }
        return out;
    }
    // The layer drawn over the key at that many recorded seconds.
    uint16_t IndicatorPixel(long long seconds)
    {
        // Sets the capture double's recorded time, then draws onto a 400x240 canvas filled with
        // 0x7C1F, so the sampled pixel equals that fill exactly when nothing is drawn at the
        // indicator's centre.
        screens_test::Capture().recordedSeconds = seconds;
        Canvas canvas(400, 240, 0x7C1F);
        CDrawContext dc = LayoutContext(canvas.dc);
        // Text calls on this DC are recorded so the test can read back the strings and their
        // colours.
        plat::RecordTextCalls(canvas.dc, true);
        screen->DrawLayer2(&dc);
        texts = plat::RecordedTextCalls(canvas.dc);
        const RECT& r = CPreviewCamcorderGUI::IndicatorRect();
        return canvas.At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    CPreviewCamcorderGUI* screen = nullptr;
    std::vector<plat::TextCall> texts;
};

// ElapsedText gives hours, minutes and seconds with at least two digits each: 3725 is 1 h 2 min 5
// s, so 01:02:05. Hours do not wrap, so 360000 gives 100:00:00, and a negative time shows as zero.
TEST(CamcorderTime, HoursMinutesSecondsOfTheRecordedTime)
{
    struct Case {
        long long seconds;
        const wchar_t* text;
    } cases[] = {{3725, L"01:02:05"}, {0, L"00:00:00"}, {59, L"00:00:59"}, {-4, L"00:00:00"}, {360000, L"100:00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(CPreviewCamcorderGUI::ElapsedText(c.seconds), c.text) << c.seconds;
}

TEST_F(CamcorderTest, StartPauseResumeStopThenTheMovieReview)
{
    EXPECT_EQ(State(), RECORD_STATE_IDLE);
    CSettings::GetInstance()->SetReviewSwitch(TRUE);
    // With the review switch on, Enter in the idle state asks the control to start; the state
    // changes only when the started command arrives.
    screen->OnKeyDown(nullptr, VK_RETURN, 0);
    EXPECT_TRUE(Called("CCamcorderControl::StartRecording()"));
    screen->OnCommand(CMD_RECORDING_STARTED, 0);
    EXPECT_EQ(State(), RECORD_STATE_RECORDING);
    // While recording, the record controls are the root's first child and the pause item is
    // unselected (0).
    EXPECT_EQ(screen->Root()->IndexOf(screen->RecordControls()), 0);
    EXPECT_EQ(screen->PauseSelection(), 0);

    screen->OnCommand(CMD_RECORDING_PAUSE_RESUME, 0);
    EXPECT_TRUE(Called("CCamcorderControl::PauseRecording()"));
    screen->OnCommand(CMD_RECORDING_PAUSED, 0);
    EXPECT_EQ(State(), RECORD_STATE_PAUSED);
    EXPECT_EQ(screen->PauseSelection(), 1);
    screen->OnCommand(CMD_RECORDING_PAUSE_RESUME, 0);
    EXPECT_TRUE(Called("CCamcorderControl::ResumeRecording()"));

    screen->OnKeyDown(nullptr, VK_RETURN, 0);  // paused: the shutter stops
    EXPECT_TRUE(Called("CCamcorderControl::StopRecording()"));
    // The stopped completion sets STOPPED, plays the stop sound and stops the graph so the review
    // can open; the review's GUI status appears only after the preview reports that it has
    // stopped.
    screen->OnCommand(CMD_RECORDING_STOPED, 0);
    EXPECT_EQ(State(), RECORD_STATE_STOPPED);
    EXPECT_TRUE(Called("CSoundControl::PlayStopRecording()"));
    EXPECT_TRUE(Called("CDShowControl::StopGraph(0)"));
    EXPECT_TRUE(screen->OpensReview());
    screen->OnCommand(CMD_PREVIEW_STOPED, 0);
    EXPECT_TRUE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_REVIEW_MOVIE));
}

TEST_F(CamcorderTest, AWriteErrorStopsAndGoesBackToThePreview)
{
    CSettings::GetInstance()->SetReviewSwitch(TRUE);
    screen->OnCommand(CMD_RECORDING_START, 0);
    screen->OnCommand(CMD_RECORDING_STARTED, 0);
    // A write error during recording sets the flag and asks the control to stop.
    screen->OnCommand(CMD_RECORDING_ERROR_WRITE, 0);
    EXPECT_TRUE(screen->WriteError());
    EXPECT_TRUE(Called("CCamcorderControl::StopRecording()"));
    screen->OnCommand(CMD_RECORDING_STOPED, 0);
    // After a write error the stop goes back to IDLE instead of STOPPED, no review opens and the
    // graph is left running.
    EXPECT_EQ(State(), RECORD_STATE_IDLE);
    EXPECT_FALSE(screen->OpensReview());
    EXPECT_FALSE(Called("CDShowControl::StopGraph(0)"));
    // The next start clears the error.
    screen->OnCommand(CMD_RECORDING_START, 0);
    EXPECT_FALSE(screen->WriteError());
}

TEST_F(CamcorderTest, NoSpaceRefusesTheStartAndEndsARecording)
{
    // With no remaining capacity, Enter shows the not-enough-storage message and the control is
    // never asked to start.
    doubles::State().remainingCapacity = 0;
    screen->OnKeyDown(nullptr, VK_RETURN, 0);
    EXPECT_FALSE(Called("CCamcorderControl::StartRecording()"));
    EXPECT_EQ(CMessagePopupGUI::GetInstance()->CurrentCode(), MSG_NOT_ENOUGH_STORAGE_TO_RECORD);

    doubles::State().remainingCapacity = 1000;
    CMessagePopupGUI::GetInstance()->Hide();
    screen->OnCommand(CMD_RECORDING_STARTED, 0);
    // The space check timer's stop ends a running recording and shows the same message again.
    screen->OnCommand(CMD_RECORDING_STOP_BY_SPACECHECKTIMER, 0);
    EXPECT_TRUE(Called("CCamcorderControl::StopRecording()"));
    EXPECT_EQ(State(), RECORD_STATE_IDLE);  // back in the preview
    EXPECT_EQ(CMessagePopupGUI::GetInstance()->CurrentCode(), MSG_NOT_ENOUGH_STORAGE_TO_RECORD);
}

TEST_F(CamcorderTest, ClosingWhileRecordingStopsTheRecordingFirst)
{
    screen->OnCommand(CMD_RECORDING_STARTED, 0);
    // Drains anything queued so far, so that only what OnClose posts is counted.
    Posted();
    screen->OnClose();
    auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    // Closing while recording does not close at once: only a stop request is posted.
    EXPECT_EQ(posted[0], std::make_pair(WM_MAIN_COMMAND, static_cast<WPARAM>(CMD_RECORDING_STOP)));
    screen->OnCommand(CMD_RECORDING_STOP, 0);
    screen->OnCommand(CMD_RECORDING_STOPED, 0);
    // The close is posted only after the stopped completion arrives.
    posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, static_cast<UINT>(WM_CLOSE));
}

TEST_F(CamcorderTest, TheDotShowsOnEvenSecondsThePauseMarkAlways)
{
    EXPECT_EQ(IndicatorPixel(0), 0x7C1F);  // idle: no indicator
    EXPECT_TRUE(texts.empty());
    screen->OnCommand(CMD_RECORDING_STARTED, 0);
    // While recording, the dot is drawn on even seconds and not on odd ones: 3724 is even, 3725
    // odd.
    for (long long seconds : {0, 2, 4, 3724})
        EXPECT_NE(IndicatorPixel(seconds), 0x7C1F) << seconds;
    for (long long seconds : {1, 3, 3725})
        EXPECT_EQ(IndicatorPixel(seconds), 0x7C1F) << seconds;
    // The last draw was at 3725 seconds, so the recorded texts are REC in red, then that time as
    // 01:02:05.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, L"REC");
    EXPECT_EQ(texts[0].colour, RGB(255, 0, 0));
    EXPECT_EQ(texts[1].text, L"01:02:05");
    // Once paused, the mark is drawn on odd and even seconds alike.
    screen->OnCommand(CMD_RECORDING_PAUSED, 0);
    for (long long seconds : {1, 2})
        EXPECT_NE(IndicatorPixel(seconds), 0x7C1F) << seconds;
}

// A video has no card to frame nor a series to count: in card and series
// mode nothing is drawn over the idle camcorder's picture.
TEST_F(CamcorderTest, NoCardGuideNorSeriesCounterOverTheVideo)
{
    screens_test::HostDouble* frame = &screens_test::Host();
    // Both focus settings are tried with the host in card and series mode; everything left of x
    // 335 must stay the canvas fill.
    for (DWORD autoFocus : {0u, 1u}) {
        frame->m_options.bcrOcrMode = 1;
        frame->m_options.singleMultiMode = 0;
        frame->m_options.enableAutoFocus = autoFocus;
        Canvas canvas(400, 240, 0x7C1F);
        CDrawContext dc = LayoutContext(canvas.dc);
        screen->DrawLayer2(&dc);
        // Where the guide and the counter would be; the controls are on the right.
        int drawn = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 335; ++x)
                drawn += canvas.At(x, y) != 0x7C1F;
        EXPECT_EQ(drawn, 0) << "auto focus " << autoFocus;
    }
}

TEST_F(CamcorderTest, TheCameraPreviewSwitchesToTheCamcorder)
{
    // The camera preview's switch command enters camcorder mode through the control.
    CPreviewCameraGUI::GetInstance()->OnCommand(CMD_TO_CAMCORDER, 0);
    EXPECT_TRUE(Called("CCamcorderControl::EnterCamcorderMode()"));
    CPreviewCameraGUI::ReleaseInstance();
}

TEST_F(CamcorderTest, MenusFollowTheirCommands)
{
    // Choosing a size mode calls SelectSizeMode with that mode's index and moves the menu
    // selection to it.
    screen->OnCommand(CMD_SIZE_MODE_MMS, 0);
    EXPECT_TRUE(Called("CCamcorderControl::SelectSizeMode(1)"));
    EXPECT_EQ(screen->SizeModeSelection(), 1);
    struct Case {
        DWORD command;
        const char* call;
        int item;
    } cases[] = {
        {0x40016, "CCamcorderControl::SetVideoSize(0, 0x4, 1)", 0},
        {0x40017, "CCamcorderControl::SetVideoSize(0, 0x6, 1)", 1},
        {0x40018, "CCamcorderControl::SetVideoSize(0, 0x7, 1)", 2},
    };
    // Each video size command sets one size on the control and selects the matching item, 0 to 2.
    for (const Case& c : cases) {
        screen->OnCommand(c.command, 0);
        EXPECT_TRUE(Called(c.call)) << c.call;
        EXPECT_EQ(screen->VideoSizeSelection(), c.item);
    }
    // The size mode menu pushes a container, and the half shutter key then pops every container.
    screen->OnCommand(CMD_SIZE_MODE_MENU, 0);
    EXPECT_FALSE(screen->Stack()->IsEmpty());
    screen->OnKeyDown(nullptr, VK_HALF_SHUTTER, 0);  // the half shutter closes menus
    EXPECT_TRUE(screen->Stack()->IsEmpty());
}

}  // namespace

// A forced exit that arrives while the preview starts: the base screen ends
// the program at once, and the close deletes this screen before the call
// returns; nothing of the screen is touched after that.
TEST_F(CamcorderTest, AForcedExitAtThePreviewStartEndsWithoutTouchingTheDeletedScreen)
{
    CountingApp app;
    // The counting app's close handler releases the screen, so the screen is deleted while its
    // command is still running.
    app.onClose = [] { CPreviewCamcorderGUI::ReleaseInstance(); };
    screens_test::HostDouble* frame = &screens_test::Host();
    frame->SetApplication(&app);
    // With the force exit flag set and the control stopped, the preview-started command ends the
    // program.
    CSettings::GetInstance()->SetFlags(SETTINGS_FLAG_FORCE_EXIT);
    CCamcorderControl::GetInstance()->SetState(RECORD_STATE_STOPPED);
    screen->OnCommand(CMD_PREVIEW_STARTED, 0);
    // The screen was deleted inside the call, so the pointer is dropped before anything else.
    screen = nullptr;
    frame->SetApplication(nullptr);
    CSettings::GetInstance()->ClearFlags(SETTINGS_FLAG_FORCE_EXIT);
    EXPECT_EQ(app.closes, 1);
    EXPECT_EQ(CPreviewCamcorderGUI::PeekInstance(), nullptr);
    // State stays STOPPED, so the screen did not set it after the close deleted it.
    EXPECT_EQ(State(), RECORD_STATE_STOPPED) << "the record state is the deleted screen's to set";
}
