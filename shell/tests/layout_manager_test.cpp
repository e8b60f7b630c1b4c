/*
 * Tests CLayoutManager's placement tables by control id: positions, sizes, rectangles, point pairs
 * and point lists, along with id remapping, control indexes and string loading. The fixture
 * replaces the screen metrics with TestMetrics, so Use can switch between a tall, a wide and a
 * square screen. Each getter returns its out-argument when it knows the id. For an id it does not
 * know, it returns null and leaves the argument untouched.
 */
#include <fstream>

#include "layout_manager.h"
#include "services_fixture.h"

namespace {

// Read by TestMetrics; Use changes them. They start as the tall shape.
int g_width = 240;
int g_height = 400;

// Any other metric reads as 0.
int TestMetrics(int index)
{
    return index == SM_CXSCREEN ? g_width : index == SM_CYSCREEN ? g_height : 0;
}

struct Shape {
    const char* name;
    int width, height;
    bool landscape;
};
// The square shape counts as portrait: the layout turns landscape only when the screen is wider
// than tall.
constexpr Shape kShapes[] = {{"240x400", 240, 400, false}, {"400x240", 400, 240, true}, {"240x240", 240, 240, false}};

class Layout : public ServicesFixture {
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        layout = CLayoutManager::GetInstance();
        // Installed before Use, so that every later lookup reads the test's sizes rather than the
        // display's.
        layout->SetMetricsReader(&TestMetrics);
        Use(kShapes[0]);
    }
    void TearDown() override
    {
        CLayoutManager::ReleaseInstance();
        ServicesFixture::TearDown();
    }
    static void Use(const Shape& shape)
    {
        g_width = shape.width;
        g_height = shape.height;
    }

    CLayoutManager* layout = nullptr;
};

// The picture view's arrows lie on the screen, clear of the picture's name.
TEST_F(Layout, PictureViewArrowsKeepClearOfTheName)
{
    for (const Shape& shape : kShapes) {
        Use(shape);
        auto place = [&](UINT id) {
            POINT at{};
            SIZE size{};
            layout->GetPosition(id, &at);
            layout->GetSize(id, &size);
            return RECT{at.x, at.y, at.x + size.cx, at.y + size.cy};
        };
        for (UINT arrow : {30083u, 30084u}) {
            const RECT a = place(arrow);
            EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= shape.width && a.bottom <= shape.height)
                << shape.name << " " << arrow;
            for (UINT name : {30027u, 30082u}) {
                const RECT n = place(name);
                // Two rectangles meet only when they overlap on both axes. Since right and bottom
                // are exclusive, edges that merely touch do not count.
                const bool meet = a.left < n.right && n.left < a.right && a.top < n.bottom && n.top < a.bottom;
                EXPECT_FALSE(meet) << shape.name << " arrow " << arrow << " over name " << name;
            }
        }
    }
}

// Each RECT here holds x, y, width and height. Some ids, such as 1010, 1252 and 30082, give the
// same values in both shapes.
TEST_F(Layout, PlacementsFollowTheScreenShape)
{
    struct Case {
        UINT id;
        RECT portrait;  // x, y, width, height
        RECT landscape;
    } cases[] = {
        {30015, {109, 301, 61, 36}, {275, 148, 61, 36}},
        {30007, {10, 60, 230, 20}, {6, 56, 263, 22}},
        {30010, {0, 143, 240, 1}, {0, 90, 400, 1}},
        {30011, {10, 161, 240, 20}, {6, 102, 190, 20}},  // past the portrait edge, as given
        {30021, {234, 53, 7, 295}, {394, 47, 7, 141}},
        {30027, {96, 17, 138, 13}, {175, 17, 196, 13}},
        {30062, {10, 100, 219, 151}, {90, 19, 219, 151}},
        {1010, {90, 35, 220, 121}, {90, 35, 220, 121}},  // past the portrait edge, as given
        {30082, {88, 17, 196, 13}, {88, 17, 196, 13}},   // past the portrait edge, as given
        {30083, {227, 188, 11, 11}, {387, 106, 11, 11}},
        {1252, {15, 301, 50, 21}, {15, 301, 50, 21}},
    };
    for (const Shape& shape : kShapes) {
        Use(shape);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << shape.name << " id " << c.id);
            // The square screen reads the portrait column.
            const RECT& want = shape.landscape ? c.landscape : c.portrait;
            POINT at{-1, -1};
            SIZE size{-1, -1};
            ASSERT_EQ(layout->GetPosition(c.id, &at), &at);
            ASSERT_EQ(layout->GetSize(c.id, &size), &size);
            EXPECT_EQ(at.x, want.left);
            EXPECT_EQ(at.y, want.top);
            EXPECT_EQ(size.cx, want.right);
            EXPECT_EQ(size.cy, want.bottom);
        }
    }
}

