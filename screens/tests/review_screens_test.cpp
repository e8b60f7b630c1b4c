/*
 * Tests two review screens against the test doubles: the multi-shot review and the movie review.
 * For the multi-shot review it checks the caption, drawing with no shots, and the camera status
 * set on open and close. For the movie review it covers four things: the MMS button as it follows
 * the clip's size, the frame buffer that grows only when the frame size changes, play and pause
 * from the key and from the player's reports, and stopping the input flush on leaving. Each
 * fixture releases its screen's single instance in TearDown, so every test starts with a new
 * screen.
 */
#include "review_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <vector>

#include "ce_button.h"
#include "draw_context.h"
#include "gui_screens.h"
#include "neighbour_doubles.h"
#include "periphery_fixture.h"
#include "preview_doubles.h"
#include "settings.h"
#include "system.h"
#include "shot_control.h"

namespace {

namespace fs = std::filesystem;

// True if any neighbour call in the log matches exactly.
bool Called(const std::string& call)
{
    const auto& calls = doubles::Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class MultiReviewTest : public PeripheryFixture {
protected:
    void TearDown() override
    {
        // The shot in each test is a local variable, so the pointer is cleared before the screen
        // and the fixture are released.
        screens_test::Capture().lastShot = nullptr;
        CReviewMultiCapturedGUI::ReleaseInstance();
        PeripheryFixture::TearDown();
    }
};

TEST_F(MultiReviewTest, CaptionHoldsTheCountTheCurrentIndexAndTheLastName)
{
    // With no shot taken, the caption is empty.
    EXPECT_EQ(CReviewMultiCapturedGUI::Caption(), L"");
    FlatShot shot(L"B261210003.jpg", RGB(200, 40, 40), 64, 48);
    screens_test::Capture().lastShot = &shot;
    doubles::State().shotCount = 3;
    // After two NextShot calls with a count of 3, the caption reads "(3/2)" followed by the last
    // shot's name.
    CShotControl::GetInstance()->NextShot();
    CShotControl::GetInstance()->NextShot();
    EXPECT_EQ(CReviewMultiCapturedGUI::Caption(), L"(3/2) B261210003.jpg");
}

TEST_F(MultiReviewTest, WithoutShotsNothingIsDrawn)
{
    CReviewMultiCapturedGUI* screen = CReviewMultiCapturedGUI::GetInstance();
    // The canvas is filled with 0x7C1F beforehand. Any pixel still holding that value on the
    // 40-pixel grid was not drawn over.
    Canvas canvas(400, 240, 0x7C1F);
    CDrawContext dc = LayoutContext(canvas.dc);
    plat::RecordTextCalls(canvas.dc, true);
    screen->DrawLayer0(&dc);
    screen->DrawLayer1(&dc);
    for (int y = 0; y < 240; y += 40)
        for (int x = 0; x < 400; x += 40)
            EXPECT_EQ(canvas.At(x, y), 0x7C1F) << x << "," << y;
    EXPECT_TRUE(plat::RecordedTextCalls(canvas.dc).empty());
}

TEST_F(MultiReviewTest, OpenAndCloseSwitchWithTheCamera)
{
    CSettings* settings = CSettings::GetInstance();
    settings->AddGUIStatus(GUI_STATUS_CAMERA);
    CReviewMultiCapturedGUI* screen = CReviewMultiCapturedGUI::GetInstance();
    screen->OnOpen();
    EXPECT_EQ(GetActiveGUI(), screen);
    // Closing returns to the camera status and drops the multi-review status.
    screen->OnClose();
    EXPECT_TRUE(settings->IsGUIStatus(GUI_STATUS_CAMERA));
    EXPECT_FALSE(settings->IsGUIStatus(GUI_STATUS_REVIEW_MULTI));
}

class MovieReviewTest : public PeripheryFixture {
protected:
    void TearDown() override
    {
        CReviewMovieGUI::ReleaseInstance();
        PeripheryFixture::TearDown();
    }
    // A recording of that many bytes, named as the current movie.
    void PutRecording(size_t bytes)
    {
        // The file is written under the fixture's root, and the current picture path names it in
        // the device's path form.
        const fs::path dir = root.path() / "My Documents" / "KVIM" / "100QZPIX";
        fs::create_directories(dir);
        std::ofstream(dir / "QVT0001.3gp", std::ios::binary) << std::string(bytes, '\0');
        std::wcscpy(CSettings::GetInstance()->CurrentOcrPicturePath(), L"\\My Documents\\KVIM\\100QZPIX\\QVT0001.3gp");
    }
    // A frame of w x h 16-bit pixels, all of the same colour.
    static std::vector<WORD> Frame(LONG w, LONG h, WORD colour) { return std::vector<WORD>(static_cast<size_t>(w * h), colour); }
};

TEST_F(MovieReviewTest, TheMmsButtonFollowsTheClipSizeInWholeKilobytes)
{
    struct Case {
        size_t bytes;
        int state;
    } cases[] = {{303103, CE_NORMAL}, {303104, CE_DISABLED}, {1, CE_NORMAL}};
    // Before any movie is opened, the MMS button is hidden.
    EXPECT_EQ(CReviewMovieGUI::GetInstance()->ButtonState(kMovieMms), CE_HIDDEN);
    for (const Case& c : cases) {
        PutRecording(c.bytes);
        CReviewMovieGUI* screen = CReviewMovieGUI::GetInstance();
        screen->OnCommand(CMD_MOVIE_OPENED, 0);
        EXPECT_EQ(screen->ButtonState(kMovieMms), c.state) << c.bytes;
        EXPECT_EQ(screen->ButtonState(kMoviePlay), CE_NORMAL);
        EXPECT_EQ(screen->ButtonState(kMovieStop), CE_NORMAL);
        screen->OnCommand(CMD_MOVIE_STOPED, 0);
        EXPECT_EQ(screen->ButtonState(kMovieMms), c.state) << c.bytes;
        EXPECT_EQ(screen->PlayLook(), kMovieLookStopped);
    }
}

TEST_F(MovieReviewTest, TheFrameBufferGrowsOnlyWhenTheFrameSizeChanges)
{
    PutRecording(1000);
    CSettings::GetInstance()->AddGUIStatus(GUI_STATUS_CAMCORDER);
    CReviewMovieGUI* screen = CReviewMovieGUI::GetInstance();
    screen->OnOpen();
    EXPECT_TRUE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_REVIEW_MOVIE));
    EXPECT_TRUE(Called("CPlayerControl::SetFrameSink(screen)"));
    struct Step {
        LONG w, h;
        int allocations;
    } steps[] = {{320, 240, 1}, {320, 240, 1}, {176, 144, 2}, {176, 144, 2}, {320, 240, 3}};
    for (const Step& s : steps) {
        const std::vector<WORD> frame = Frame(s.w, s.h, 0x1234);
        screen->OnPlayerFrame(frame.data(), static_cast<DWORD>(frame.size() * 2), s.w, s.h);
        EXPECT_EQ(screen->FrameAllocations(), s.allocations) << s.w;
        EXPECT_EQ(screen->FrameBufferSize(), frame.size() * 2 + 100) << s.w;
    }
    // A frame too short for its size is refused.
    const std::vector<WORD> shortFrame = Frame(10, 10, 0);
    // A 176x144 frame needs 50688 bytes, so 100 bytes is refused and nothing is allocated.
    screen->OnPlayerFrame(shortFrame.data(), 100, 176, 144);
    EXPECT_EQ(screen->FrameAllocations(), 3);

