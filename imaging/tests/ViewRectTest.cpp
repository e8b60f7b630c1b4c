/*
 * Exercises CViewRect and CZoomViewRect only through their results. Each test builds a view from a
 * frame size or frame rectangle, gives it a picture with SetViewRect or SetView, then reads an
 * output rectangle and the public scale, cropRect, zoomRect, baseRect or zoom fields. The fitting
 * tests are tables whose rows are traced in their expectations: centring, which side governs,
 * integer halving, and leaving outputs untouched on empty or null input. The zoom test depends on
 * the order of its calls, since each Pan starts from where the last ZoomTo or Pan left zoomRect.
 */
#include <gtest/gtest.h>

#include "ViewRect.h"

namespace {

::testing::AssertionResult SameRect(const RECT& a, const RECT& b)
{
    // Compares all four edges, and on failure prints both rectangles so a table row's mismatch
    // shows its numbers.
    if (a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom
                                         << "} != {" << b.left << ", " << b.top << ", " << b.right << ", "
                                         << b.bottom << "}";
}

// One fitting row: the frame's size, the picture's size, whether a smaller picture is enlarged,
// the rectangle expected and the scale the view should hold afterwards.
struct FitCase {
    int frameW, frameH, picW, picH;
    BOOL enlarge;
    RECT expected;
    double factor;
};

TEST(ViewRect, FittedRectTable)
{
    // First row: 2592x1944 into 480x640 scales by min(480/2592, 640/1944) = 480/2592, so the
    // height is 1944*480/2592 = 360, and centring gives top (640-360)/2 = 140 and bottom 500.
    const FitCase cases[] = {
        {480, 640, 2592, 1944, FALSE, {0, 140, 480, 500}, 480.0 / 2592},  // the width governs
        {320, 240, 160, 120, FALSE, {80, 60, 240, 180}, 1.0},              // smaller: kept, centred
        {320, 240, 160, 120, TRUE, {0, 0, 320, 240}, 2.0},                 // smaller, enlarged
        {320, 240, 320, 240, FALSE, {0, 0, 320, 240}, 1.0},                // exactly the frame
        {481, 100, 480, 50, FALSE, {0, 25, 480, 75}, 1.0},                 // odd difference halves to 0
        {100, 400, 100, 800, FALSE, {25, 0, 75, 400}, 0.5},                // the height governs
    };
    for (const FitCase& c : cases) {
        CViewRect view(c.frameW, c.frameH);
        view.SetViewRect(0, 0, c.picW, c.picH);
        RECT out{};
        // ASSERT ends the test at the first row whose fit reports failure.
        ASSERT_TRUE(view.GetFittedRect(&out, c.enlarge));
        // The sizes streamed here name the failing row.
        EXPECT_TRUE(SameRect(out, c.expected)) << c.frameW << "x" << c.frameH << " " << c.picW << "x" << c.picH;
        // scale is a public field that the fit is expected to have set.
        EXPECT_DOUBLE_EQ(view.scale, c.factor);
    }
}

TEST(ViewRect, FrameCornerMovesTheResultAndNegativeDifferencesHalveTowardZero)
{
    // The frame is 100x50 at (10, 20), and the unscaled 40x10 picture is centred inside it: left
    // 10 + (100-40)/2 = 40 and top 20 + (50-10)/2 = 40.
    CViewRect view(RECT{10, 20, 110, 70});
    view.SetViewRect(0, 0, 40, 10);
    RECT out{};
    ASSERT_TRUE(view.GetFittedRect(&out, FALSE));
    EXPECT_TRUE(SameRect(out, RECT{40, 40, 80, 50}));

    // GetCenteredRect does not scale, so the 15x15 picture overhangs the 10x10 frame, and
    // (10-15)/2 truncates to -2 rather than flooring to -3.
    CViewRect small(10, 10);
    small.SetViewRect(0, 0, 15, 15);
    small.GetCenteredRect(&out);
    EXPECT_TRUE(SameRect(out, RECT{-2, -2, 13, 13}));  // -5 / 2 = -2
}

TEST(ViewRect, EmptyPictureOrNoOutputLeavesTheOutputAlone)
{
    CViewRect view(100, 100);
    RECT out{1, 2, 3, 4};
    // A single zero side is enough to make the picture empty.
    view.SetViewRect(0, 0, 0, 50);
    EXPECT_FALSE(view.GetFittedRect(&out, FALSE));
    EXPECT_TRUE(SameRect(out, RECT{1, 2, 3, 4}));
    view.SetViewRect(0, 0, 50, 50);
    EXPECT_FALSE(view.GetFittedRect(nullptr, FALSE));

    SIZE size{0, 30};
    // With a zero side, the factor is 1.0 even with enlargement on, and the size is not changed.
    EXPECT_DOUBLE_EQ(view.FitSize(SIZE{10, 10}, size, TRUE), 1.0);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 30);
}

TEST(ViewRect, FitSizeInRectFitsIntoTheRectanglesSize)
{
    // The bounds are 100x50, so for 400x100 the factors are 0.25 and 0.5 and the smaller one,
    // 0.25, gives 100x25; an enlarged 40x10 takes min(2.5, 5) = 2.5.
    struct Case {
        RECT bounds;
        SIZE size;
        BOOL enlarge;
        SIZE fitted;
        double factor;
    } cases[] = {
        {{10, 20, 110, 70}, {400, 100}, FALSE, {100, 25}, 0.25},  // wider than the bounds: the width limits
        {{10, 20, 110, 70}, {100, 200}, FALSE, {25, 50}, 0.25},   // taller: the height limits
        {{10, 20, 110, 70}, {40, 10}, FALSE, {40, 10}, 1.0},      // smaller: kept
        {{10, 20, 110, 70}, {40, 10}, TRUE, {100, 25}, 2.5},      // unless enlarged
    };
    CViewRect view(1, 1);
    for (const Case& c : cases) {
        SIZE size = c.size;
        EXPECT_DOUBLE_EQ(view.FitSizeInRect(&c.bounds, &size, c.enlarge), c.factor) << c.size.cx;
        EXPECT_EQ(size.cx, c.fitted.cx) << c.size.cx;
        EXPECT_EQ(size.cy, c.fitted.cy) << c.size.cx;
    }
    SIZE size{40, 10};
    // A null rectangle or a null size gives the factor 1.0 without writing anything.
    EXPECT_DOUBLE_EQ(view.FitSizeInRect(nullptr, &size, TRUE), 1.0);
    EXPECT_EQ(size.cx, 40);
    RECT bounds{0, 0, 10, 10};
    EXPECT_DOUBLE_EQ(view.FitSizeInRect(&bounds, nullptr, TRUE), 1.0);
}

TEST(ViewRect, CoverAndCropKeepTheFramesProportions)
{
    // The cover scale is max(200/100, 100/100) = 2, so the 100x100 picture becomes 200x200, placed
    // at the frame's origin.
    CViewRect view(200, 100);
    view.SetViewRect(0, 0, 100, 100);
    RECT out{};
    ASSERT_TRUE(view.GetCoverRect(&out));
    EXPECT_TRUE(SameRect(out, RECT{0, 0, 200, 200}));

    ASSERT_TRUE(view.GetCropRect(&out, FALSE));
    EXPECT_TRUE(SameRect(out, RECT{0, 0, 100, 50}));  // largest 2:1 window at the top-left
    // The crop window is 50 high, so it can move down at most 100-50 = 50 rows, not 80.
    EXPECT_TRUE(view.MoveCropRect(0, 80));              // clamped to the picture's bottom
    ASSERT_TRUE(view.GetCropRect(&out, FALSE));
    EXPECT_TRUE(SameRect(out, RECT{0, 50, 100, 100}));
    EXPECT_FALSE(view.MoveCropRect(5, 10));  // already at the edges: nothing moves
    // Setting a new picture drops the crop rectangle.
    view.SetViewRect(0, 0, 10, 10);
    EXPECT_EQ(view.cropRect, nullptr);
}

TEST(ZoomViewRect, ZoomAboutTheCentreThenPanClampsToTheFrame)
{
    // A 240x240 picture at scale 1 is centred vertically in the 240x320 frame: (320-240)/2 = 40.
    CZoomViewRect view(240, 320);
    RECT picture{0, 0, 240, 240};
    view.SetView(&picture, 1.0);
    EXPECT_TRUE(SameRect(view.zoomRect, RECT{0, 40, 240, 280}));
    EXPECT_TRUE(SameRect(view.baseRect, RECT{0, 40, 240, 280}));

    // Twice the size, 480x480 about the centre (120, 160), gives left 120-240 = -120 and top
    // 160-240 = -80.
    view.ZoomTo(2.0);
    EXPECT_TRUE(SameRect(view.zoomRect, RECT{-120, -80, 360, 400}));  // covers the frame: unchanged
    EXPECT_DOUBLE_EQ(view.zoom, 2.0);

    POINT far{500, 0};
    // The pan asks for 500 to the right, but the left edge may rise only from -120 to 0, so the
    // move is 120.
    EXPECT_TRUE(view.Pan(&far));
    EXPECT_TRUE(SameRect(view.zoomRect, RECT{0, -80, 480, 400}));  // stops at the left edge
    EXPECT_FALSE(view.Pan(&far));                                     // nothing more to move

    view.ZoomTo(0.5);  // smaller than the frame: kept inside it
    POINT up{0, -1000};
    view.Pan(&up);
    EXPECT_EQ(view.zoomRect.top, 0);
    EXPECT_GE(view.zoomRect.left, 0);
    EXPECT_LE(view.zoomRect.right, 240);
}

}  // namespace