// Our own placements stay on the screen in both shapes, and the rectangles
// are made from them.
TEST_F(Layout, OwnPlacementsFitTheScreen)
{
    for (const Shape& shape : {kShapes[0], kShapes[1]}) {
        Use(shape);
        SCOPED_TRACE(shape.name);
        for (UINT id : {1362u, 30006u, 30023u, 30028u, 30072u}) {
            SCOPED_TRACE(id);
            POINT at{};
            SIZE size{};
            ASSERT_TRUE(layout->GetPosition(id, &at));
            ASSERT_TRUE(layout->GetSize(id, &size));
            EXPECT_GE(at.x, 0);
            EXPECT_GE(at.y, 0);
            EXPECT_GT(size.cx, 0);
            EXPECT_GT(size.cy, 0);
            EXPECT_LE(at.x + size.cx, shape.width);
            EXPECT_LE(at.y + size.cy, shape.height);
        }
        for (UINT id : {30006u, 30023u, 10200u, 1362u, 1405u}) {
            SCOPED_TRACE(id);
            RECT rect{};
            // Only 30006 goes through GetRect; the other ids go through GetRectList. When an id
            // also has a position and a size, the rectangle's left is the x of the position and
            // its bottom is y plus the height.
            RECT* got = id == 30006 ? layout->GetRect(id, &rect) : layout->GetRectList(id, &rect);
            ASSERT_EQ(got, &rect);
            EXPECT_GE(rect.left, 0);
            EXPECT_GE(rect.top, 0);
            EXPECT_LT(rect.left, rect.right);
            EXPECT_LT(rect.top, rect.bottom);
            EXPECT_LE(rect.right, shape.width);
            EXPECT_LE(rect.bottom, shape.height);
            POINT at{};
            SIZE size{};
            if (layout->GetPosition(id, &at) && layout->GetSize(id, &size)) {
                EXPECT_EQ(rect.left, at.x);
                EXPECT_EQ(rect.bottom, at.y + size.cy);
            }
        }
        // The drop-down area covers both drop-down buttons.
        RECT area{};
        layout->GetRect(30023, &area);
        for (UINT button : {30022u, 30024u}) {
            POINT at{};
            SIZE size{};
            layout->GetPosition(button, &at);
            layout->GetSize(button, &size);
            EXPECT_LE(area.left, at.x);
            EXPECT_GE(area.right, at.x + size.cx);
            EXPECT_GE(area.bottom, at.y + size.cy);
        }
    }
}

// GetPoint1 through GetPoint5 each read their own table, labeled here as origin, size, list
// origin, list size and grid. For 30020 the grid is 2 by 3 on a tall screen and 4 by 1 on a wide
// one.
TEST_F(Layout, PointPairsFollowTheScreenShape)
{
    using Getter = POINT* (CLayoutManager::*)(UINT, POINT*) const;
    struct Case {
        const char* what;
        Getter get;
        UINT id;
        POINT portrait, landscape;
    } cases[] = {
        {"origin", &CLayoutManager::GetPoint1, 30001, {0, 26}, {0, 26}},
        {"origin", &CLayoutManager::GetPoint1, 30025, {0, 26}, {0, 26}},
        {"size", &CLayoutManager::GetPoint2, 30001, {240, 348}, {400, 237}},
        {"size", &CLayoutManager::GetPoint2, 30018, {240, 348}, {400, 188}},
        {"size", &CLayoutManager::GetPoint2, 30025, {240, 348}, {400, 188}},
        {"list origin", &CLayoutManager::GetPoint3, 30012, {10, 237}, {207, 143}},
        {"list origin", &CLayoutManager::GetPoint3, 30024, {123, 53}, {243, 47}},
        {"list size", &CLayoutManager::GetPoint4, 30012, {220, 105}, {189, 68}},
        {"list size", &CLayoutManager::GetPoint4, 30022, {112, 123}, {144, 123}},
        {"grid", &CLayoutManager::GetPoint5, 30020, {2, 3}, {4, 1}},
    };
    for (const Shape& shape : kShapes) {
        Use(shape);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << shape.name << " " << c.what << " " << c.id);
            POINT got{-1, -1};
            // Called through a member pointer, so one loop covers all five getters.
            ASSERT_EQ((layout->*c.get)(c.id, &got), &got);
            const POINT& want = shape.landscape ? c.landscape : c.portrait;
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
        }
    }
}