    screen->OnCommand(CMD_SCREEN_BACK, 0);
    EXPECT_TRUE(Called("CCommonControl::SetGraphMode(1)"));
    EXPECT_TRUE(Called("CPlayerControl::SetFrameSink(none)"));
    // After the close no frame is taken.
    const std::vector<WORD> late = Frame(100, 100, 0);
    // 20000 bytes exactly fits a 100x100 frame. The refusal therefore comes from the screen being
    // closed, not from the size.
    screen->OnPlayerFrame(late.data(), 20000, 100, 100);
    EXPECT_EQ(screen->FrameAllocations(), 3);
}

TEST_F(MovieReviewTest, ReturnPlaysAndPausesAndTheReportsSetTheLook)
{
    PutRecording(1000);
    CReviewMovieGUI* screen = CReviewMovieGUI::GetInstance();
    screen->OnOpen();
    screen->OnKeyUp(nullptr, VK_RETURN, 0);
    EXPECT_TRUE(Called("CPlayerControl::Play()"));
    EXPECT_EQ(screen->PlayLook(), kMovieLookPlayed);
    // A second Return while playing pauses. The log is then cleared, so the next check sees only
    // the Play that the pause-resume report causes.
    screen->OnKeyUp(nullptr, VK_RETURN, 0);
    EXPECT_TRUE(Called("CPlayerControl::Pause()"));
    doubles::Clear();
    screen->OnCommand(CMD_MOVIE_PAUSE_RESUME, 0);
    EXPECT_TRUE(Called("CPlayerControl::Play()"));
    // A preview-started report takes the screen back to the camcorder status.
    screen->OnCommand(CMD_PREVIEW_STARTED, 0);
    EXPECT_TRUE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_CAMCORDER));
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_REVIEW_MOVIE));
}

TEST_F(MovieReviewTest, LeavingMarksTheInputFlushStopped)
{
    PutRecording(1000);
    CReviewMovieGUI* screen = CReviewMovieGUI::GetInstance();
    screen->OnOpen();
    CSystem::GetInstance()->SetInputFlushTimer(TRUE, 500);
    ASSERT_FALSE(CSystem::GetInstance()->IsInputFlushStopped());
    screen->OnCommand(CMD_SCREEN_BACK, 0);
    EXPECT_TRUE(CSystem::GetInstance()->IsInputFlushStopped());
    // Turns the timer off again, so the flush state does not carry over into later tests.
    CSystem::GetInstance()->SetInputFlushTimer(FALSE, 0);
}

}  // namespace
