/*
 * Tests the drop-down list by sending pen and key messages straight to its button and list windows
 * and reading what reaches a recording parent. The fixture runs on a virtual clock with a
 * temporary device root and a language file holding one text, handed to the layout manager. Make
 * builds a parent the size of the current screen, attaches the drop-down to a child with id 30022,
 * creates its list and adds rows, then clears the record so each test sees only its own traffic.
 * The thumb and caption-room helpers are tested as plain functions.
 */
#include "drop_down_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "dialog_doubles.h"
#include "dialog_messages.h"
#include "layout_manager.h"
#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "plat/utf.h"
#include "plat/windows.h"

namespace {

using dlgtest::MessagesOf;
using dlgtest::Pump;
using dlgtest::Turn;

// Client coordinates packed the way mouse messages carry them.
LPARAM Pen(int x, int y) { return MAKELPARAM(x, y); }

RECT WindowRectIn(HWND window, HWND parent)
{
    RECT r{};
    GetWindowRect(window, &r);
    // The parent's client origin in screen coordinates; subtracting it turns the window's screen
    // rect into the parent's client coordinates.
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    r.left -= origin.x, r.right -= origin.x;
    r.top -= origin.y, r.bottom -= origin.y;
    return r;
}

class DropDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::UseVirtualClock();
        plat::SetDeviceRoot(root.path());
        Turn(DMDO_0);
        module = dlgtest::LoadLanguageFile(root.path(), {{242, L"(none)"}});
        ASSERT_NE(module, nullptr);
        CLayoutManager::GetInstance()->SetResource(module);
        // The effect list is a process-wide static and would otherwise keep the previous test's
        // effects.
        dlgtest::HapticEffects().clear();
    }
    void TearDown() override
    {
        // The drop-down goes first, while its button and list, both children of parent, still
        // exist.
        dropDown.reset();
        if (parent)
            DestroyWindow(parent);
        Pump();
        FreeLibrary(module);
        // Busy is cleared before the shared instance is released, since one test sets it.
        CLayoutManager::GetInstance()->SetBusy(FALSE);
        CLayoutManager::ReleaseInstance();
        // The screen goes back upright because the height cases turn it.
        Turn(DMDO_0);
        plat::UseRealClock();
    }

    // A dialog stand-in with the button at `button` and the list at `list`.
    void Make(const DropDownVariant& variant, const std::vector<std::wstring>& rows, RECT button, RECT list)
    {
        // Read at each call, so after Turn the parent matches the turned screen.
        RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        parent = dlgtest::CreateRecordingParent(screen.right, screen.bottom);
        dropDown = std::make_unique<CDropDownList>(variant);
        ASSERT_TRUE(dropDown->Attach(dlgtest::CreateChild(parent, 30022, button)));
        ASSERT_TRUE(dropDown->CreateList(parent, list.left, list.top, list.right - list.left, list.bottom - list.top));
        for (const std::wstring& row : rows)
            dropDown->AddRow(row);
        // Drops the messages of creation and row filling.
        dlgtest::ParentMessages().clear();
    }
    void Tap(HWND window, int x, int y)
    {
        // Down and up go synchronously with no move between them.
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, Pen(x, y));
        SendMessageW(window, WM_LBUTTONUP, 0, Pen(x, y));
    }
    HWND List() const { return dropDown->ListWindow(); }
    bool ListShown() const { return IsWindowVisible(List()) != FALSE; }
    // The texts the button draws on a face of w x h.
    std::vector<plat::TextCall> FaceTexts(int w, int h) const
    {
        return dlgtest::RecordTexts(w, h, [&](HDC dc) { dropDown->Draw(dc); });
    }

    lumtest::TempDir root;
    HMODULE module = nullptr;
    HWND parent = nullptr;
    std::unique_ptr<CDropDownList> dropDown;
};

