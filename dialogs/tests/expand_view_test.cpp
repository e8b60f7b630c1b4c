/*
 * Tests the expanded picture view and two helpers it uses: the fit calculation that scales a
 * picture into a box, and a small decoded-picture cache that evicts the least recently used
 * bitmap. The ExpandViewTest fixture builds a private picture list in a temporary device folder
 * and opens a CExpandViewDialog on it with injected decoders. It drives the view with synchronous
 * key and pen messages, each followed by a repaint and a pump. A virtual clock lets tests move
 * time past popup limits without waiting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dialog_doubles.h"
#include "dialog_messages.h"
#include "expand_view_impl.h"
#include "layout_manager.h"
#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "plat/utf.h"
#include "plat/windows.h"

namespace fs = std::filesystem;

namespace {

using dlgtest::Pump;
using dlgtest::Turn;

// Makes a top-down 32-bit DIB section of the given size to stand for a decoded picture; the
// negative height in the header puts the first row at the top, and the result is null if the
// section cannot be made.
HBITMAP Solid(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

// Expected sizes are the fitting scale rounded down: 1280x960 in 400x152 first scales to 400 wide,
// giving 300 high, still over 152, so it scales to 152 high and 1280*152/960 = 202.67 becomes 202;
// 240x308 in 240x180 gives 180*240/308 = 140.26, so 140; a zero width would scale to 0 and is
// raised to 1.
TEST(FitPictureSize, NeverEnlargesAndKeepsProportions)
{
    struct Case {
        SIZE size, bounds, expected;
    } cases[] = {
        {{100, 50}, {240, 308}, {100, 50}},      // smaller in both
        {{200, 400}, {240, 308}, {154, 308}},    // higher only
        {{1280, 960}, {240, 308}, {240, 180}},   // wider only
        {{1280, 960}, {400, 152}, {202, 152}},   // larger in both, wide: width first, then the height
        {{960, 1280}, {240, 308}, {231, 308}},   // larger in both, tall: height first
        {{240, 308}, {240, 180}, {140, 180}},    // the portrait zoom window
        {{0, 10}, {5, 5}, {1, 5}},               // no side below 1
    };
    for (const Case& c : cases) {
        SIZE got = FitPictureSize(c.size, c.bounds);
        // The message names the failing case, since one test runs them all.
        EXPECT_EQ(got.cx, c.expected.cx) << c.size.cx << "x" << c.size.cy << " in " << c.bounds.cx << "x" << c.bounds.cy;
        EXPECT_EQ(got.cy, c.expected.cy) << c.size.cx << "x" << c.size.cy << " in " << c.bounds.cx << "x" << c.bounds.cy;
    }
}

// The cache holds two bitmaps, and the decoder lambda counts calls per path. In the order a, b, a,
// c, a, b: a and b are decoded, a is a hit, c evicts b as least recently used, a hits again, and b
// is decoded a second time, pushing out c.
TEST(PictureCache, EvictsTheLeastRecentlyUsed)
{
    std::map<std::wstring, int> decodes;
    PictureCache cache(2, [&](const std::wstring& path, int w, int h) -> HBITMAP {
        ++decodes[path];
        return path == L"bad" ? nullptr : Solid(w, h);
    });
    // The size is set before any Get; changing it later drops every cached bitmap, as the last
    // check shows.
    cache.SetSize(8, 6);
    for (const WCHAR* path : {L"a", L"b", L"a", L"c", L"a", L"b"})
        EXPECT_TRUE(cache.Get(path)) << plat::ToUtf8(path);
    EXPECT_EQ(decodes[L"a"], 1) << "a was used last before c came";
    EXPECT_EQ(decodes[L"b"], 2) << "b was the oldest when c came";
    EXPECT_EQ(decodes[L"c"], 1);
    EXPECT_EQ(cache.Count(), 2u);
    // A null decode reads as false and is not stored, so asking again decodes again and the count
    // stays at two.
    EXPECT_FALSE(cache.Get(L"bad"));
    EXPECT_FALSE(cache.Get(L"bad"));
    EXPECT_EQ(decodes[L"bad"], 2) << "a failure is not kept";
    EXPECT_EQ(cache.Count(), 2u);
    cache.SetSize(4, 3);
    EXPECT_EQ(cache.Count(), 0u) << "bitmaps of the old size go";
}

// Owns the picture list, the view and the inactivity counter the view is given; members are
// destroyed in reverse order, so the view always goes before the list and the temporary folder.
class ExpandViewTest : public ::testing::Test {
protected:
    // Points the platform layer at the temporary folder and the virtual clock before anything
    // reads them, then opens the registry, sets the turn to DMDO_0 and starts from an empty list
    // showing every kind of item.
    void SetUp() override
    {
        plat::UseVirtualClock();
        plat::SetDeviceRoot(root.path());
        ASSERT_TRUE(plat::OpenRegistry(false));
        Turn(DMDO_0);
        fs::create_directories(root.path() / "Docs");
        list()->RemoveAll(FALSE);
        list()->SetFilterMode(LumImageItemList::FILTER_ALL);
    }
    // The view is destroyed and pumped before the list it was built on is emptied; the busy flag
    // on the shared layout manager is cleared because a notice test may leave it set.
    void TearDown() override
    {
        view.reset();
        Pump();
        list()->RemoveAll(FALSE);
        CLayoutManager::GetInstance()->SetBusy(FALSE);
        plat::CloseRegistry();
        plat::UseRealClock();
    }
    // The view's list: its own, not the program's shared one.
    LumImageItemList* list() { return &pictures; }

    // Pictures (a file each) and folders ("/" at the end) in list order.
    void Fill(const std::vector<std::wstring>& names, int current, int marked = 0)
    {
        // A trailing "/" makes a folder: the slash is cut, no file is written and the item gets
        // TYPE_NONE. Other names get a small file under Docs whose content does not matter, since
        // Open installs its own decoders. An item is current when its index equals current, so -1
        // makes none current, and marked when its index is below marked.
        for (size_t i = 0; i < names.size(); ++i) {
            bool folder = names[i].ends_with(L"/");
            std::wstring name = folder ? names[i].substr(0, names[i].size() - 1) : names[i];
            if (!folder)
                std::ofstream(root.path() / "Docs" / plat::ToUtf8(name)) << "jpeg";
            ImageFileItem item;
            // Paths are relative to the device root set in SetUp.
            item.SetPath(L"\\Docs\\" + name);
            item.SetName(name);
            if (folder)
                item.SetType(ImageFileItem::TYPE_NONE);
            item.SetVisible(TRUE);
            item.SetCurrent(static_cast<int>(i) == current);
            item.SetMarked(static_cast<int>(i) < marked);
            list()->AddItem(item);
        }
    }
    // The first decoder makes a picture as wide as the requested area and three quarters as high,
    // so 240 wide gives 240x180. The second gives the 1280x960 full decode the zoom works on, or
    // null when fullDecodes is false. Create, show, a synchronous paint and a pump leave the view
    // drawn before the test acts.
    void Open(int mode = 0, bool fullDecodes = true)
    {
        view = std::make_unique<CExpandViewDialog>(pictures);
        view->SetMode(mode);
        view->SetInactivity(&inactivity);
        // A 4:3 picture as wide as the area.
        view->SetDecoders([](const std::wstring&, int w, int) { return Solid(w, w * 3 / 4); },
                          [fullDecodes](const std::wstring&, int, int) { return fullDecodes ? Solid(1280, 960) : nullptr; });
        ASSERT_TRUE(view->Create(nullptr));
        ShowWindow(*view, SW_SHOW);
        UpdateWindow(*view);
        Pump();
    }
    // Sends the key synchronously, forces the repaint it caused and pumps, so checks see the state
    // after the key.
    void Key(WPARAM key)
    {
        SendMessageW(*view, WM_KEYDOWN, key, 0);
        UpdateWindow(*view);
        Pump();
    }
    // Packs x into the low and y into the high word of lParam, then repaints and pumps as Key
    // does.
    void Pen(UINT message, int x, int y)
    {
        SendMessageW(*view, message, 0, MAKELPARAM(x, y));
        UpdateWindow(*view);
        Pump();
    }
    std::wstring CurrentName() { return list()->GetCurrentItem().GetName(); }

    lumtest::TempDir root;
    // Counter the view resets on input; the zoom test compares it with kInactivityReset.
    std::atomic<int> inactivity{0};
    LumImageItemList pictures;
    std::unique_ptr<CExpandViewDialog> view;
};

// The first VK_UP enters the zoom at step 0, and each further press goes one step in, up to 6, so
// the eighth press changes nothing; only presses two to seven must shrink the window. Six VK_F6
// presses return to step 0 still zoomed, and VK_DOWN at step 0 leaves the zoom.
TEST_F(ExpandViewTest, ZoomStepsStopAtSixAndZoomOutLeavesAtZero)
{
    Fill({L"D01.jpg"}, 0);
    Open();
    RECT previous{};
    for (int i = 0; i < 8; ++i) {
        Key(VK_UP);
        ASSERT_TRUE(view->Zoomed());
        RECT w = view->ZoomWindow();
        // The zoom window is in the full decode's pixels and must stay inside 1280x960 at every
        // step.
        EXPECT_TRUE(w.left >= 0 && w.top >= 0 && w.right <= 1280 && w.bottom <= 960) << "step " << view->ZoomStep();
        if (i > 0 && i < 7) {
            EXPECT_LT(w.right - w.left, previous.right - previous.left) << "each step shows less";
        }
        previous = w;
    }
    EXPECT_EQ(view->ZoomStep(), 6);
    for (int i = 0; i < 6; ++i)
        Key(VK_F6);
    EXPECT_TRUE(view->Zoomed());
    EXPECT_EQ(view->ZoomStep(), 0);
    Key(VK_DOWN);
    EXPECT_FALSE(view->Zoomed());
    EXPECT_EQ(inactivity.load(), kInactivityReset);
}

// With the full decoder returning null, neither VK_UP nor VK_F7 enters the zoom.
TEST_F(ExpandViewTest, WithoutAFullDecodeTheZoomKeysDoNothing)
{
    Fill({L"D01.jpg"}, 0);
    Open(0, false);
    Key(VK_UP);
    Key(VK_F7);
    EXPECT_FALSE(view->Zoomed());
}

// From 50 to 130 is exactly 80 pixels, not past a third, so it counts as a tap and zooms. 81
// pixels rightwards goes to the previous picture, and 81 leftwards (200 to 119) goes to the next,
// neither zooming.
TEST_F(ExpandViewTest, ASwipePastAThirdStepsAndAShorterOneZooms)
{
    // The portrait picture area is 240 wide: a third is 80.
    struct Case {
        int from, to;
        std::wstring current;
        bool zoomed;
    } cases[] = {
        {50, 130, L"D02.jpg", true},   // exactly a third: a tap
        {50, 131, L"D01.jpg", false},  // rightwards: the previous picture
        {200, 119, L"D03.jpg", false}, // leftwards: the next one
    };
    for (const Case& c : cases) {
        // Every case starts from the same three pictures with D02 current and a fresh view,
        // destroyed and pumped at the end of the case.
        list()->RemoveAll(FALSE);
        Fill({L"D01.jpg", L"D02.jpg", L"D03.jpg"}, 1);
        Open();
        Pen(WM_LBUTTONDOWN, c.from, 200);
        Pen(WM_LBUTTONUP, c.to, 200);
        EXPECT_EQ(CurrentName(), c.current) << c.from << " to " << c.to;
        EXPECT_EQ(view->Zoomed(), c.zoomed) << c.from << " to " << c.to;
        view.reset();
        Pump();
    }
}

// Right from D02 skips sub/, wraps, skips up/ and lands on D01; left retraces the same path to
// D02.
TEST_F(ExpandViewTest, SteppingWrapsOverFoldersAndEndsInAListOfFolders)
{
    Fill({L"up/", L"D01.jpg", L"D02.jpg", L"sub/"}, 2);
    Open();
    Key(VK_RIGHT);
    EXPECT_EQ(CurrentName(), L"D01.jpg") << "past the folders, wrapping to the start";
    Key(VK_LEFT);
    EXPECT_EQ(CurrentName(), L"D02.jpg");

    view.reset();
    list()->RemoveAll(FALSE);
    // A list of only folders gives the key no picture to land on; it must return rather than loop,
    // and leave both items in place.
    Fill({L"a/", L"b/"}, 0);
    Open();
    Key(VK_RIGHT);  // must come back
    EXPECT_EQ(list()->GetCount(), 2);
}

// Twenty-one pictures, the first twenty marked and the last current, so marking the current one
// would make twenty-one.
TEST_F(ExpandViewTest, MarksStopAtTwentyWithANotice)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < 21; ++i)
        names.push_back(L"D" + std::to_wstring(100 + i) + L".jpg");
    Fill(names, 20, 20);
    Open();
    // A tap 5 pixels inside the box, at (70, 15), toggles the current picture's mark.
    RECT box{65, 10, 88, 33};  // the portrait mark box
    Pen(WM_LBUTTONDOWN, box.left + 5, box.top + 5);
    EXPECT_FALSE(list()->GetCurrentItem().IsMarked());
    EXPECT_TRUE(view->PopupShown());
    EXPECT_TRUE(CLayoutManager::GetInstance()->IsBusy());
    Pen(WM_LBUTTONDOWN, box.left + 5, box.top + 5);
    EXPECT_FALSE(list()->GetCurrentItem().IsMarked()) << "input waits for the notice";
    // The clock moves 10 ms past the popup's close time, and the pump lets the close happen and
    // clear the busy flag.
    plat::AdvanceClock(kPopupCloseMs + 10);
    Pump();
    EXPECT_FALSE(view->PopupShown());
    EXPECT_FALSE(CLayoutManager::GetInstance()->IsBusy());

    // Right wraps from the last picture to D100, which is marked; unmarking is not limited, so no
    // popup shows and the count drops to 19.
    Key(VK_RIGHT);  // a marked picture
    Pen(WM_LBUTTONDOWN, box.left + 5, box.top + 5);
    EXPECT_FALSE(list()->GetCurrentItem().IsMarked());
    EXPECT_EQ(list()->GetMarkedCount(), 19);
    EXPECT_FALSE(view->PopupShown());
}

// Deleting the middle of three moves to the one after it; deleting the last moves to the one
// before; with two pictures the other one stays current. Each case gets a fresh Docs folder so
// files from an earlier case cannot count.
TEST_F(ExpandViewTest, DeleteRemovesTheFileAndEndsWithOne)
{
    struct Case {
        std::vector<std::wstring> names;
        int current;
        std::wstring next;
    } cases[] = {
        {{L"D01.jpg", L"D02.jpg", L"D03.jpg"}, 1, L"D03.jpg"},
        {{L"D01.jpg", L"D02.jpg", L"D03.jpg"}, 2, L"D02.jpg"},
        {{L"D01.jpg", L"D02.jpg"}, 1, L"D01.jpg"},
    };
    for (const Case& c : cases) {
        list()->RemoveAll(FALSE);
        fs::remove_all(root.path() / "Docs");
        fs::create_directories(root.path() / "Docs");
        Fill(c.names, c.current);
        Open();
        std::string gone = plat::ToUtf8(c.names[static_cast<size_t>(c.current)]);
        // No confirmation is answered here: the command alone deletes the file and ends the view
        // with EXPAND_VIEW_OTHER.
        SendMessageW(*view, WM_COMMAND, CMD_EXPAND_DELETE, 0);
        EXPECT_EQ(view->EndResult(), EXPAND_VIEW_OTHER);
        EXPECT_FALSE(fs::exists(root.path() / "Docs" / gone)) << gone;
        EXPECT_EQ(list()->GetCount(), static_cast<int>(c.names.size()) - 1);
        EXPECT_EQ(CurrentName(), c.next) << gone;
        view.reset();
        Pump();
    }
    // Nothing visible is current: nothing is deleted.
    list()->RemoveAll(FALSE);
    Fill({L"D01.jpg", L"D02.jpg"}, -1);
    Open();
    SendMessageW(*view, WM_COMMAND, CMD_EXPAND_DELETE, 0);
    // An end result of -1 shows the view has not ended.
    EXPECT_EQ(view->EndResult(), -1);
    EXPECT_EQ(list()->GetCount(), 2);
}

// In results mode the thumbnail command ends with EXPAND_VIEW_OTHER and the result command with
// EXPAND_VIEW_BACK; in mode 1 the gallery menu's thumbnail command ends with EXPAND_VIEW_BACK.
// VK_F4 ends with EXPAND_VIEW_EXIT in the default mode.
TEST_F(ExpandViewTest, MenusAndEndCodesByMode)
{
    struct Case {
        int mode;
        UINT menu;
        WORD command;
        INT_PTR end;
    } cases[] = {
        {EXPAND_MODE_RESULTS, IDM_EXPAND_RESULTS, CMD_EXPAND_THUMBNAIL, EXPAND_VIEW_OTHER},
        {EXPAND_MODE_RESULTS, IDM_EXPAND_RESULTS, CMD_EXPAND_RESULT, EXPAND_VIEW_BACK},
        {1, IDM_EXPAND_GALLERY, CMD_EXPAND_THUMBNAIL, EXPAND_VIEW_BACK},
    };
    for (const Case& c : cases) {
        list()->RemoveAll(FALSE);
        Fill({L"D01.jpg"}, 0);
        Open(c.mode);
        EXPECT_EQ(view->MenuBarId(), c.menu);
        SendMessageW(*view, WM_COMMAND, c.command, 0);
        EXPECT_EQ(view->EndResult(), c.end) << c.mode << " " << c.command;
        view.reset();
        Pump();
    }
    Fill({L"D01.jpg"}, 0);
    Open();
    Key(VK_F4);
    EXPECT_EQ(view->EndResult(), EXPAND_VIEW_EXIT);
}

TEST_F(ExpandViewTest, TheVolumeKeysAreLentAndGivenBack)
{
    // A recording window holds F6 and F7 as hot keys 2 and 3. While the view is open neither is
    // registered; after it is destroyed both are back, with the same window and ids.
    HWND holder = dlgtest::CreateRecordingParent();
    ASSERT_TRUE(RegisterHotKey(holder, 2, 0, VK_F6));
    ASSERT_TRUE(RegisterHotKey(holder, 3, 0, VK_F7));
    Fill({L"D01.jpg"}, 0);
    Open();
    EXPECT_FALSE(plat::FindHotKey(0, VK_F6, nullptr, nullptr)) << "free for the view while it runs";
    EXPECT_FALSE(plat::FindHotKey(0, VK_F7, nullptr, nullptr));
    view.reset();
    Pump();
    HWND back = nullptr;
    int id = 0;
    ASSERT_TRUE(plat::FindHotKey(0, VK_F7, &back, &id));
    EXPECT_EQ(back, holder);
    EXPECT_EQ(id, 3);
    EXPECT_TRUE(plat::FindHotKey(0, VK_F6, nullptr, nullptr));
    // The holder's hot keys are removed before its window goes, so later tests find F6 and F7
    // free.
    UnregisterHotKey(holder, 2);
    UnregisterHotKey(holder, 3);
    DestroyWindow(holder);
}

// VK_UP zooms in. The pen then moves 20 pixels left and 10 up with no button-down, which drags the
// window the other way at the same size. The virtual clock never advances, so the next button-up
// comes 0 ms after the first and counts as the second tap.
TEST_F(ExpandViewTest, ADragMovesTheZoomWindowAndADoubleTapLeaves)
{
    Fill({L"D01.jpg"}, 0);
    Open();
    Key(VK_UP);
    RECT before = view->ZoomWindow();
    Pen(WM_MOUSEMOVE, 120, 200);
    Pen(WM_MOUSEMOVE, 100, 190);
    Pen(WM_LBUTTONUP, 100, 190);
    RECT after = view->ZoomWindow();
    EXPECT_GT(after.left, before.left) << "the pen went left: the window goes right";
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    Pen(WM_LBUTTONUP, 100, 190);
    EXPECT_FALSE(view->Zoomed()) << "the second tap within 300 ms";
}

}  // namespace
