/*
 * Checks that GetActiveGUI returns the screen singleton matching the GUI status bits set in the
 * settings. Each case clears every status bit, sets only its own mask and compares the result
 * against the expected screen.
 */
#include <gtest/gtest.h>

#include "gui_screens.h"
#include "screens_fixture.h"
#include "settings.h"

namespace {

using GuiScreensTest = ScreensFixture;

// A function pointer lets the case table name its expected screen without calling GetInstance
// until the comparison.
template <class Screen>
CBaseGUI* ScreenOf()
{
    return Screen::GetInstance();
}
CBaseGUI* NoScreen() { return nullptr; }

TEST_F(GuiScreensTest, ActiveScreenObjectFollowsTheStatusBits)
{
    using Screen = CBaseGUI* (*)();
    struct Case {
        DWORD mask;
        Screen screen;
    } cases[] = {
        {0x8 | 0x2, &ScreenOf<CPreviewSettingGUI>},
        {0x2, &ScreenOf<CPreviewCameraGUI>},
        {0x4, &ScreenOf<CPreviewCamcorderGUI>},
        {0x20 | 0x10, &ScreenOf<CReviewSingleGUI>},
        {0x200, &ScreenOf<CReviewMovieGUI>},
        {0x4000, &ScreenOf<CThumbnailGUI>},
        {0x80, &ScreenOf<CThumbnailGUI>},
        {0x10 | 0x100, &ScreenOf<CViewerGUI>},
        {0x100, &ScreenOf<CReviewMultiCapturedGUI>},
        {0x40, &NoScreen},
        {0x1 | 0x800 | 0x1000, &NoScreen},
    };
    CSettings* settings = CSettings::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Clearing every bit first stops an earlier case's bits from changing this case's result.
        settings->RemoveGUIStatus(0xFFFFFFFF);
        settings->AddGUIStatus(c.mask);
        EXPECT_EQ(GetActiveGUI(), c.screen());
    }
}

}  // namespace