TEST_F(Layout, UnknownIdsLeaveTheRecordAlone)
{
    for (const Shape& shape : kShapes) {
        Use(shape);
        SCOPED_TRACE(shape.name);
        // Each id is known to some getter, just not to this one.
        POINT point{7, 8};
        SIZE size{7, 8};
        RECT rect{1, 2, 3, 4};
        std::vector<POINT> list{{5, 6}};
        EXPECT_EQ(layout->GetPosition(30025, &point), nullptr);
        EXPECT_EQ(layout->GetSize(1405, &size), nullptr);
        EXPECT_EQ(layout->GetRect(30007, &rect), nullptr);
        EXPECT_EQ(layout->GetRectList(30006, &rect), nullptr);
        EXPECT_EQ(layout->GetPoint1(30012, &point), nullptr);
        EXPECT_EQ(layout->GetPoint2(30020, &point), nullptr);
        EXPECT_EQ(layout->GetPoint3(30001, &point), nullptr);
        EXPECT_EQ(layout->GetPoint4(30018, &point), nullptr);
        EXPECT_EQ(layout->GetPoint5(30085, &point), nullptr);
        EXPECT_EQ(layout->GetPointList(30001, &list), nullptr);
        // Id 0 is known to no getter.
        EXPECT_EQ(layout->GetPosition(0, &point), nullptr);
        EXPECT_EQ(point.x, 7);
        EXPECT_EQ(point.y, 8);
        EXPECT_EQ(size.cx, 7);
        EXPECT_EQ(rect.left, 1);
        EXPECT_EQ(rect.bottom, 4);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].x, 5);
    }
}

// A point list replaces the caller's entries instead of adding to them: two entries go in, and six
// come out on the tall screen or four on the wide one. The 30085 list is seven points 19 apart at
// y 32 from x 247, so x runs 247, 266, up to 247 + 19 × 6 = 361.
TEST_F(Layout, PointListsReplaceTheCallersList)
{
    std::vector<POINT> list{{99, 99}, {98, 98}};
    ASSERT_EQ(layout->GetPointList(30020, &list), &list);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[1].x, 123);
    EXPECT_EQ(list[5].y, 203);

    Use(kShapes[1]);
    layout->GetPointList(30020, &list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].x, 296);
    EXPECT_EQ(list[3].y, 25);

    std::vector<POINT> dots;
    for (const Shape& shape : kShapes) {
        Use(shape);
        ASSERT_TRUE(layout->GetPointList(30085, &dots));
        ASSERT_EQ(dots.size(), 7u);
        // The same seven points in both shapes.
        for (size_t i = 0; i < dots.size(); ++i) {
            EXPECT_EQ(dots[i].x, 247 + 19 * static_cast<LONG>(i)) << i;
            EXPECT_EQ(dots[i].y, 32) << i;
        }
    }
}