TEST_F(DropDownTest, ARowTappedIsChosenAndClosesTheList)
{
    // Button 33 high with the list right below it; before any choice the caption is empty and the
    // placeholder shows.
    Make(kSettingsDropDown, {L"German", L"English"}, {10, 204, 230, 237}, {10, 237, 230, 342});
    EXPECT_EQ(dropDown->Caption(), L"");
    EXPECT_EQ(dropDown->Placeholder(), L"Select");

    Tap(*dropDown, 5, 5);
    EXPECT_TRUE(dropDown->IsOpen());
    EXPECT_TRUE(ListShown());
    EXPECT_TRUE(MessagesOf(WM_DROPDOWN_CLOSED).empty());

    // With settings rows 34 high, y 44 falls in row 1 (34..67).
    Tap(List(), 30, 34 + 10);  // the second row
    EXPECT_FALSE(dropDown->IsOpen());
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(dropDown->GetSelection(), 1);
    EXPECT_EQ(dropDown->Caption(), L"English");
    ASSERT_EQ(MessagesOf(WM_DROPDOWN_CLOSED).size(), 1u);
    // The closing note carries the button's window handle in lParam.
    EXPECT_EQ(MessagesOf(WM_DROPDOWN_CLOSED)[0].lParam, reinterpret_cast<LPARAM>(dropDown->m_hWnd));
}

