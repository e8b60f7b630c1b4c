// The program's pictures by resource id: made once through the image pack,
// turned for the display, and id 0 the blank screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ce_control.h"
#include "plat/debug.h"
#include "plat/screen.h"
#include "rot_bitmap.h"
#include "screens_fixture.h"
#include "system.h"

namespace {

// Adds nothing to ScreensFixture; each test gets that fixture's set-up and tear-down under this
// suite name.
class PackBitmaps : public ScreensFixture {};

}  // namespace

TEST_F(PackBitmaps, AResourceIsLoadedOnceAndAMissingOneEachTimeItIsAskedFor)
{
    // An 8 x 6 blue PNG named after resource 101 goes into a temporary folder, and
    // LUMOCR_IMAGE_DIR points the image loader at that folder.
    lumtest::TempDir images;
    plat::ScreenImage png{8, 6, std::vector<COLORREF>(8 * 6, RGB(0, 0, 255))};
    ASSERT_TRUE(plat::WritePng(images.path() / "101.png", png));
    setenv("LUMOCR_IMAGE_DIR", images.path().c_str(), 1);
    plat::DebugCapture log;

    CeRefPtr<CRotBitmap> first = CeLoadImage(101);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetUserData(), 101u);
    EXPECT_EQ(first->GetSize().cx, 8);
    EXPECT_EQ(first->GetSize().cy, 6);
    // The second load returns the same object, so the first result is kept; 999 has no file and
    // fails both times.
    EXPECT_EQ(CeLoadImage(101), first);
    EXPECT_FALSE(CeLoadImage(999));
    EXPECT_FALSE(CeLoadImage(999));
    std::wstring text = log.Text();
    size_t at = text.find(L"Failed to LoadBitmap(resourceid=999)");
    ASSERT_NE(at, std::wstring::npos);
    // Searching again past the first hit shows the failure is logged on each request, not
    // remembered.
    EXPECT_NE(text.find(L"Failed to LoadBitmap(resourceid=999)", at + 1), std::wstring::npos);
    unsetenv("LUMOCR_IMAGE_DIR");
}

TEST_F(PackBitmaps, IdZeroIsTheBlankScreenAtTheScreenSizeOfTheMoment)
{
    // Before the start-up has read the display there is no screen size.
    EXPECT_FALSE(CeLoadImage(0));
    DEVMODEW mode{};
    // Reading the display orientation is the step that gives CSystem a screen size; the filled
    // DEVMODEW is not checked.
    CSystem::GetInstance()->GetDisplayOrientation(mode);
    CeRefPtr<CRotBitmap> blank = CeLoadImage(0);
    ASSERT_TRUE(blank);
    SIZE s = blank->GetSize();
    EXPECT_EQ(s.cx, CSystem::GetInstance()->ScreenWidth());
    EXPECT_EQ(s.cy, CSystem::GetInstance()->ScreenHeight());
    BITMAP bm{};
    GetObjectW(blank->Handle(), sizeof bm, &bm);
    const uint16_t yellow = (31 << 10) | (31 << 5);  // RGB(255, 255, 0) in 5-5-5
    EXPECT_EQ(Pixel555(blank->Handle(), 0, 0), yellow);
    // bmHeight is negative for a top-down bitmap, so abs gives the last row; the first and last
    // pixels are both checked.
    EXPECT_EQ(Pixel555(blank->Handle(), bm.bmWidth - 1, std::abs(bm.bmHeight) - 1), yellow);
}
