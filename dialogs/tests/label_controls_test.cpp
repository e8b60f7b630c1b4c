/*
 * Tests for the page indicator, the skinned scroll bar and the image label. Each test builds a
 * control as a child of a recording parent window and drives it through its setters or through
 * mouse and key messages sent to it. It then checks one of four things: the title the control
 * builds, the pixels it paints into a memory bitmap, the text calls recorded while it paints, or
 * the messages and haptic effects that the parent and the doubles receive. The fixture sets a
 * virtual clock, a temporary device root, the default turn and a small language module, then hands
 * the module to the layout manager singleton; TearDown undoes these. SkinScrollBarTest adds a bar
 * placed by the layout manager and a grid double that records what the bar forwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog_doubles.h"
#include "dialog_messages.h"
#include "ImageDecoder.h"
#include "image_label.h"
#include "layout_manager.h"
#include "lumtest/tempdir.h"
#include "page_indicator.h"
#include "plat/device.h"
#include "plat/screen.h"
#include "plat/windows.h"
#include "skin_scroll_bar.h"

namespace fs = std::filesystem;

namespace {

// A result store's slots from tables of picture names (null: none) and states.
ResultSlots SlotsOf(const WCHAR* const (&names)[20], const int (&states)[20])
{
    ResultSlots slots;
    // Reads names[k] and states[k] for every index of the store, so both 20-entry tables must
    // cover slots.size().
    for (std::size_t k = 0; k < slots.size(); ++k) {
        // A null entry becomes an empty name, so a partly filled table such as {L"B1.jpg",
        // nullptr} leaves every later slot unnamed as well.
        slots[k].pictureName = names[k] ? names[k] : L"";
        slots[k].resultState = states[k];
    }
    return slots;
}

using dlgtest::Pump;
using dlgtest::Turn;

// What a control paints, read back pixel by pixel.
struct Painted {
    int width, height;
    std::vector<COLORREF> pixels;
    std::vector<plat::TextCall> texts;
    // Pixels are stored row by row, so (x, y) is index y * width + x; in a 240-wide image, (3, 2)
    // is index 483.
    COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Draws the control into a memory bitmap of the given size that is filled with `under` first, so
// any pixel the control leaves alone reads back as that colour.
template <class Control>
Painted Paint(const Control& control, int width, int height, COLORREF under = RGB(255, 255, 255))
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(under);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // Recording is switched on before Draw, so the box of every text call the control makes is
    // captured for the placement checks.
    plat::RecordTextCalls(dc, true);
    control.Draw(dc);
    // The pixel vector starts empty here and the loop below fills it row by row, matching at().
    Painted p{width, height, {}, plat::RecordedTextCalls(dc)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(GetPixel(dc, x, y));
    // The old object is selected back before the bitmap is deleted, because GDI does not delete a
    // bitmap that is still selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return p;
}

class LabelControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The virtual clock comes first, so any timer a control starts runs on test time.
        plat::UseVirtualClock();
        // The device root is set before the language file is loaded, because the file is written
        // under this root.
        plat::SetDeviceRoot(root.path());
        Turn(DMDO_0);
        module = dlgtest::LoadLanguageFile(
            root.path(), {{3, L"Reading"}, {4, L"Cancel"}, {5, L"Preparing"}, {15, L"Close"}});
        // A fatal failure here skips the test body, so no test runs without the module.
        ASSERT_NE(module, nullptr);
        // Hands the module to the layout manager before any control is created.
        CLayoutManager::GetInstance()->SetResource(module);
        parent = dlgtest::CreateRecordingParent();
        // Drops the messages the parent got while it was being created, so tests see only what the
        // controls send.
        dlgtest::ParentMessages().clear();
        dlgtest::HapticEffects().clear();
    }
    void TearDown() override
    {
        // Checked because IndicatorLook destroys and recreates the parent, and the handle may
        // already be gone.
        if (IsWindow(parent))
            DestroyWindow(parent);
        FreeLibrary(module);
        // Releasing the singleton means the next test starts with a fresh layout manager.
        CLayoutManager::ReleaseInstance();
        Turn(DMDO_0);
        plat::UseRealClock();
    }

    // Places the indicator at (10, 100) with its fixed size and passes Set a count of 20, which is
    // the second number in the "(3/20)" title case.
    std::unique_ptr<CPageIndicator> MakeIndicator(int mode)
    {
        auto indicator = std::make_unique<CPageIndicator>();
        RECT r{10, 100, 10 + CPageIndicator::kWidth, 100 + CPageIndicator::kHeight};
        indicator->Create(parent, &r, nullptr, WS_CHILD | WS_VISIBLE);
        indicator->Set(module, mode, 20, 0, parent);
        return indicator;
    }

    lumtest::TempDir root;
    HMODULE module = nullptr;
    HWND parent = nullptr;
};

TEST_F(LabelControlsTest, IndicatorTitleFollowsModeProgressAndCounts)
{
    // Three of the first four names are set, so mode 0 counts 3 taken slots out of the 20 given to
    // Set and shows "(3/20)".
    const WCHAR* names[20] = {L"B1.jpg", nullptr, L"B3.jpg", L"B4.jpg"};
    int states[20] = {};
    struct Case {
        int mode, percent, index, count;
        std::wstring title;
    } cases[] = {
        {1, 0, 2, 5, L"Preparing"},      // nothing done yet: the preparing text alone
        {1, 40, 2, 5, L"Reading (2/5)"},
        {1, 40, 1, 1, L"Reading"},       // one picture: no index and count
        {0, 0, 0, 0, L"(3/20)"},         // taken slots out of the second count
    };
    // Each case gets a fresh indicator, so no title or progress carries over from the previous
    // case.
    for (const Case& c : cases) {
        auto indicator = MakeIndicator(c.mode);
        const ResultSlots slots = SlotsOf(names, states);
        indicator->SetSlots(&slots);
        // The item fields are written directly and are in place before SetProgress; a count of 1
        // drops the "(i/n)" part of the title.
        indicator->m_nItemIndex = c.index;
        indicator->m_nItemCount = c.count;
        indicator->SetProgress(c.percent);
        EXPECT_EQ(indicator->Title(), c.title) << c.mode << " " << c.percent;
    }
}

// With the program's own texts in English and German, the indicator's title
// and its button's label lie whole inside their places.
TEST_F(LabelControlsTest, IndicatorTextsLieInsideTheirPlaces)
{
    const WCHAR* names[20] = {L"D1.jpg", L"D2.jpg", L"D3.jpg"};
    int states[20] = {1, 0, 1};
    for (const char* language : {"0409", "0407"}) {
        lumtest::TempDir other;
        // Each language gets its own device root, because LoadLanguageFile writes under the path
        // it is given; the fixture's root is restored at the end of the pass.
        plat::SetDeviceRoot(other.path());
        HMODULE texts = dlgtest::LoadLanguageFile(other.path(), dlgtest::ProgramTexts(language));
        ASSERT_NE(texts, nullptr) << language;
        for (int mode : {CPageIndicator::MODE_POSITION, CPageIndicator::MODE_PROGRESS}) {
            auto indicator = MakeIndicator(mode);
            // Set is called again with the program's real texts and a count of 3, replacing the
            // small module used by MakeIndicator.
            indicator->Set(texts, mode, 3, 0, parent);
            const ResultSlots slots = SlotsOf(names, states);
            indicator->SetSlots(&slots);
            indicator->m_nItemIndex = 2;
            indicator->m_nItemCount = 3;
            // Full progress in progress mode and none in position mode, so each mode draws its own
            // texts.
            indicator->SetProgress(mode == CPageIndicator::MODE_PROGRESS ? 100 : 0);
            const Painted p = Paint(*indicator, CPageIndicator::kWidth, CPageIndicator::kHeight);
            // The title band, the percentage's white box, the button.
            std::vector<plat::TextCall> title, percent, label;
            // Sorts each text call by the top of its box: at or below the button's top it is the
            // label, at or below y 37 it is the percentage, and otherwise it is the title.
            for (const plat::TextCall& call : p.texts)
                (call.box.top >= CPageIndicator::kCancelRect.top ? label : call.box.top >= 37 ? percent : title)
                    .push_back(call);
            // Each TextsOutside call yields text that is empty when every call lies inside its
            // rectangle, so the sum is empty only when all three groups fit, and one failure
            // message lists every stray text.
            EXPECT_EQ(dlgtest::TextsOutside(title, RECT{0, 0, CPageIndicator::kWidth, 37}) +
                          dlgtest::TextsOutside(percent, RECT{80, 55, 140, 75}) +
                          dlgtest::TextsOutside(label, CPageIndicator::kCancelRect),
                      "")
                << language << " mode " << mode;
            // An empty label list would pass the placement check by default, so the button's text
            // must have been drawn at all.
            EXPECT_FALSE(label.empty());
        }
        FreeLibrary(texts);
        plat::SetDeviceRoot(root.path());
    }
}

TEST_F(LabelControlsTest, ProgressBarFillsItsColumns)
{
    auto indicator = MakeIndicator(CPageIndicator::MODE_PROGRESS);
    indicator->SetProgress(100);
    // The fill colour is sampled from a full bar at (26, 83) rather than written into the test.
    COLORREF fill = Paint(*indicator, CPageIndicator::kWidth, CPageIndicator::kHeight).at(26, 83);
    struct Case {
        int percent, columns;
    } cases[] = {{0, 0}, {1, 0}, {50, 83}, {100, 168}};
    for (const Case& c : cases) {
        indicator->SetProgress(c.percent);
        Painted p = Paint(*indicator, CPageIndicator::kWidth, CPageIndicator::kHeight);
        int columns = 0;
        // Scans columns 20 to 199 of row 83 and counts the pixels that match the fill colour.
        for (int x = 20; x < 200; ++x)
            columns += p.at(x, 83) == fill;
        EXPECT_EQ(columns, c.columns) << c.percent << "%";
    }
}

TEST_F(LabelControlsTest, SlotCellsShowEachSlotsState)
{
    auto indicator = MakeIndicator(CPageIndicator::MODE_POSITION);
    const WCHAR* names[20] = {};
    int states[20] = {};
    // Slot 0 gets state 1, slot 11 gets state 2, and every other slot keeps state 0.
    states[0] = 1;
    states[11] = 2;
    const ResultSlots slots = SlotsOf(names, states);
    indicator->SetSlots(&slots);
    Painted p = Paint(*indicator, CPageIndicator::kWidth, CPageIndicator::kHeight);
    // Cell k's face colour, sampled beside its number.
    auto face = [&](int k) { return p.at(5 + 21 * (k % 10) + 3, (k < 10 ? 47 : 73) + 4); };
    // Each state its own face, whatever the slot's number.
    EXPECT_NE(face(0), face(1));
    EXPECT_NE(face(11), face(1));
    EXPECT_NE(face(11), face(0));
    // Slots 1 and 19 both have state 0 but lie in different rows, so the face colour depends on
    // the state alone.
    EXPECT_EQ(face(1), face(19));
}

TEST_F(LabelControlsTest, CancelButtonActsOnlyWhenReleasedOnIt)
{
    struct Case {
        POINT down, up;
        bool cancels;
    } cases[] = {
        {{100, 120}, {100, 125}, true},
        {{100, 120}, {100, 60}, false},  // released outside: no cancel
        {{100, 60}, {100, 120}, false},  // pressed outside the button
    };
    for (const Case& c : cases) {
        auto indicator = MakeIndicator(CPageIndicator::MODE_PROGRESS);
        // Haptic effects from creating the indicator are cleared, so only the press and the
        // release count.
        dlgtest::HapticEffects().clear();
        SendMessageW(*indicator, WM_LBUTTONDOWN, 0, MAKELPARAM(c.down.x, c.down.y));
        SendMessageW(*indicator, WM_LBUTTONUP, 0, MAKELPARAM(c.up.x, c.up.y));
        // A cancel switches the indicator to position mode and hides it; a press that does not
        // cancel changes neither.
        EXPECT_EQ(indicator->Mode() == CPageIndicator::MODE_POSITION, c.cancels);
        EXPECT_EQ(IsWindowVisible(*indicator) == FALSE, c.cancels);
        // In every case the release clears the pressed flag and gives up the mouse capture.
        EXPECT_FALSE(indicator->Pressed());
        EXPECT_EQ(GetCapture(), nullptr);
        // "A" is expected for a press on the button at y 120, and "B" is added for a release that
        // cancels; a press outside the button gives no effect.
        std::vector<std::string> effects = c.cancels ? std::vector<std::string>{"A", "B"}
                                           : c.down.y == 120 ? std::vector<std::string>{"A"}
                                                             : std::vector<std::string>{};
        EXPECT_EQ(dlgtest::HapticEffects(), effects);
        // Every case, including one that starts outside the button, leaves WM_POPUP_PEN_UP in the
        // parent's record.
        EXPECT_FALSE(dlgtest::MessagesOf(WM_POPUP_PEN_UP).empty());
    }
}

TEST_F(LabelControlsTest, IndicatorTellsItsOwnerWhenItGoes)
{
    for (int mode : {0, 1}) {
        dlgtest::ParentMessages().clear();
        // Creates and destroys the indicator at once; exactly one WM_INDICATOR_OWNER must be
        // recorded, with wParam 0 for mode 1 and 1 for mode 0.
        MakeIndicator(mode).reset();
        auto sent = dlgtest::MessagesOf(WM_INDICATOR_OWNER);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].wParam, mode == 1 ? 0u : 1u);
    }
}

TEST_F(LabelControlsTest, ProgressAfterATurnMakesTheParentLayOutAgain)
{
    auto indicator = MakeIndicator(CPageIndicator::MODE_PROGRESS);
    // Two updates without a turn must make the parent lay out nothing.
    indicator->SetProgress(10);
    indicator->SetProgress(20);
    EXPECT_TRUE(dlgtest::MessagesOf(WM_SETTINGCHANGE).empty()) << "no turn, no layout";
    Turn(4);
    // Clears what the turn itself sent, so the checks below see only what the next SetProgress
    // causes.
    dlgtest::ParentMessages().clear();  // what the shell itself told the parent
    // The first update after the turn makes the parent receive one WM_SIZE and one layout
    // WM_SETTINGCHANGE.
    indicator->SetProgress(30);
    EXPECT_EQ(dlgtest::MessagesOf(WM_SIZE).size(), 1u);
    auto changes = dlgtest::MessagesOf(WM_SETTINGCHANGE);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wParam, kSettingChangeLayout);
}

// The grid the bar drives: keeps its pen and scroll messages.
class GridDouble : public CWindowImpl {
public:
    // Records pen and scroll messages and reports them handled with result 0; any other message is
    // left unhandled.
    BOOL ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP || message == WM_VSCROLL) {
            received.push_back({message, wParam, lParam});
            result = 0;
            return TRUE;
        }
        return FALSE;
    }
    std::vector<dlgtest::Received> received;
};

class SkinScrollBarTest : public LabelControlsTest {
protected:
    void SetUp() override
    {
        LabelControlsTest::SetUp();
        POINT at{};
        SIZE size{};
        // The bar's place and size come from the layout manager's kBarId entry, so the tests
        // follow the layout rather than fixed numbers.
        CLayoutManager::GetInstance()->GetPosition(CSkinScrollBar::kBarId, &at);
        CLayoutManager::GetInstance()->GetSize(CSkinScrollBar::kBarId, &size);
        RECT r{at.x, at.y, at.x + size.cx, at.y + size.cy};
        bar.Create(parent, &r, nullptr, WS_CHILD | WS_VISIBLE);
        RECT g{0, 40, 230, 360};
        // The grid starts at x 0, so its x coordinates equal the parent's.
        grid.Create(parent, &g, nullptr, WS_CHILD | WS_VISIBLE);
        // paging is a fixture field passed by pointer; tests change position and positionCount and
        // then call UpdateThumb.
        bar.SetGrid(grid, &paging);
        barX = at.x;
        CLayoutManager::GetInstance()->GetSize(CSkinScrollBar::kTrackId, &size);
        // Only the height of the track is kept; all the thumb checks are fractions of it.
        trackHeight = size.cy;
    }
    CSkinScrollBar bar;
    GridPaging paging;
    GridDouble grid;
    int trackHeight = 0;
    int barX = 0;
};

TEST_F(SkinScrollBarTest, ThumbStandsForTheCurrentPage)
{
    struct Case {
        int pages, page;
        double top, bottom;
    } cases[] = {
        {1, 0, 0, 1},        // one page: the whole track
        {0, 0, 0, 1},        // no pages counts as one
        {4, 1, 0.25, 0.5},
        {4, 3, 0.75, 1},     // last page: down to the track's end
        {4, 9, 0.75, 1},
    };
    // The thumb spans page / pages to (page + 1) / pages of the track: 4 pages with page 1 gives
    // 0.25 to 0.5; a page past the end stays on the last, and 0 pages counts as 1.
    for (const Case& c : cases) {
        paging.positionCount = c.pages;
        paging.position = c.page;
        bar.UpdateThumb();
        EXPECT_DOUBLE_EQ(bar.Thumb().top, c.top * trackHeight) << c.pages << "/" << c.page;
        EXPECT_DOUBLE_EQ(bar.Thumb().bottom, c.bottom * trackHeight) << c.pages << "/" << c.page;
    }
}

TEST_F(SkinScrollBarTest, DragMovesTheThumbAndDropsOnAPage)
{
    paging.positionCount = 5;
    paging.position = 0;
    bar.UpdateThumb();
    // A press on the thumb at (3, 10) captures the mouse, so later moves reach the bar even
    // outside it.
    SendMessageW(bar, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 10));
    EXPECT_EQ(GetCapture(), static_cast<HWND>(bar));
    // A drag of half the track moves the thumb's top from 0 to trackHeight / 2.
    SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(3, 10 + trackHeight / 2));
    EXPECT_DOUBLE_EQ(bar.Thumb().top, trackHeight / 2);
    // A drag far below the bar stops the thumb with its bottom at the track's end.
    SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(3, 10 + 5 * trackHeight));
    EXPECT_DOUBLE_EQ(bar.Thumb().bottom, trackHeight) << "held inside the track";
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(3, 10 + 5 * trackHeight));
    EXPECT_EQ(GetCapture(), nullptr);
    ASSERT_FALSE(grid.received.empty());
    // The first message the grid received carries x = barX + 3, the press position moved into the
    // grid's coordinates.
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(grid.received.front().lParam)), barX + 3) << "pens reach the grid in its x";
    std::vector<dlgtest::Received> scrolls;
    for (const auto& r : grid.received)
        if (r.message == WM_VSCROLL)
            scrolls.push_back(r);
    // Exactly one WM_VSCROLL must reach the grid, with SB_THUMBPOSITION and page 4, the last of 5
    // pages counted from 0.
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(scrolls[0].wParam), 4) << "dropped at the bottom: the last page";
}

TEST_F(SkinScrollBarTest, KeysGoToTheDialogAndDoubleTapsAreSwallowed)
{
    // Each key but 'A' must reach the parent as exactly one WM_KEYDOWN; 'A' must not reach it.
    for (WPARAM key : {WPARAM{VK_LEFT}, WPARAM{VK_DOWN}, WPARAM{0x73}, WPARAM{0x86}, WPARAM{0xC3}, WPARAM{'A'}}) {
        dlgtest::ParentMessages().clear();
        SendMessageW(bar, WM_KEYDOWN, key, 0);
        EXPECT_EQ(dlgtest::MessagesOf(WM_KEYDOWN).size(), key == 'A' ? 0u : 1u) << key;
    }
    // A double tap must reach the grid as nothing at all.
    SendMessageW(bar, WM_LBUTTONDBLCLK, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(grid.received.empty());
}

TEST_F(LabelControlsTest, LabelDrawsColourTextAndIcon)
{
    CImageLabel label;
    RECT r{0, 0, 240, 56};
    label.Create(parent, &r, nullptr, WS_CHILD | WS_VISIBLE);
    label.SetSize(240, 56);
    label.SetBkColor(RGB(0, 0, 128));
    label.SetTextColor(RGB(255, 255, 255));
    // Sampled before any text is set, so `face` is the background colour the label paints over
    // Paint's white.
    const COLORREF face = Paint(label, 240, 56).at(200, 30);
    EXPECT_NE(face, RGB(255, 255, 255)) << "the background colour fills the label";
    label.SetText(L"Language");
    Painted text = Paint(label, 240, 56);
    int white = 0;
    // Counts pixels that differ from the background in the text area from x 12 to 119 and y 14 to
    // 41; more than 20 of them means text was drawn there.
    for (int y = 14; y < 42; ++y)
        for (int x = 12; x < 120; ++x)
            white += text.at(x, y) != face;
    EXPECT_GT(white, 20) << "the text inside its rectangle";
    EXPECT_EQ(text.at(2, 2), face) << "nothing outside it";
    // The icon is drawn inside its rectangle, so (223, 20) must no longer show the background.
    ASSERT_TRUE(label.SetIcon(1375));
    label.SetIconRect(RECT{220, 10, 227, 30});
    EXPECT_NE(Paint(label, 240, 56).at(223, 20), face);
    EXPECT_FALSE(label.SetIcon(4242)) << "a missing image is refused";
}

TEST_F(LabelControlsTest, LabelShowsAPictureDecodedFromItsFile)
{
    RegisterPictureDecoders();
    // The copy lands under the device root set in SetUp, so the device path "\card.jpg" reaches
    // it.
    fs::copy_file(lumtest::TestData("cards/business-card-english.jpg"), root.path() / "card.jpg");
    CImageLabel label;
    RECT r{0, 0, 96, 64};
    label.Create(parent, &r, nullptr, WS_CHILD | WS_VISIBLE);
    label.SetSize(96, 64);
    label.SetBkColor(RGB(0, 0, 128));
    const COLORREF face = Paint(label, 96, 64).at(0, 0);
    // A missing file is refused, and the label keeps its background.
    EXPECT_FALSE(label.SetPicture(L"\\missing.jpg"));
    ASSERT_TRUE(label.SetPicture(L"\\card.jpg"));
    Painted p = Paint(label, 96, 64);
    int background = 0;
    for (COLORREF c : p.pixels)
        background += c == face;
    // Every pixel must differ from the background, so the decoded picture fills the whole 96 x 64
    // label.
    EXPECT_EQ(background, 0) << "the picture covers the label";
}

}  // namespace

namespace {

// The indicator over a dialog in both turns, as the gallery shows it: no key
// colour shows; NAME-CODE.png into LUMOCR_LOOK_DIR when set.
class IndicatorLook : public LabelControlsTest {};

TEST_F(IndicatorLook, ProgressAndSlotsInBothTurns)
{
    const WCHAR* names[20] = {L"B1.jpg", L"B2.jpg", L"B3.jpg", L"B4.jpg", L"B5.jpg"};
    // Slots 0 to 4 are states 1, 1, 0, 1, 1, and slots 5 to 19 are all state 2.
    int states[20] = {1, 1, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    for (DWORD code : {DWORD{4}, DWORD{0}}) {
        Turn(code);
        for (int mode : {1, 0}) {
            // The parent is recreated at full screen size on each pass, and the indicator is
            // centred on it.
            DestroyWindow(parent);
            parent = dlgtest::CreateRecordingParent(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
            auto indicator = std::make_unique<CPageIndicator>();
            int x = (GetSystemMetrics(SM_CXSCREEN) - CPageIndicator::kWidth) / 2;
            int y = (GetSystemMetrics(SM_CYSCREEN) - CPageIndicator::kHeight) / 2;
            RECT r{x, y, x + CPageIndicator::kWidth, y + CPageIndicator::kHeight};
            indicator->Create(parent, &r, nullptr, WS_CHILD | WS_VISIBLE);
            indicator->Set(module, mode, 20, 0, parent);
            const ResultSlots slots = SlotsOf(names, states);
            indicator->SetSlots(&slots);
            indicator->m_nItemIndex = 2;
            indicator->m_nItemCount = 5;
            indicator->SetProgress(mode == 1 ? 45 : 0);
            // Paints and pumps before composing, so the screen image holds finished drawing.
            UpdateWindow(parent);
            UpdateWindow(*indicator);
            Pump();
            plat::ScreenImage image = plat::ComposeScreen();
            size_t keyed = 0;
            // Counts pixels of the key colour RGB(255, 0, 255); any left over fails the check
            // below.
            for (COLORREF c : image.pixels)
                keyed += c == RGB(255, 0, 255);
            std::string name = mode == 1 ? "indicator-progress" : "indicator-slots";
            EXPECT_EQ(keyed, 0u) << name << "-" << code;
            // The PNG is written only when LUMOCR_LOOK_DIR is set, named for instance
            // "indicator-progress-4.png".
            if (const char* dir = std::getenv("LUMOCR_LOOK_DIR"))
                plat::WritePng(fs::path(dir) / (name + "-" + std::to_string(code) + ".png"), image);
        }
    }
}

}  // namespace