TEST_F(DropDownTest, KeysMoveWithinTheRowsAndTheActionKeyChooses)
{
    Make(kSettingsDropDown, {L"Russian", L"Ukrainian", L"English"}, {10, 204, 230, 237}, {10, 237, 230, 342});
    dropDown->SetSelection(0);
    Tap(*dropDown, 5, 5);
    // Moves past either end are swallowed: the selection stays in range and the list stays open.
    SendMessageW(List(), WM_KEYDOWN, VK_UP, 0);  // the first row: swallowed
    EXPECT_EQ(dropDown->GetSelection(), 0);
    SendMessageW(List(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(List(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(List(), WM_KEYDOWN, VK_DOWN, 0);  // the last row: swallowed
    EXPECT_EQ(dropDown->GetSelection(), 2);
    EXPECT_TRUE(ListShown());
    SendMessageW(List(), WM_KEYDOWN, kDropDownActionKey, 0);
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(dropDown->Caption(), L"English");
}

TEST_F(DropDownTest, TheEndKeyReachesTheDialogWhileTheListIsOpen)
{
    Make(kSettingsDropDown, {L"German", L"English"}, {10, 204, 230, 237}, {10, 237, 230, 342});
    Tap(*dropDown, 5, 5);
    // The key is passed on to the parent exactly once, with its code unchanged.
    SendMessageW(List(), WM_KEYDOWN, VK_F4, 0);
    auto keys = MessagesOf(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(VK_F4));
}

// The gallery list takes the button's width, 238 - 123 = 115, not the 112 of the rectangle given,
// and shows at most three rows 41 high: 3 x 41 = 123 for three or five rows, 2 x 41 = 82 for two.
TEST_F(DropDownTest, OpenListHeights)
{
    struct Case {
        const char* what;
        const DropDownVariant* variant;
        DWORD turn;
        int rows;
        RECT expected;  // in the dialog
    } cases[] = {
        {"settings, landscape, five rows", &kSettingsDropDown, DMDO_270, 5, {207, 43, 207 + 189, 43 + 175}},
        {"gallery kind list, three rows", &kGalleryDropDown, DMDO_0, 3, {123, 53, 123 + 115, 53 + 123}},
        {"gallery folder list, two rows", &kGalleryDropDown, DMDO_0, 2, {123, 53, 123 + 115, 53 + 82}},
        {"gallery folder list, five rows", &kGalleryDropDown, DMDO_0, 5, {123, 53, 123 + 115, 53 + 123}},
    };
    for (const Case& c : cases) {
        Turn(c.turn);
        std::vector<std::wstring> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back(L"row " + std::to_wstring(i));
        Make(*c.variant, rows, {123, 9, 238, 50}, {123, 53, 235, 176});
        // Set in every case; the portrait gallery cases still open at the given rectangle's left
        // and top.
        dropDown->SetLandscapePlacement(true);
        Tap(*dropDown, 5, 5);
        RECT r = WindowRectIn(List(), parent);
        EXPECT_TRUE(ListShown()) << c.what;
        EXPECT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_EQ(r.right, c.expected.right) << c.what;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
        // Each case removes its own drop-down and parent and nulls parent, so TearDown does not
        // destroy it twice.
        dropDown.reset();
        DestroyWindow(parent);
        parent = nullptr;
    }
}

TEST_F(DropDownTest, GalleryListChoosesOnlyTheRowThePenWentDownOn)
{
    Make(kGalleryDropDown, {L"All", L"Cards", L"Documents"}, {123, 9, 238, 50}, {123, 53, 235, 176});
    dropDown->SetSelection(0);
    Tap(*dropDown, 5, 5);
    ASSERT_TRUE(ListShown());
    // Opening tells the parent through a command carrying the button's id.
    auto opened = MessagesOf(WM_COMMAND);
    ASSERT_EQ(opened.size(), 1u) << "the gallery closes its other list";
    EXPECT_EQ(LOWORD(opened[0].wParam), 30022);

    // With gallery rows 41 high, down at y 46 is row 1 and up at y 87 is row 2; the mismatch
    // chooses nothing and the list stays open.
    SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, Pen(20, 41 + 5));  // row 1
    SendMessageW(List(), WM_LBUTTONUP, 0, Pen(20, 82 + 5));             // row 2
    EXPECT_TRUE(ListShown());
    EXPECT_EQ(dropDown->Caption(), L"All");
    EXPECT_TRUE(MessagesOf(WM_DROPDOWN_CLOSED).empty());

    Tap(List(), 20, 82 + 5);
    EXPECT_FALSE(ListShown());
    EXPECT_EQ(dropDown->Caption(), L"Documents");
    EXPECT_EQ(dropDown->GetSelection(), 2);
    // The list's pen-up note reaches the parent.
    EXPECT_FALSE(MessagesOf(WM_POPUP_PEN_UP).empty()) << "every input resets the inactivity count";
}

TEST_F(DropDownTest, GalleryListClosesWhenThePenLeavesTheButton)
{
    Make(kGalleryDropDown, {L"All", L"Cards", L"Documents"}, {123, 9, 238, 50}, {123, 53, 235, 176});
    dropDown->SetSelection(1);
    Tap(*dropDown, 5, 5);
    SendMessageW(List(), WM_KEYDOWN, VK_DOWN, 0);
    // y 20 lies inside the 41-high button; y 80 below it closes the list without choosing, so the
    // row moved to by the key is dropped and the caption keeps row 1.
    SendMessageW(*dropDown, WM_MOUSEMOVE, MK_LBUTTON, Pen(50, 20));  // still on it
    EXPECT_TRUE(ListShown());
    SendMessageW(*dropDown, WM_MOUSEMOVE, MK_LBUTTON, Pen(50, 80));
    EXPECT_FALSE(ListShown());
    EXPECT_FALSE(dropDown->IsOpen());
    EXPECT_EQ(dropDown->Caption(), L"Cards");
}

TEST_F(DropDownTest, GalleryPensAreRefusedWhileBusy)
{
    Make(kGalleryDropDown, {L"All"}, {123, 9, 238, 50}, {123, 53, 235, 176});
    // TearDown clears the busy flag again.
    CLayoutManager::GetInstance()->SetBusy(TRUE);
    Tap(*dropDown, 5, 5);
    EXPECT_FALSE(dropDown->IsOpen());
    EXPECT_FALSE(ListShown());
}

TEST_F(DropDownTest, EmptyCaptions)
{
    // With no rows the placeholder is text 242 of the language file, and the face draws only it.
    Make(kGalleryDropDown, {}, {123, 9, 238, 50}, {123, 53, 235, 176});
    EXPECT_EQ(dropDown->Placeholder(), L"(none)");
    std::vector<std::wstring> texts;
    for (const plat::TextCall& call : FaceTexts(115, 41))
        texts.push_back(call.text);
    EXPECT_EQ(texts, std::vector<std::wstring>{L"(none)"});
}

// A long caption is cut short with its dots inside the button, clear of the
// face's arrow, on every face size of both variants.
TEST_F(DropDownTest, ALongCaptionStaysInsideTheButtonAndClearOfItsArrow)
{
    struct Case {
        const DropDownVariant* variant;
        int w, h;
    } cases[] = {{&kGalleryDropDown, 115, 41}, {&kGalleryDropDown, 147, 41},
                 {&kSettingsDropDown, 220, 33}, {&kSettingsDropDown, 189, 33}};
    for (const Case& c : cases) {
        Make(*c.variant, {L"Business cards and documents of the whole year"}, {0, 0, c.w, c.h}, {0, 53, c.w, 176});
        dropDown->SetSelection(0);
        // The caption's room is taken from the variant and face size; the single drawn text must
        // lie within it and within the face height.
        const RECT room = DropDownCaptionRect(*c.variant, RECT{0, 0, c.w, c.h});
        const auto calls = FaceTexts(c.w, c.h);
        ASSERT_EQ(calls.size(), 1u) << c.w;
        const RECT& box = calls[0].box;
        EXPECT_TRUE(box.left >= room.left && box.right <= room.right && box.top >= 0 && box.bottom <= c.h)
            << c.w << ": " << box.left << ".." << box.right << " in " << room.left << ".." << room.right;
        // The room must end left of the arrow, taken as w - 14 - 5.
        EXPECT_LT(room.right, c.w - 14 - 5) << "the arrow's left end";
        EXPECT_NE(calls[0].text.find(L"..."), std::wstring::npos) << plat::ToUtf8(calls[0].text);
        dropDown.reset();
        DestroyWindow(parent);
        parent = nullptr;
    }
}

// Without at-top the top row is index - 2, never below 0: six rows, index 4 gives 2. At top it is
// the index, capped so three rows still show: index 4 of six gives 6 - 3 = 3, and two rows give 0.
TEST_F(DropDownTest, GallerySelectionSettersPlaceTheTopRow)
{
    struct Case {
        int rows, index;
        bool atTop;
        int top;
    } cases[] = {
        {6, 4, false, 2}, {6, 1, false, 0}, {3, 2, false, 0},  // selection - 2 from four rows on
        {6, 1, true, 1},  {6, 4, true, 3},  {2, 1, true, 0},   // three rows shown from the index
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back(L"folder " + std::to_wstring(i));
        Make(kGalleryDropDown, rows, {123, 9, 238, 50}, {123, 53, 235, 176});
        if (c.atTop)
            dropDown->SetSelectionAtTop(c.index);
        else
            dropDown->SetSelection(c.index);
        EXPECT_EQ(dropDown->List().Top(), c.top) << c.rows << " rows, index " << c.index << (c.atTop ? " at top" : "");
        EXPECT_EQ(dropDown->GetSelection(), c.index);
        dropDown.reset();
        DestroyWindow(parent);
        parent = nullptr;
    }
}

// A row goes by its index; an index outside the rows changes nothing.
TEST_F(DropDownTest, DeleteRowTakesOutOnlyThatRow)
{
    // Rows 3 and -1 lie outside the three rows and leave them all.
    struct Case {
        int row;
        std::vector<std::wstring> left;
    } cases[] = {{1, {L"a", L"c"}}, {0, {L"b", L"c"}}, {2, {L"a", L"b"}}, {3, {L"a", L"b", L"c"}},
                 {-1, {L"a", L"b", L"c"}}};
    for (const Case& c : cases) {
        Make(kGalleryDropDown, {L"a", L"b", L"c"}, {123, 9, 238, 50}, {123, 53, 235, 176});
        dropDown->DeleteRow(c.row);
        std::vector<std::wstring> left;
        for (int i = 0; i < dropDown->GetRowCount(); ++i)
            left.push_back(dropDown->GetRowText(i));
        EXPECT_EQ(left, c.left) << "row " << c.row;
        dropDown.reset();
        DestroyWindow(parent);
        parent = nullptr;
    }
}

// Expected: the unit is the track divided by rows - 2, at least 1 and rounded up; the thumb runs
// from top x unit to one unit further, starts no higher than 1, past the track's end covers one
// pixel, and is not shown when every row fits.
TEST(DropDownThumb, UnitAndPlace)
{
    struct Case {
        int track, rows, perPage, top;
        bool shown;
        int y0, y1;
    } cases[] = {
        {120, 8, 3, 2, true, 40, 60},   // unit 120 / 6
        {120, 8, 3, 0, true, 1, 21},    // never above 1
        {120, 8, 3, 6, true, 120, 121}, // past the track: to its end + 1
        {100, 5, 3, 1, true, 34, 68},   // ceil(100 / 3)
        {120, 3, 3, 0, false, 0, 0},    // all rows shown: no thumb
        {120, 2, 1, 1, true, 120, 121}, // two rows: the unit divides by 1, not 0
    };
    for (const Case& c : cases) {
        int y0 = 0, y1 = 0;
        EXPECT_EQ(DropDownThumb(c.track, c.rows, c.perPage, c.top, &y0, &y1), c.shown) << c.rows << " rows";
        if (!c.shown)
            continue;
        EXPECT_EQ(y0, c.y0) << c.rows << " rows, top " << c.top;
        EXPECT_EQ(y1, c.y1) << c.rows << " rows, top " << c.top;
    }
}

}  // namespace
