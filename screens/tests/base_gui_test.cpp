/*
 * Tests the shared screen base through two doubles: RecordingScreen logs which draw layers and
 * commands reach it, and ScriptedContainer answers touches with a result the test sets. The touch
 * test checks how a press is routed, either to a pushed container or as an empty-touch command
 * that carries the point. The stack test checks that showing the top container again pops
 * everything. The paint tests build a display over a plain window and read back the composed
 * screen, and the two that initialise the display destroy it and the window themselves. TearDown
 * releases the settings and title layout singletons that the screens reach.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base_gui.h"
#include "ce_container.h"
#include "display.h"
#include "draw_event.h"
#include "gui_screens.h"
#include "gui_stack.h"
#include "plat/screen.h"
#include "screens_fixture.h"
#include "settings.h"

namespace {

// A screen that records what reaches it.
class RecordingScreen : public CBaseGUI {
public:
    // Each layer hook logs its name and returns 1, so the paint test can check the order in which
    // OnPaint calls them.
    int DrawLayer0(CDrawContext*) override { return Note("layer0"); }
    int DrawLayer1(CDrawContext*) override { return Note("layer1"); }
    // Fills a blue box from (10,10) to (20,20), so the composed screen shows this layer over the
    // key, and samples IsPainting while inside the paint.
    int DrawLayer2(CDrawContext* dc) override
    {
        RECT box{10, 10, 20, 20};
        dc->FillRect(&box, RGB(0, 0, 255));
        paintingSeen = IsPainting();
        return Note("layer2");
    }
    // Commands are only logged, so the touch test can see what OnLButtonDown turns a press into.
    int OnCommand(DWORD command, DWORD argument) override
    {
        commands.push_back({command, argument});
        return 0;
    }
    int Note(const char* what)
    {
        calls.emplace_back(what);
        return 1;
    }
    struct Command {
        DWORD id;
        DWORD argument;
    };
    std::vector<std::string> calls;
    std::vector<Command> commands;
    // Holds IsPainting as seen from inside DrawLayer2; it stays 0 until a paint reaches that
    // layer.
    int paintingSeen = 0;
};

// A pushed container whose answer to a touch the test sets.
class ScriptedContainer : public CeContainer {
public:
    // handled is what OnTouch returns and code is what it writes through result; together they
    // decide whether the base screen treats the touch as taken by the container.
    ScriptedContainer(int handled, int code) : handled_(handled), code_(code) {}
    int OnTouch(POINT, BOOL, int* result) override
    {
        // Counted so the test can check that the container is asked only when it is pushed.
        ++touches;
        *result = code_;
        return handled_;
    }
    int touches = 0;

private:
    int handled_;
    int code_;
};

class BaseGuiTest : public ScreensFixture {
protected:
    // Releases the singletons these screens reach before the fixture's own teardown, so the next
    // test starts with fresh ones.
    void TearDown() override
    {
        CSettings::ReleaseInstance();
        CTitleLayout::ReleaseInstance();
        ScreensFixture::TearDown();
    }
};

TEST_F(BaseGuiTest, TouchGoesToThePushedContainerOrArrivesAsAnEmptyTouch)
{
    // Each row gives whether a container is pushed, what it returns and reports, and the command
    // the screen should then get. The empty-touch argument packs the point with x in the low 16
    // bits and y in the high 16, here 399 and 239. By these rows a nonzero return with
    // CE_TOUCH_RESTORED, or a zero return, still falls through as an empty touch.
    const struct {
        bool pushed;
        int handled;
        int code;
        DWORD command;
        DWORD argument;
    } cases[] = {
        {false, 0, 0, CMD_TOUCH_EMPTY, 399u | (239u << 16)},
        {true, 1, CE_TOUCH_LAUNCHED, CMD_TOUCH_CONTAINER, 0},
        {true, 1, CE_TOUCH_KEPT, CMD_TOUCH_CONTAINER, 0},
        {true, 1, CE_TOUCH_RESTORED, CMD_TOUCH_EMPTY, 399u | (239u << 16)},
        {true, 0, CE_TOUCH_LAUNCHED, CMD_TOUCH_EMPTY, 399u | (239u << 16)},
    };
    for (const auto& c : cases) {
        RecordingScreen screen;
        ScriptedContainer menu(c.handled, c.code);
        if (c.pushed)
            screen.ShowContainer(&menu);
        // In every row the press returns 0 and yields exactly one command.
        EXPECT_EQ(screen.OnLButtonDown(POINT{399, 239}, 0), 0);
        ASSERT_EQ(screen.commands.size(), 1u);
        EXPECT_EQ(screen.commands[0].id, c.command) << c.handled << "/" << c.code;
        EXPECT_EQ(screen.commands[0].argument, c.argument);
        EXPECT_EQ(menu.touches, c.pushed ? 1 : 0);
        // Empties the stack before screen and menu go out of scope at the end of the iteration.
        screen.Stack()->PopAll(TRUE);
    }
}

TEST_F(BaseGuiTest, ShowingTheTopContainerAgainClosesEveryPushedOne)
{
    RecordingScreen screen;
    ScriptedContainer menu(0, 0), submenu(0, 0);
    screen.ShowContainer(&menu);
    screen.ShowContainer(&submenu);
    EXPECT_EQ(screen.Stack()->Count(), 2);
    EXPECT_EQ(screen.Stack()->Top(), &submenu);
    // The lower one again is another container: pushed over.
    screen.ShowContainer(&menu);
    EXPECT_EQ(screen.Stack()->Count(), 3);
    // The pushed-over menu is now on top, so showing it once more empties the stack of all three
    // entries.
    screen.ShowContainer(&menu);
    EXPECT_TRUE(screen.Stack()->IsEmpty());
    // None over none closes too (nothing to pop).
    screen.ShowContainer(nullptr);
    EXPECT_TRUE(screen.Stack()->IsEmpty());
}

TEST_F(BaseGuiTest, PaintFillsTheKeyDrawsTheLayersInOrderAndFlips)
{
    HWND window = CreatePlainWindow();
    // OnPaint needs a display initialised on a real window, and the composed screen is read back
    // after it.
    ASSERT_EQ(InitDisplay(window), S_OK);
    RecordingScreen screen;
    EXPECT_EQ(screen.OnPaint(), 0);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"layer0", "layer1", "layer2"}));
    // 1 inside the layer call and 0 afterwards, so the painting flag is set only while the layers
    // draw.
    EXPECT_EQ(screen.paintingSeen, 1);
    EXPECT_EQ(screen.IsPainting(), 0);
    // The key shows the primary (left black by Init), the layer's box lies over it.
    plat::ScreenImage shown = plat::ComposeScreen();
    ASSERT_EQ(shown.width, 400);
    // The overlay keeps five bits a channel: full blue shows as 251.
    EXPECT_EQ(shown.At(15, 15), RGB(0, 0, 251));
    EXPECT_EQ(shown.At(200, 120), shown.At(5, 5));
    EXPECT_NE(shown.At(200, 120), RGB(255, 0, 255));
    CDisplay::DestroyInstance();
    DestroyWindow(window);
}

TEST_F(BaseGuiTest, TheShownMessageLiesOverEveryLayerOfTheScreen)
{
    HWND window = CreatePlainWindow();
    ASSERT_EQ(InitDisplay(window), S_OK);
    // A screen whose top layer covers the whole centre band in blue.
    class CoveringScreen : public CBaseGUI {
    public:
        int DrawLayer2(CDrawContext* dc) override
        {
            RECT band{0, 90, 400, 150};
            dc->FillRect(&band, RGB(0, 0, 255));
            return 1;
        }
    } screen;
    // Showing the message sets the popup GUI status before the paint; the check then counts
    // near-white pixels inside the blue band to see that the text lies over it.
    CMessagePopupGUI::GetInstance()->ShowLines(L"Saving File");
    ASSERT_TRUE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_POPUP));
    EXPECT_EQ(screen.OnPaint(), 0);
    plat::ScreenImage shown = plat::ComposeScreen();
    int white = 0;
    for (int y = 105; y < 135; ++y)
        for (int x = 0; x < 400; ++x)
            white += shown.At(x, y) == RGB(251, 251, 251);
    // Needs more than 30 such pixels in rows 105 to 134 across the full width.
    EXPECT_GT(white, 30) << "the message's text over the screen's blue";
    // Hidden, the next paint leaves the screen's own layer alone.
    CMessagePopupGUI::GetInstance()->Hide();
    EXPECT_EQ(screen.OnPaint(), 0);
    shown = plat::ComposeScreen();
    // Once the message is hidden, every seventh pixel along row 120 is the layer's blue again.
    for (int x = 0; x < 400; x += 7)
        EXPECT_EQ(shown.At(x, 120), RGB(0, 0, 251));
    CMessagePopupGUI::ReleaseInstance();
    CDisplay::DestroyInstance();
    DestroyWindow(window);
}

TEST_F(BaseGuiTest, PaintWithoutADrawContextReturnsOneAndDrawsNothing)
{
    // The draw bitmap still sits in another paint's DC: no DC for this one.
    RecordingScreen screen;
    // Taking the draw DC here keeps it held, so the screen's paint cannot get one; OnPaint then
    // returns 1 without calling any layer.
    CDisplay* display = CDisplay::GetInstance();
    HDC held = display->GetDrawDC();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(screen.OnPaint(), 1);
    // Hands the held DC back so the display is left usable.
    display->FlipBackbuffer(held);
    EXPECT_TRUE(screen.calls.empty());
    EXPECT_EQ(screen.IsPainting(), 0);
}

TEST_F(BaseGuiTest, EveryScreenIsAvailableAndHoldsItsSevenFonts)
{
    RecordingScreen screen;
    EXPECT_EQ(screen.IsAvailable(), 1);
    // Expected heights in BaseFont order; every font must also be bold Tahoma.
    const int heights[kBaseFontCount] = {14, 15, 17, 14, 17, 30, 130};
    for (int i = 0; i < kBaseFontCount; ++i) {
        LOGFONTW font{};
        ASSERT_NE(screen.Font(static_cast<BaseFont>(i)), nullptr);
        ASSERT_TRUE(GetObjectW(screen.Font(static_cast<BaseFont>(i)), sizeof(font), &font));
        EXPECT_EQ(font.lfHeight, heights[i]);
        EXPECT_EQ(font.lfWeight, FW_BOLD);
        EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    }
}

}  // namespace