// Ids are swapped for their landscape counterparts only on the wide shape. Ids with no
// counterpart, 0, and targets such as 30036 map to themselves.
TEST_F(Layout, RemapOnlyWhenWiderThanTall)
{
    struct Case {
        UINT id, landscape;
    } cases[] = {
        {1368, 30036}, {1370, 30034}, {1371, 30035}, {1372, 30038}, {1373, 30039}, {1374, 30037},
        {1381, 1388},  {1385, 1390},  {1391, 1392},  {1395, 1394},  {30005, 30029}, {30073, 30074},
        {1364, 1364},  {1367, 1367},  {1398, 1398},  {1400, 1400},  {1401, 1401},   {10200, 10200},
        {30002, 30002}, {30003, 30003}, {30004, 30004}, {30036, 30036}, {0, 0},
    };
    for (const Shape& shape : kShapes) {
        Use(shape);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << shape.name << " id " << c.id);
            EXPECT_EQ(layout->RemapControlId(c.id), shape.landscape ? c.landscape : c.id);
        }
    }
}

// Paired ids share an index: 30008 and 30015 both give 202, and 30009 and 30016 both give 203. Ids
// with no entry give 0.
TEST_F(Layout, ControlIndexes)
{
    struct Case {
        UINT id;
        int index;
    } cases[] = {
        {30006, 200}, {30007, 201}, {30008, 202}, {30015, 202}, {30009, 203}, {30016, 203},
        {30011, 204}, {30014, 208}, {30010, 0},   {30012, 0},   {30013, 0},   {30005, 0}, {30017, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLayoutManager::GetControlIndex(c.id), c.index) << c.id;
}

// The display's real orientation reaches the layout when nothing replaces
// the screen metrics.
TEST_F(Layout, FollowsTheTurnedDisplay)
{
    // Null brings back the real screen metrics.
    layout->SetMetricsReader(nullptr);
    POINT at{};
    layout->GetPosition(30015, &at);
    EXPECT_EQ(at.x, 109);
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = DMDO_90;
    ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr), DISP_CHANGE_SUCCESSFUL);
    bool wide = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
    layout->GetPosition(30015, &at);
    mode.dmDisplayOrientation = DMDO_0;
    // The display is turned back before any expectation is checked, so a failure cannot leave it
    // rotated for later tests.
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
    // On the turned display, 30015 takes its landscape x of 275 from the placement table.
    EXPECT_EQ(at.x, wide ? 275 : 109);
    EXPECT_TRUE(wide);
}

class LayoutStrings : public Layout {
protected:
    // Writes the text as the library file in \Windows and hands the module to the layout. In the
    // text, each line is an id, a tab and its string.
    HMODULE LoadLibrary(const std::string& text)
    {
        auto host = root.path() / "Windows" / "LumOCR.exe.0409.mui";
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << text;
        HMODULE module = LoadLibraryW(L"\\Windows\\LumOCR.exe.0409.mui");
        layout->SetResource(module);
        return module;
    }
};

TEST_F(LayoutStrings, OneSharedBufferCutAt99Characters)
{
    std::string longText(150, 'a');
    // Marks the last character kept and the first one dropped.
    longText[98] = 'b';
    longText[99] = 'c';
    HMODULE module = LoadLibrary("200\tTitle\n201\tAuto focus\n300\t" + longText + "\n301\t\\u00e9t\\u00e9\n");
    ASSERT_NE(module, nullptr);

    LPCWSTR first = layout->GetString(200);
    EXPECT_STREQ(first, L"Title");
    LPCWSTR second = layout->GetString(201);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, L"Auto focus");

    LPCWSTR cut = layout->GetString(300);
    EXPECT_EQ(std::wcslen(cut), 99u);
    EXPECT_EQ(cut[98], L'b');
    EXPECT_STREQ(layout->GetString(301), L"\u00e9t\u00e9");

    EXPECT_STREQ(layout->GetString(202), L"");
    FreeLibrary(module);
}

}  // namespace

// Some views call it for a few keys: unlike the pumps, it leaves the input
// where it is and changes nothing of the layout.
TEST_F(Layout, DoNothingLeavesTheInputAndTheLayoutAsTheyWere)
{
    HWND window = CreatePlainWindow();
    ASSERT_NE(window, nullptr);
    // Busy is set first, so the test can see that DoNothing does not clear it.
    layout->SetBusy(TRUE);
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    layout->DoNothing();
    EXPECT_TRUE(layout->IsBusy());
    MSG msg;
    // The key message is still queued, so DoNothing neither dispatched nor removed it.
    ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    layout->SetBusy(FALSE);
    DestroyWindow(window);
}
