/*
 * Drives CReviewSingleGUI through the recognition fixture. The cases cover runs that end
 * unrecognised or recognised, the cancel, exit and popup buttons, series shots, and what layers 1
 * and 2 paint. The screen reaches the host double as its frame, whose fields each test sets and
 * reads directly, and the neighbour doubles, whose call log is cleared after the screen opens. The
 * drawing tests paint onto an upright 400 x 240 key-coloured canvas and inspect its words and the
 * recorded text calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_messages.h"
#include "counting_app.h"
#include "draw_context.h"
#include "frame_application.h"
#include "layout_manager.h"
#include "neighbour_doubles.h"
#include "plat/gdi.h"
#include "recognition_fixture.h"
#include "screens_fixture.h"
#include "settings.h"
#include "single_pic_gui.h"

namespace {

class SinglePicScreen : public RecognitionFixture {
protected:
    // The app is attached before opening so a close reaches CountingApp. The log is cleared after
    // OnOpen so the opening's own calls do not count in the tests.
    void SetUp() override
    {
        RecognitionFixture::SetUp();
        frame->SetApplication(&app);
        screen = CReviewSingleGUI::GetInstance();
        screen->OnOpen();
        doubles::Clear();
    }
    void TearDown() override
    {
        // Both singletons are released, then the app is detached before the base fixture tears
        // down.
        CReviewSingleGUI::ReleaseInstance();
        CSinglePicBaseGUI::ReleaseInstance();
        frame->SetApplication(nullptr);
        RecognitionFixture::TearDown();
    }
    void Down(int x, int y) { screen->OnLButtonDown(POINT{x, y}, 0); }
    void Move(int x, int y) { screen->OnMouseMove(POINT{x, y}, 0); }
    void Up(int x, int y) { screen->OnLButtonUp(POINT{x, y}, 0); }
    // Only exact matches of the whole call text are counted.
    int Count(const std::string& call)
    {
        int n = 0;
        for (const std::string& c : doubles::Calls())
            n += c == call;
        return n;
    }

    screens_test::CountingApp app;
    CReviewSingleGUI* screen = nullptr;
};

// Card(2) ends the run unrecognised: popup 7 shows, the preview restarts, the still is deleted and
// goToPreview is set. The CMD_PREVIEW_STARTED that follows moves the GUI status from review to
// camera.
TEST_F(SinglePicScreen, AnUnrecognisedCardEndsInThePreviewWithPopup7)
{
    Name(0, WriteBmp(L"B1.jpg", 64, 48));
    RunScreenAndPump({Card(2)});

    EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_CLEANUP});
    EXPECT_TRUE(Called("ScreenHost::ShowPopup(7)"));
    EXPECT_TRUE(Called("CCameraControl::ResetPreview(1)"));
    EXPECT_FALSE(Exists(L"B1.jpg"));
    EXPECT_EQ(run.goToPreview.load(), 1);
    // The restarted preview then switches back to the camera screen.
    screen->OnCommand(CMD_PREVIEW_STARTED, 0);
    EXPECT_TRUE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_CAMERA));
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_REVIEW_SINGLE));
}

// Card(3) is recognised: one result message goes out, the preview is not restarted, and slot 0
// holds items.
TEST_F(SinglePicScreen, ARecognisedCardIsHandedToTheResultView)
{
    Name(0, WriteBmp(L"B1.jpg", 64, 48));
    RunScreenAndPump({Card(3)});

    EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_GO_RESULT});
    EXPECT_EQ(resultMessages, 1);
    EXPECT_FALSE(Called("CCameraControl::ResetPreview(1)"));
    EXPECT_NE(frame->Slot(0).items, nullptr);
}

// Pressing the cancel button marks it pressed and plays one haptic effect. Releasing at (20, 20),
// off the button, clears the mark with the second effect and leaves the run going.
TEST_F(SinglePicScreen, CancelButtonReleasedOutsideLeavesTheRunGoing)
{
    Down(150, 170);
    EXPECT_EQ(run.cancelPressed.load(), 1);
    EXPECT_EQ(Count("CHapticControl::PlayEffectA()"), 1);
    Up(20, 20);
    EXPECT_EQ(run.cancelPressed.load(), 0);
    EXPECT_EQ(run.stop.load(), 0);
    EXPECT_EQ(run.canceled.load(), 0);
    EXPECT_EQ(run.continueFlag.load(), 1);
    EXPECT_EQ(Count("CHapticControl::PlayEffectB()"), 1);
    EXPECT_FALSE(Called("CCameraControl::ResetPreview(1)"));
}

// A release on the button cancels the run. Upright the press is at (150, 170) and the release at
// (290, 160). At DMDO_90 the panel's points are turned half round on the 400 x 240 layout: (400 -
// 300, 240 - 70) = (100, 170).
TEST_F(SinglePicScreen, CancelButtonReleasedOnItStopsTheRun)
{
    struct Case {
        const char* what;
        DWORD orientation;
        POINT down, up;  // as the panel reports them
    };
    const Case cases[] = {
        {"upright", DMDO_270, {150, 170}, {290, 160}},
        // At code 1 the panel's points are turned half round: (300, 70) is (100, 170).
        {"turned half round", DMDO_90, {300, 70}, {300, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets the run, the log and the cancel word, so the first case's effects
        // cannot satisfy the second's checks.
        SetOrientation(c.orientation);
        run.Reset();
        doubles::Clear();
        frame->m_bCancelRequested = 0;
        Down(c.down.x, c.down.y);
        Up(c.up.x, c.up.y);
        EXPECT_EQ(run.stop.load(), 1);
        EXPECT_EQ(run.canceled.load(), 1);
        EXPECT_EQ(run.continueFlag.load(), 0);
        EXPECT_EQ(frame->m_bCancelRequested.load(), 1);
        EXPECT_TRUE(Called("CCommonControl::ClearAutoShotRect()"));
        EXPECT_TRUE(Called("CCameraControl::ResetPreview(1)"));
    }
    // The loop leaves DMDO_90 set, so upright is restored for what follows.
    SetOrientation(DMDO_270);
}

// The exit button tracks the pen: moving off turns it to finger-off, moving back turns it to
// pressed. Two releases still close the program only once, and the run is marked canceled.
TEST_F(SinglePicScreen, TheExitButtonFollowsThePenAndExitsOnceOnRelease)
{
    Down(370, 20);
    EXPECT_EQ(screen->m_nButtonState[0], kButtonPressed);
    Move(200, 120);
    EXPECT_EQ(screen->m_nButtonState[0], kButtonFingerOff);
    Move(380, 30);
    EXPECT_EQ(screen->m_nButtonState[0], kButtonPressed);
    Up(380, 30);
    Up(380, 30);
    EXPECT_EQ(app.closes, 1);
    EXPECT_EQ(run.canceled.load(), 1);
}

// In series mode, singleMultiMode 0, with 19 shots taken, the exit press is ignored: the button
// stays normal and nothing closes.
TEST_F(SinglePicScreen, AFullSeriesLeavesTheExitButtonAlone)
{
    frame->m_options.singleMultiMode = 0;
    frame->m_nShotCount = 19;
    Down(370, 20);
    Up(370, 20);
    EXPECT_EQ(screen->m_nButtonState[0], kButtonNormal);
    EXPECT_EQ(app.closes, 0);
}

// With the two-button popup style 2, the left button lies under (150, 170) and the right under
// (250, 170). A button acts only when pressed and released on it.
TEST_F(SinglePicScreen, PopupButtonsActOnlyWhenPressedAndReleasedOnThem)
{
    frame->m_nPopupType = POPUP_CALL;
    frame->m_bPopupShown = 1;
    frame->m_nPopupButtonStyle = 2;
    Down(150, 170);  // the left button
    EXPECT_EQ(frame->m_bPopupLeftPressed, 1);
    Up(150, 170);
    EXPECT_EQ(Count("ScreenHost::ActOnPopupButton(1)"), 1);
    Down(250, 170);
    Up(20, 20);  // released away from it
    EXPECT_EQ(frame->m_bPopupRightPressed, 0);
    EXPECT_EQ(Count("ScreenHost::ActOnPopupButton(2)"), 0);
    // With a popup up the cancel button under it takes no press.
    EXPECT_EQ(run.cancelPressed.load(), 0);
}

// A series shot is saved and the screen goes back for the next one; once the
// series bar asks for the set to be read, the stop starts its recognition.
TEST_F(SinglePicScreen, ASeriesIsReadWhenItsBarAsksNotAfterEachShot)
{
    struct Case {
        const char* name;
        int readTheSet;  // the series bar's request
        bool saved;
        bool recognised;
    } cases[] = {{"a shot of the series", 0, true, false}, {"the set asked for", 1, false, true}};
    frame->m_options.singleMultiMode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Name(0, WriteBmp(L"B1.jpg", 64, 48));
        Name(1, WriteBmp(L"B2.jpg", 64, 48));
        frame->m_nShotCount = 2;
        frame->m_nCurrentSlot = 2;
        frame->m_bSeriesComplete = 0;
        frame->m_bPreRecognition = c.readTheSet;
        MSG msg;
        // Drains any start-recognition message a previous case posted, so the check after the
        // command sees only this case's message.
        while (PeekMessageW(&msg, nullptr, WM_START_RECOGNITION, WM_START_RECOGNITION, PM_REMOVE)) {
        }
        doubles::Clear();
        // At CMD_PREVIEW_STOPED a series shot is saved unless the bar asked for the set. When it
        // did, nothing is saved, WM_START_RECOGNITION is posted and the series is marked complete.
        screen->OnCommand(CMD_PREVIEW_STOPED, 0);
        EXPECT_TRUE(Called("CCameraControl::SetState(2)")) << "the camera is marked stopped for a still";
        EXPECT_EQ(Called("CShotControl::SaveAllShots()"), c.saved);
        EXPECT_EQ(PeekMessageW(&msg, nullptr, WM_START_RECOGNITION, WM_START_RECOGNITION, PM_REMOVE) != 0,
                  c.recognised);
        EXPECT_EQ(frame->m_bSeriesComplete.load(), c.recognised ? 1 : 0);
    }
}

// Back to the preview for the next shot of a series: the next still names
// the next slot, so no shot overwrites an earlier one.
TEST_F(SinglePicScreen, EachNextShotOfASeriesNamesTheNextSlot)
{
    frame->m_options.singleMultiMode = 0;
    for (int shots = 1; shots <= 2; ++shots) {
        // Each return to the preview raises the shot count by one and moves the current slot with
        // it, to 1 and then 2.
        screen->OnCommand(CMD_STILL_GOBACK_PREVIEW, 0);
        EXPECT_EQ(frame->m_nShotCount, shots);
        EXPECT_EQ(frame->m_nCurrentSlot, shots);
    }
}

// Opening with singleMultiMode 1 leaves only the exit button usable and resets the run flags. It
// also enters VIEW_SINGLE_PICTURE, marks the review status and stops the preview.
TEST_F(SinglePicScreen, OpeningInSingleShotModeDisablesAllButExit)
{
    frame->m_options.singleMultiMode = 1;
    run.canceled = 1;
    screen->OnOpen();
    EXPECT_EQ(screen->m_nButtonState[0], kButtonNormal);
    for (int i = 1; i < kSideButtons; ++i)
        EXPECT_EQ(screen->m_nButtonState[i], kButtonDisabled) << i;
    EXPECT_EQ(run.canceled.load(), 0);
    EXPECT_EQ(run.continueFlag.load(), 1);
    EXPECT_EQ(run.preparing.load(), 1);
    EXPECT_EQ(frame->m_nView.load(), VIEW_SINGLE_PICTURE);
    EXPECT_TRUE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_REVIEW_SINGLE));
    EXPECT_TRUE(Called("CCameraControl::StopPreview()"));
}

// ResetPopup sets every button back to normal but asks for a redraw only when drawing is neither
// blocked nor closing. TakePending empties the queue first, so PendingCount sees only this call's
// requests.
TEST_F(SinglePicScreen, ResettingThePopupFreesTheBarAndRedrawsUnlessDrawingIsHeld)
{
    struct Case {
        const char* name;
        int blocked, closing;
        bool redraw;
    };
    const Case cases[] = {{"free", 0, 0, true}, {"blocked", 1, 0, false}, {"closing", 0, 1, false}};
    frame->m_options.singleMultiMode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int& state : screen->m_nButtonState)
            state = kButtonPressed;
        frame->m_bSurfaceDrawBlocked = c.blocked;
        frame->m_bClosing = c.closing;
        CDrawEvent::TakePending();
        screen->ResetPopup();
        for (int state : screen->m_nButtonState)
            EXPECT_EQ(state, kButtonNormal);
        EXPECT_EQ(CDrawEvent::PendingCount() != 0, c.redraw);
    }
    // Cleared so TearDown and the later steps do not run with drawing held.
    frame->m_bSurfaceDrawBlocked = 0;
    frame->m_bClosing = 0;
}

// ---- drawing ------------------------------------------------------------------------

class SinglePicDrawing : public SinglePicScreen {
protected:
    // Layer 1 (and 2) painted on a fresh landscape canvas of the key colour.
    struct Painted {
        // Filled with 0x7C1F so every pixel the screen leaves untouched can be recognised.
        Canvas canvas{400, 240, 0x7C1F};
        std::vector<plat::TextCall> texts;
    };
    // At the fixture's upright orientation the 400 x 240 layout matches the canvas, so canvas
    // words are layout pixels. Text calls are recorded for whichever layer is drawn.
    void Paint(Painted& p, bool popupLayer = false)
    {
        SIZE layout{400, 240};
        CDrawContext dc(&layout);
        dc.Attach(p.canvas.dc);
        plat::RecordTextCalls(p.canvas.dc, true);
        if (popupLayer)
            screen->DrawLayer2(&dc);
        else
            screen->DrawLayer1(&dc);
        p.texts = plat::RecordedTextCalls(p.canvas.dc);
    }
};

// At 50 percent the bar fills layout columns 103 to 199 on row 133. The track at columns 102 and
// 200 differs from the fill.
TEST_F(SinglePicDrawing, HalfWayFillsColumns103To199Only)
{
    Name(0, L"B1.jpg");
    run.lastProgressPercent = 50;
    Painted p;
    Paint(p);
    const uint16_t fill = p.canvas.At(103, 133);
    for (int x = 103; x <= 199; ++x)
        EXPECT_EQ(p.canvas.At(x, 133), fill) << x;
    // The track shows on either side of the filled columns.
    EXPECT_NE(p.canvas.At(102, 133), fill);
    EXPECT_NE(p.canvas.At(200, 133), fill);
}

// The caption is string 3. In series mode with 4 shots and current picture 1 it gains " (2/4)",
// that is current + 1 over shots. With 1 shot it gets no counter, and while preparing string 5
// replaces it.
TEST_F(SinglePicDrawing, CaptionsFollowTheModeAndThePicture)
{
    Name(0, L"B1.jpg");
    struct Case {
        int series, shots, current, preparing;
        std::wstring expected;  // after the caption string
    };
    const std::wstring caption = CLayoutManager::GetInstance()->GetString(3);
    const std::wstring preparing = CLayoutManager::GetInstance()->GetString(5);
    const Case cases[] = {
        {0, 0, 0, 0, caption},
        {1, 4, 1, 0, caption + L" (2/4)"},
        {1, 1, 0, 0, caption},
        {0, 0, 0, 1, preparing},
    };
    for (const Case& c : cases) {
        // singleMultiMode 0 means series mode, so the case's series flag is stored inverted.
        frame->m_options.singleMultiMode = c.series ? 0 : 1;
        frame->m_bSeriesComplete = 1;
        frame->m_nShotCount = c.shots;
        run.currentPicture = c.current;
        run.preparing = c.preparing;
        Painted p;
        Paint(p);
        bool found = false;
        for (const plat::TextCall& t : p.texts)
            found = found || t.text == c.expected;
        EXPECT_TRUE(found) << c.series << " " << c.shots;
    }
}

// Indicator 2 paints something that indicator 0 does not in the region x 148 to 198, y 102 to 136.
// Indicator 5 leaves that whole region in the key colour.
TEST_F(SinglePicDrawing, TheFocusImageShowsForKnownIndicatorsOnly)
{
    frame->m_options.singleMultiMode = 0;
    frame->m_bSeriesComplete = 0;
    frame->m_options.bcrOcrMode = 0;
    Painted none, focused, unknown;
    frame->m_nFocusIndicator = 0;
    Paint(none);
    frame->m_nFocusIndicator = 2;
    Paint(focused);
    frame->m_nFocusIndicator = 5;
    Paint(unknown);
    int differ = 0, unknownMarks = 0;
    for (int y = 102; y < 137; ++y)
        for (int x = 148; x < 199; ++x) {
            differ += none.canvas.At(x, y) != focused.canvas.At(x, y);
            unknownMarks += unknown.canvas.At(x, y) != 0x7C1F;
        }
    EXPECT_GT(differ, 0);
    EXPECT_EQ(unknownMarks, 0);
}

// With multiLine set, "one\ntwo" is drawn as two separate text calls, and drawing the popup layer
// sets m_bLayerDrawn.
TEST_F(SinglePicDrawing, PopupMessageLinesAndSlotMarks)
{
    frame->m_nPopupType = POPUP_LOW_BATTERY;
    frame->m_nPopupMultiLine = 1;
    std::wcscpy(frame->m_szPopupText1, L"one\ntwo");
    Painted two;
    Paint(two, true);
    std::vector<int> ys;
    for (const plat::TextCall& t : two.texts)
        if (t.text == L"one" || t.text == L"two")
            ys.push_back(t.at.y);
    ASSERT_EQ(ys.size(), 2u);
    EXPECT_EQ(frame->m_bLayerDrawn, 1);

    // Popup 7 over a run shows the slots' marks instead of lines.
    frame->m_nPopupType = POPUP_RECOG_FAIL;
    Name(0, L"B1.jpg");
    Painted marks;
    Paint(marks, true);
    for (const plat::TextCall& t : marks.texts)
        EXPECT_NE(t.text, L"one");
    // Marks sit 21 apart from x 96, so 96 + 21 * 9 + 9 probes inside the tenth mark of the row
    // whose top is 118.
    EXPECT_NE(marks.canvas.At(96 + 9, 92 + 12), 0x7C1F);
    EXPECT_NE(marks.canvas.At(96 + 21 * 9 + 9, 118 + 12), 0x7C1F);
}

}  // namespace
