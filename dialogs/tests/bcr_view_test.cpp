/*
 * Drives the business-card result view through window messages, pen input and commands, using a
 * virtual clock, a temporary device root and the registry, and checks what it shows, what it
 * stores as contact files and how it ends. The fixture builds cards whose items sit in reverse
 * type order. It opens the view over them with their picture names and orientation flags, and
 * pumps messages after each step so posted follow-ups run before the checks. Popups close only
 * when PopupTimesOut moves the clock past kPopupCloseMs. CardLook reuses the same setup to check
 * the look of each scene in both turns.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bcr_view_impl.h"
#include "dialog_doubles.h"
#include "dialog_messages.h"
#include "dialog_results.h"
#include "layout_manager.h"
#include "expand_view_dialog.h"
#include "lum_image_item_list.h"
#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "plat/screen.h"
#include "plat/windows.h"

namespace fs = std::filesystem;

namespace {

using dlgtest::Pump;
using dlgtest::Turn;

// Zero-fills the whole buffer first, then copies at most kResultTextChars - 1 characters, so the
// text always ends in a terminator and a longer text is cut short rather than running past the
// array.
void Put(WCHAR (&out)[kResultTextChars], const std::wstring& text)
{
    std::fill(std::begin(out), std::end(out), 0);
    std::copy_n(text.begin(), std::min<size_t>(text.size(), kResultTextChars - 1), out);
}

// Builds the string from the length ResultTextLength reports rather than from the whole array, so
// the zero padding Put leaves is not part of the result.
std::wstring Text(const WCHAR (&text)[kResultTextChars]) { return std::wstring(text, ResultTextLength(text)); }

// One card as the view receives it: seven items, one per type, and seven alternative sets beside
// them.
struct Card {
    std::array<ResultItem, 7> items{};
    std::array<ResultSubItem, 7> alternatives{};
};

// Items in reverse category order: the view indexes texts by type, not position.
Card MakeCard(const std::wstring& name, const std::wstring& company)
{
    Card c;
    // Type i goes to position 6 - i, so the name (type 0) lands in items[6] and the company (type
    // 3) in items[3]; the other five types stay empty.
    for (int i = 0; i < 7; ++i) {
        ResultItem& item = c.items[static_cast<size_t>(6 - i)];
        item.type = i;
        Put(item.text, i == 0 ? name : i == 3 ? company : L"");
    }
    // Only alternative set 0 is filled. For Ann Lee its two candidates are "Ann Lee Jr" and "N.
    // Ann Lee", which the alternatives tests pick by row.
    c.alternatives[0].count = 2;
    Put(c.alternatives[0].candidates[0].text, name + L" Jr");
    Put(c.alternatives[0].candidates[1].text, L"N. " + name);
    return c;
}

std::string AllContacts(const fs::path& dir)
{
    // Returns the bytes of every file in the folder joined together, or an empty string when the
    // folder does not exist; directory order is unspecified, so callers only search the result.
    std::string all;
    if (!fs::exists(dir))
        return all;
    for (auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        all += std::string((std::istreambuf_iterator<char>(in)), {});
    }
    return all;
}

size_t ContactCount(const fs::path& dir)
{
    // A missing folder counts as zero contacts.
    if (!fs::exists(dir))
        return 0;
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

class BcrViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The virtual clock lets PopupTimesOut and the list-scroll test move time forward without
        // waiting.
        plat::UseVirtualClock();
        // Files the view writes, such as the Contacts folder, land under the temporary root.
        plat::SetDeviceRoot(root.path());
        ASSERT_TRUE(plat::OpenRegistry(false));
        // Every test starts in the DMDO_0 turn, which gives the narrow title format that the
        // paging test expects.
        Turn(DMDO_0);
        // Only these string ids are defined; the editor test reads id 106 back as the caption
        // "Name".
        module = dlgtest::LoadLanguageFile(root.path(), {{106, L"Name"},
                                                         {107, L"Mobile"},
                                                         {113, L"Contact saved."},
                                                         {114, L"The contact could not be saved."},
                                                         {245, L"Yes"},
                                                         {246, L"No"},
                                                         {248, L"Retry?"},
                                                         {249, L"Retry all?"}});
    }
    void TearDown() override
    {
        // The view goes first, and the pump runs its destruction messages while the clock,
        // registry and layout manager it uses still exist.
        view.reset();
        Pump();
        // A test that ends with a popup still open leaves the layout manager busy, which would
        // block input in the next test.
        CLayoutManager::GetInstance()->SetBusy(FALSE);
        Turn(DMDO_0);
        plat::CloseRegistry();
        plat::UseRealClock();
    }

    void Open(std::vector<Card>& cards, std::vector<std::wstring> names, std::vector<int> orientation = {})
    {
        // flags is a fixture member because SetData receives flags.data() and the view keeps that
        // pointer; a saved card changes this array in place.
        flags = std::move(orientation);
        std::vector<ResultItem*> items;
        std::vector<ResultSubItem*> alts;
        std::vector<const WCHAR*> nameList;
        for (Card& c : cards) {
            items.push_back(c.items.data());
            alts.push_back(c.alternatives.data());
        }
        for (const std::wstring& n : names)
            nameList.push_back(n.c_str());
        // Cards without a given flag get 1, so calling Open without orientation passes a 1 for
        // each card.
        flags.resize(cards.size(), 1);
        // Assigning a new view destroys any earlier one; tests that open several times reset and
        // pump between runs.
        view = std::make_unique<CBcrViewDialog>(*LumImageItemList::GetInstance());
        view->SetData(items.data(), alts.data(), static_cast<int>(cards.size()), L"\\My Documents\\",
                      nameList.data(), module, nullptr, &inactivity, flags.data());
        ASSERT_TRUE(view->Create(nullptr));
        ShowWindow(*view, SW_SHOW);
        // Pumps so the view's first layout and paint are done before a test looks at it.
        Pump();
    }
    void Command(WORD id, LPARAM lParam = 0)
    {
        // SendMessageW runs the handler at once, and the pump after it lets anything the handler
        // posted, such as a popup or timer start, happen before the checks.
        SendMessageW(*view, WM_COMMAND, id, lParam);
        Pump();
    }
    std::wstring Title()
    {
        WCHAR text[128];
        GetWindowTextW(GetDlgItem(*view, IDC_BCR_TITLE), text, 128);
        return text;
    }
    void PopupTimesOut()
    {
        // Ten milliseconds past kPopupCloseMs, so the popup's timer has fired by the time the pump
        // runs.
        plat::AdvanceClock(kPopupCloseMs + 10);
        Pump();
    }

    lumtest::TempDir root;
    // root is declared before contacts, so it is constructed first; contacts is built from
    // root.path() in its initialiser.
    fs::path contacts = root.path() / "Contacts";
    HMODULE module = nullptr;
    // The view writes into this word through the pointer SetData receives; the paging test expects
    // kInactivityReset after the keys.
    std::atomic<int> inactivity{0};
    std::vector<int> flags;  // the caller's orientation flags, which the view keeps
    std::unique_ptr<CBcrViewDialog> view;
};

TEST(BcrTitle, ShortensPadsAndCountsByOrientation)
{
    struct Case {
        std::wstring name;
        int current, count;
        bool portrait;
        std::wstring expected;
    } cases[] = {
        {L"ABCDEFGHIJKLMNOP.jpg", 2, 5, false, L"ABCDEFGHIJKL..      (2/5)"},
        {L"B000000012.jpg", 2, 5, false, L"B000000012.jpg      (2/5)"},
        {L"B0001.jpg", 1, 3, true, L"B0001..   (1/3)"},
        {L"B01.jpg", 3, 3, true, L"B01.jpg   (3/3)"},
        {L"card.jpg", 1, 2, false, L"card.jpg            (1/2)"},
    };
    // In landscape, as the cases show, a name of up to 14 characters is kept and a longer one
    // becomes its first 12 plus "..", padded to 20 columns before the count. In portrait the
    // 9-character name already becomes its first 5 plus "..", and three spaces follow each
    // 7-character name.
    for (const Case& c : cases)
        EXPECT_EQ(BcrTitleText(c.name, c.current, c.count, c.portrait), c.expected) << c.name;
}

TEST_F(BcrViewTest, PagingWrapsAndTheTitleFollows)
{
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"Lee GmbH"), MakeCard(L"Bob Roe", L"Roe Ltd"),
                            MakeCard(L"Cy Poe", L"Poe AG")};
    // Three cards, so the menu bar is the many-card one and the title counts 1/3.
    Open(cards, {L"B01.jpg", L"B02.jpg", L"B03.jpg"});
    EXPECT_EQ(view->MenuBarId(), IDM_BCR_CARDS);
    EXPECT_EQ(Title(), L"B01.jpg   (1/3)");
    EXPECT_EQ(Text(view->CurrentText(0).text), L"Ann Lee");
    EXPECT_EQ(Text(view->CurrentText(3).text), L"Lee GmbH") << "texts by type, whatever the item order";
    struct Step {
        BYTE key;
        int current;
        std::wstring name;
    } steps[] = {{VK_LEFT, 3, L"Cy Poe"}, {VK_RIGHT, 1, L"Ann Lee"}, {VK_RIGHT, 2, L"Bob Roe"}};
    // From card 1, left wraps to card 3, then right wraps from 3 back to 1 and moves on to 2.
    for (const Step& s : steps) {
        SendMessageW(*view, WM_KEYDOWN, s.key, 0);
        Pump();
        EXPECT_EQ(view->Current(), s.current);
        EXPECT_EQ(Text(view->CurrentText(0).text), s.name);
    }
    EXPECT_EQ(Title(), L"B02.jpg   (2/3)");
    // These keys reset the shared inactivity word.
    EXPECT_EQ(inactivity.load(), kInactivityReset);
    // The arrows page on release.
    for (auto [arrow, current] : {std::pair{IDC_BCR_RIGHT, 3}, std::pair{IDC_BCR_RIGHT, 1}, std::pair{IDC_BCR_LEFT, 3}}) {
        // Starting on card 2, right goes to 3, right wraps to 1 and left wraps to 3. The pen lands
        // 20 pixels in from the arrow control's screen corner.
        RECT r;
        GetWindowRect(GetDlgItem(*view, arrow), &r);
        int before = view->Current();
        plat::PenInput(plat::Pen::Down, r.left + 20, r.top + 20);
        Pump();
        EXPECT_EQ(view->Current(), before) << "not before the pen is lifted";
        plat::PenInput(plat::Pen::Up, r.left + 20, r.top + 20);
        Pump();
        EXPECT_EQ(view->Current(), current);
    }
}

TEST_F(BcrViewTest, EditorCommitsTypedTextAndWrapsBetweenFields)
{
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"Lee GmbH")};
    Open(cards, {L"B01.jpg"});
    // With one card the menu bar is the one-card variant.
    EXPECT_EQ(view->MenuBarId(), IDM_BCR_ONE_CARD);
    // A tap on the name row's text opens the editor.
    RECT row = view->RowTextRect(0);
    // RowTextRect is in client coordinates and pen input takes screen coordinates, hence
    // ClientToScreen.
    POINT pt{row.left + 10, row.top + 10};
    ClientToScreen(*view, &pt);
    plat::PenInput(plat::Pen::Down, pt.x, pt.y);
    plat::PenInput(plat::Pen::Up, pt.x, pt.y);
    Pump();
    ASSERT_EQ(view->EditField(), 0);
    HWND edit = GetDlgItem(*view, IDC_BCR_EDIT);
    EXPECT_TRUE(IsWindowVisible(edit));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(*view, IDC_BCR_TITLE))) << "the editor covers the title";
    WCHAR caption[32];
    GetWindowTextW(GetDlgItem(*view, IDC_BCR_EDITOR_CAPTION), caption, 32);
    EXPECT_STREQ(caption, L"Name");

    // Typing stops where a field ends, so nothing typed is dropped unseen.
    SetWindowTextW(edit, std::wstring(254, L'x').c_str());
    // With the caret after 254 characters, 'y' brings the text to 255 and 'z' is refused, so
    // typing stops at 255.
    SendMessageW(edit, EM_SETSEL, 254, 254);
    SendMessageW(edit, WM_CHAR, L'y', 0);
    SendMessageW(edit, WM_CHAR, L'z', 0);
    EXPECT_EQ(GetWindowTextLengthW(edit), 255);

    // SetWindowTextW bypasses the typing limit, so 300 characters reach the editor; OK then stores
    // only the first 255.
    SetWindowTextW(edit, std::wstring(300, L'x').c_str());
    Command(CMD_BCR_EDITOR_OK);
    EXPECT_EQ(view->EditField(), -1);
    EXPECT_EQ(Text(view->CurrentText(0).text), std::wstring(255, L'x')) << "at most 255 characters";
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(*view, IDC_BCR_TITLE)));

    // lParam picks the field to edit. From field 6 the next field wraps to 0, and the previous
    // field from 0 is 6, so the seven fields form a ring.
    Command(CMD_BCR_EDIT, 6);
    Command(CMD_BCR_NEXT_FIELD);
    EXPECT_EQ(view->EditField(), 0) << "6 wraps to 0";
    Command(CMD_BCR_PREV_FIELD);
    EXPECT_EQ(view->EditField(), 6) << "0 wraps to 6";
}

TEST_F(BcrViewTest, ChoosingAnAlternativeSwapsItWithTheText)
{
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"Lee GmbH")};
    Open(cards, {L"B01.jpg"});
    Command(CMD_BCR_ALTERNATIVES, 0);
    HWND list = GetDlgItem(*view, IDC_BCR_LIST);
    ASSERT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3) << "the text, then its two alternatives";
    Command(CMD_BCR_ALTERNATIVES, 0);
    EXPECT_FALSE(IsWindowVisible(list)) << "a second tap closes it";

    Command(CMD_BCR_ALTERNATIVES, 0);
    // 2 * 16 + 0 picks row 2 of field 0's list. That row shows candidate 1, "N. Ann Lee", which
    // becomes the text while "Ann Lee" moves into candidate 1.
    Command(CMD_BCR_ALTERNATIVE_CHOSEN, 2 * 16 + 0);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(Text(view->CurrentText(0).text), L"N. Ann Lee");
    EXPECT_EQ(Text(view->Alternatives(0).candidates[1].text), L"Ann Lee");
    Command(CMD_BCR_ALTERNATIVES, 0);
    // lParam 0 is row 0, the text itself, so choosing it swaps nothing.
    Command(CMD_BCR_ALTERNATIVE_CHOSEN, 0);
    EXPECT_EQ(Text(view->CurrentText(0).text), L"N. Ann Lee") << "row 0 changes nothing";
}

TEST_F(BcrViewTest, TheAlternativesListAnswersPenAndKeys)
{
    struct Case {
        const char* what;
        std::function<void(HWND list)> act;
        std::wstring name;  // the name row afterwards
        INT_PTR end;
    } cases[] = {
        {"a tap on row 2",
         [](HWND list) {
             RECT row{};
             SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
             POINT pt{row.left + 20, (row.top + row.bottom) / 2};
             ClientToScreen(list, &pt);
             plat::PenInput(plat::Pen::Down, pt.x, pt.y);
             plat::PenInput(plat::Pen::Up, pt.x, pt.y);
         },
         L"N. Ann Lee", -1},
        {"down, then the action key",
         [](HWND list) {
             SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
             SendMessageW(list, WM_KEYDOWN, 0x86, 0);
         },
         L"Ann Lee Jr", -1},
        {"the focus elsewhere", [this](HWND) { SetFocus(GetDlgItem(*view, IDC_BCR_SCROLLBAR)); }, L"Ann Lee", -1},
        {"the end key", [](HWND list) { SendMessageW(list, WM_KEYDOWN, VK_F4, 0); }, L"Ann Lee", RESULT_VIEW_EXIT},
    };
    // Each case opens a fresh view on a new card, so an alternative chosen in one case does not
    // carry into the next.
    for (const Case& c : cases) {
        std::vector<Card> cards{MakeCard(L"Ann Lee", L"Lee GmbH")};
        Open(cards, {L"B01.jpg"});
        Command(CMD_BCR_ALTERNATIVES, 0);
        // The list opens with the focus, which the focus-loss case relies on to close it by moving
        // the focus away.
        HWND list = view->DropDown().ListWindow();
        ASSERT_TRUE(IsWindowVisible(list)) << c.what;
        EXPECT_EQ(GetFocus(), list) << c.what;
        c.act(list);
        Pump();
        // Every way out closes the list. Only the end key also ends the view, with
        // RESULT_VIEW_EXIT; the other cases leave EndResult at -1.
        EXPECT_FALSE(IsWindowVisible(list)) << c.what;
        EXPECT_EQ(Text(view->CurrentText(0).text), c.name) << c.what;
        EXPECT_EQ(view->EndResult(), c.end) << c.what;
        view.reset();
        Pump();
    }
}

TEST_F(BcrViewTest, AnAlternativeTooWideForItsRowRunsByWhileSelected)
{
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"Lee GmbH")};
    // Candidate 0 shows as row 1 of the list; this text is too wide for its row, while the text in
    // row 0 and candidate 1 in row 2 fit.
    Put(cards[0].alternatives[0].candidates[0].text, L"Annabelle Leontyne Price-Montgomery of Lee");
    Open(cards, {L"B01.jpg"});
    Command(CMD_BCR_ALTERNATIVES, 0);
    HWND list = view->DropDown().ListWindow();
    EXPECT_FALSE(view->DropDown().Scrolling()) << "row 0 fits";
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_TRUE(view->DropDown().Scrolling());
    // Each kListScrollMs tick moves the scroll offset on by one, so after three ticks it is 3.
    for (size_t tick = 1; tick <= 3; ++tick) {
        plat::AdvanceClock(kListScrollMs);
        Pump();
        EXPECT_EQ(view->DropDown().ScrollOffset(), tick);
    }
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_FALSE(view->DropDown().Scrolling()) << "row 2 fits again";
    SendMessageW(list, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(view->DropDown().ScrollOffset(), 0u) << "a new selection starts from its beginning";
    Command(CMD_BCR_ALTERNATIVES, 0);
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_FALSE(view->DropDown().Scrolling()) << "a closed list stops its timer";
}

TEST_F(BcrViewTest, SaveStoresTheCardAndTheLastOneEndsTheView)
{
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"Lee GmbH"), MakeCard(L"Bob Roe", L"Roe Ltd")};
    Open(cards, {L"B01.jpg", L"B02.jpg"});
    Command(CMD_BCR_SAVE);
    // The save notice shows, and the layout manager stays busy until the popup times out.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(*view, IDC_BCR_INFO_POPUP)));
    EXPECT_TRUE(CLayoutManager::GetInstance()->IsBusy()) << "input blocked under the popup";
    // The contact file holds a line "FN:" plus the name, ended by CR LF.
    EXPECT_NE(AllContacts(contacts).find("FN:Ann Lee\r\n"), std::string::npos);
    PopupTimesOut();
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(*view, IDC_BCR_INFO_POPUP)));
    // Once the popup closes the saved card is gone. One card remains, so the menu turns to the
    // one-card bar and the right arrow hides.
    EXPECT_EQ(view->Count(), 1);
    EXPECT_EQ(Text(view->CurrentText(0).text), L"Bob Roe");
    EXPECT_EQ(view->MenuBarId(), IDM_BCR_ONE_CARD);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(*view, IDC_BCR_RIGHT)));
    // -1 means the view has not ended.
    EXPECT_EQ(view->EndResult(), -1);

    // Saving the last card ends the view with RESULT_VIEW_BACK, leaving one file for each saved
    // card.
    Command(CMD_BCR_SAVE);
    PopupTimesOut();
    EXPECT_EQ(view->EndResult(), RESULT_VIEW_BACK);
    EXPECT_EQ(ContactCount(contacts), 2u);
}

TEST_F(BcrViewTest, ASavedCardTakesItsOrientationFlagOutOfTheCallersArray)
{
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"A"), MakeCard(L"Bob Roe", L"B"), MakeCard(L"Cy Poe", L"C")};
    Open(cards, {L"B01.jpg", L"B02.jpg", L"B03.jpg"}, {0, 1, 0});
    // Saving card 1 drops its flag 0: the flags {1, 0} move down one place and the freed last slot
    // becomes 1, giving {1, 0, 1}.
    Command(CMD_BCR_SAVE);
    PopupTimesOut();
    ASSERT_EQ(view->Count(), 2);
    EXPECT_EQ(flags, (std::vector<int>{1, 0, 1})) << "the later flags move down, the last entry is 1";
}

TEST_F(BcrViewTest, AFullDiskKeepsTheCardAndSaysSo)
{
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"Lee GmbH")};
    Open(cards, {L"B01.jpg"});
    // FreeKB 0 under the disk key makes the save fail; the popup still shows, now as the failure
    // notice.
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 0);
    Command(CMD_BCR_SAVE);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(*view, IDC_BCR_INFO_POPUP)));
    PopupTimesOut();
    EXPECT_EQ(view->EndResult(), -1) << "the card stays";
    EXPECT_EQ(view->Count(), 1);
    EXPECT_EQ(ContactCount(contacts), 0u);
    // The busy flag is cleared once the failure popup closes, so the user can act again.
    EXPECT_FALSE(CLayoutManager::GetInstance()->IsBusy());

    // With ample free space the same card saves and, being the last, ends the view.
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 100000);
    Command(CMD_BCR_SAVE);
    PopupTimesOut();
    EXPECT_EQ(view->EndResult(), RESULT_VIEW_BACK);
    EXPECT_EQ(ContactCount(contacts), 1u);
}

TEST_F(BcrViewTest, SaveAllAndRetry)
{
    struct Case {
        WORD command;
        bool yes;
        size_t stored;
    } cases[] = {{CMD_BCR_SAVE_ALL, true, 3}, {20019, true, 3}, {20019, false, 0}};
    for (const Case& c : cases) {
        // Contacts from the previous case are removed, so each count covers its own case only.
        fs::remove_all(contacts);
        std::vector<Card> cards{MakeCard(L"Ann Lee", L"A"), MakeCard(L"Bob Roe", L"B"), MakeCard(L"Cy Poe", L"C")};
        Open(cards, {L"B01.jpg", L"B02.jpg", L"B03.jpg"});
        Command(c.command);
        if (c.command != CMD_BCR_SAVE_ALL) {
            ASSERT_TRUE(IsWindowVisible(GetDlgItem(*view, IDC_BCR_YESNO_POPUP)));
            Command(CMD_YESNO_DONE, c.yes ? 1 : 0);
        } else {
            PopupTimesOut();
        }
        EXPECT_EQ(view->EndResult(), RESULT_VIEW_BACK) << c.command;
        EXPECT_EQ(ContactCount(contacts), c.stored) << c.command;
        view.reset();
        Pump();
    }
}

// Save All that stores the first card and fails on the second (its contact
// larger than the space left): the editor open on the first card goes with
// it, so OK afterwards writes nothing into the card now shown.
TEST_F(BcrViewTest, SaveAllThatStopsHalfWayLeavesEachCardItsOwnFields)
{
    // Two fields of three-byte characters make the second contact larger than 1 KB.
    const std::wstring wide(250, L'\x540D');
    // 250 three-byte characters are 750 bytes per field, so card 2's company and its type-6 field
    // together pass the 1 KB that FreeKB 1 leaves.
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"A"), MakeCard(L"Bob Roe", wide)};
    // items[0] holds type 6, because MakeCard stores types in reverse.
    Put(cards[1].items[0].text, wide);
    Open(cards, {L"B01.jpg", L"B02.jpg"});
    Command(CMD_BCR_EDIT, 0);
    // The typed text is not committed yet; Save All stores it with card 1 before moving on to card
    // 2.
    SetWindowTextW(GetDlgItem(*view, IDC_BCR_EDIT), L"Ann Lee edited");
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 1);
    Command(CMD_BCR_SAVE_ALL);
    PopupTimesOut();
    // Card 1 went to disk; card 2 failed and stays.
    ASSERT_EQ(ContactCount(contacts), 1u);
    ASSERT_EQ(view->Count(), 1);
    EXPECT_EQ(view->EditField(), -1) << "the editor went with its card";
    // OK with no editor open changes nothing, so card 2's name stays "Bob Roe".
    Command(CMD_BCR_EDITOR_OK);
    EXPECT_EQ(Text(view->CurrentText(0).text), L"Bob Roe");

    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 100000);
    Command(CMD_BCR_SAVE);
    PopupTimesOut();
    const std::string all = AllContacts(contacts);
    EXPECT_NE(all.find("FN:Ann Lee edited\r\n"), std::string::npos) << all;
    EXPECT_NE(all.find("FN:Bob Roe\r\n"), std::string::npos) << all;
    // find and rfind landing on the same offset shows that card 1 was written only once.
    EXPECT_EQ(all.find("FN:Ann Lee edited\r\n"), all.rfind("FN:Ann Lee edited\r\n")) << "once only";
}

TEST_F(BcrViewTest, RetryOnAFullDiskKeepsTheCardsItCouldNotStore)
{
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"A"), MakeCard(L"Bob Roe", L"B")};
    Open(cards, {L"B01.jpg", L"B02.jpg"});
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", 0);
    // Retry answered yes tries to store both cards at FreeKB 0, and both fail.
    Command(20019);
    Command(CMD_YESNO_DONE, 1);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(*view, IDC_BCR_INFO_POPUP))) << "the failure notice";
    PopupTimesOut();
    EXPECT_EQ(view->EndResult(), -1);
    EXPECT_EQ(view->Count(), 2);
    EXPECT_EQ(ContactCount(contacts), 0u);
    EXPECT_FALSE(CLayoutManager::GetInstance()->IsBusy());
    // Neither the layout manager nor the view is still busy, so the view takes input again.
    EXPECT_FALSE(view->Busy());
}

// Turned pixel (tx, ty) takes the input pixel at (ty, h - 1 - tx). With the 3 x 2 input, output
// (0, 0) takes input (0, 1), the 4, and output (1, 0) takes input (0, 0), the 1.
TEST(FieldPicture, AQuarterTurnMakesRowsColumnsFromTheRight)
{
    // 3 wide, 2 high: rows "1 2 3" and "4 5 6".
    const WORD pixels[] = {1, 2, 3, 4, 5, 6};
    // 2 wide, 3 high: the first row becomes the right-hand column.
    EXPECT_EQ(TurnQuarter16(pixels, 3, 2), (std::vector<WORD>{4, 1, 5, 2, 6, 3}));
    // A 1 x 1 picture turns into itself.
    const WORD one[] = {7};
    EXPECT_EQ(TurnQuarter16(one, 1, 1), (std::vector<WORD>{7}));
}

// The editor shows the field's box of the card's picture: as stored, or
// turned when recognition read it turned; no box or no picture, no view.
TEST_F(BcrViewTest, TheEditorShowsTheFieldsBoxOfThePicture)
{
    // 40 x 20: red, green over blue, black quadrants.
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), black = RGB(0, 0, 0);
    // Pixels are pushed row by row, 40 to a row, so index y * 40 + x holds the quadrant colour of
    // (x, y).
    plat::ScreenImage picture{40, 20, {}};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            picture.pixels.push_back(y < 10 ? (x < 20 ? red : green) : (x < 20 ? blue : black));
    fs::create_directories(root.path() / "My Documents");
    // The picture goes where SetData's "\My Documents\" folder maps under the device root.
    ASSERT_TRUE(plat::WritePng(root.path() / "My Documents" / "B01.png", picture));
    struct Case {
        const char* what;
        RECT box;
        int flag;
        const wchar_t* name;
        bool shown;
        COLORREF colour;
    } cases[] = {
        {"as stored", {20, 0, 40, 10}, 1, L"B01.png", true, green},
        {"as stored, lower left", {0, 10, 20, 20}, 1, L"B01.png", true, blue},
        // Turned, the picture is 20 x 40 and its top rows are its right-hand columns.
        {"turned", {10, 0, 20, 20}, 0, L"B01.png", true, red},
        {"turned, lower left", {0, 20, 10, 40}, 0, L"B01.png", true, black},
        {"a box past the picture is clipped", {30, 10, 90, 90}, 1, L"B01.png", true, black},
        {"no box", {0, 0, 0, 0}, 1, L"B01.png", false, 0},
        {"no picture", {0, 0, 20, 10}, 1, L"missing.png", false, 0},
    };
    // Turned boxes follow the quarter turn above: turned (tx, ty) comes from stored (ty, 19 - tx).
    // Box {10, 0, 20, 20} reads stored rows 9 to 0 and columns 0 to 19, the red quadrant; {0, 20,
    // 10, 40} reads rows 19 to 10 and columns 20 to 39, black.
    for (const Case& c : cases) {
        std::vector<Card> cards{MakeCard(L"Ann Lee", L"Lee GmbH")};
        cards[0].items[6].box = c.box;  // the name's item
        Open(cards, {c.name}, {c.flag});
        Command(CMD_BCR_EDIT, 0);
        // This local view shadows the fixture member, hence this->view for the dialog below.
        HWND view = GetDlgItem(*this->view, IDC_BCR_FIELD_PICTURE);
        // Box {30, 10, 90, 90} keeps only {30, 10, 40, 20} of the picture, all black. An empty box
        // or a missing file leaves the view hidden.
        ASSERT_EQ(IsWindowVisible(view) != FALSE, c.shown) << c.what;
        if (c.shown) {
            RECT r;
            GetWindowRect(view, &r);
            plat::ScreenImage screen = plat::ComposeScreen();
            // Both the centre and a pixel just inside the corner must show the one colour, so the
            // box's pixels fill the view.
            EXPECT_EQ(screen.At((r.left + r.right) / 2, (r.top + r.bottom) / 2), c.colour) << c.what;
            EXPECT_EQ(screen.At(r.left + 1, r.top + 1), c.colour) << c.what;
        }
        Command(CMD_BCR_EDITOR_OK);
        EXPECT_FALSE(IsWindowVisible(view)) << c.what;
        EXPECT_FALSE(this->view->FieldPicture().HasPicture()) << c.what << ": the pixels go with the editor";
        this->view.reset();
        Pump();
    }
}

// Expand view and Browser run over the picture list with the card on screen
// current; the card of the picture they end on comes back, their "other"
// answer opens the other dialog and their end key ends the view.
TEST_F(BcrViewTest, ExpandViewAndBrowserComeBackOnTheCardOfTheirPicture)
{
    struct Answer {
        INT_PTR code;
        std::wstring endsOn;
    };
    struct Case {
        const char* what;
        WORD command;
        std::vector<Answer> answers;  // one per dialog run, in turn
        std::vector<bool> galleries;  // which dialogs ran
        int current;
        INT_PTR end;
    } cases[] = {
        {"zoom view back", 20017, {{EXPAND_VIEW_BACK, L"B000000013.jpg"}}, {false}, 3, -1},
        {"gallery back", 20018, {{GALLERY_SHOW_RESULTS, L"B000000013.jpg"}}, {true}, 3, -1},
        {"zoom view, then the gallery",
         20017,
         {{EXPAND_VIEW_OTHER, L"B000000013.jpg"}, {GALLERY_SHOW_RESULTS, L"B000000012.jpg"}},
         {false, true},
         2,
         -1},
        {"gallery, then the zoom view",
         20018,
         {{GALLERY_DONE, L"B000000012.jpg"}, {EXPAND_VIEW_BACK, L"B000000013.jpg"}},
         {true, false},
         3,
         -1},
        {"end key in the zoom view", 20017, {{EXPAND_VIEW_EXIT, L"B000000013.jpg"}}, {false}, 2, RESULT_VIEW_EXIT},
        {"end key in the gallery", 20018, {{GALLERY_EXIT, L"B000000013.jpg"}}, {true}, 2, RESULT_VIEW_EXIT},
    };
    // Only pictures 12 and 13 exist, so the picture list holds two items for three cards, and list
    // item 0 belongs to card 2.
    fs::create_directories(root.path() / "My Documents");
    // The first card's picture is missing: list positions and cards differ.
    for (const char* name : {"B000000012.jpg", "B000000013.jpg"})
        std::ofstream(root.path() / "My Documents" / name) << "picture";
    for (const Case& c : cases) {
        std::vector<Card> cards{MakeCard(L"Ann Lee", L"A"), MakeCard(L"Bob Roe", L"B"), MakeCard(L"Cy Poe", L"C")};
        Open(cards, {L"B000000011.jpg", L"B000000012.jpg", L"B000000013.jpg"});
        // Card 2 comes on screen and its company field opens with new text that is not committed;
        // the return from the picture dialogs has to commit it.
        SendMessageW(*view, WM_KEYDOWN, VK_RIGHT, 0);
        Command(CMD_BCR_EDIT, 3);
        SetWindowTextW(GetDlgItem(*view, IDC_BCR_EDIT), L"Roe & Sons");
        std::vector<bool> ran;
        // The runner stands for both picture dialogs. On the first run it checks that the list's
        // current item is card 2's picture; on each run it then moves the list to the answer's
        // picture and returns the answer's code.
        view->SetPictureRunner([&](bool gallery) {
            LumImageItemList* list = LumImageItemList::GetInstance();
            if (ran.empty()) {
                EXPECT_EQ(list->GetCurrentItem().GetName(), L"B000000012.jpg") << c.what << ": the card on screen";
            }
            // at() throws if the view runs more dialogs than the case gives answers for.
            const Answer& a = c.answers.at(ran.size());
            ran.push_back(gallery);
            list->SetCurrent(list->FindByName(a.endsOn));
            return a.code;
        });
        // As the cases show, 20017 runs the zoom view first and 20018 the gallery;
        // EXPAND_VIEW_OTHER and GALLERY_DONE then run the other dialog.
        Command(c.command);
        EXPECT_EQ(ran, c.galleries) << c.what;
        EXPECT_EQ(view->EndResult(), c.end) << c.what;
        // When the view did not end, the card of the last picture is current: B000000013.jpg is
        // card 3 and B000000012.jpg is card 2.
        if (c.end < 0) {
            EXPECT_EQ(view->Current(), c.current) << c.what;
            EXPECT_EQ(view->EditField(), -1) << c.what << ": the editor was applied";
            // Stepping away and back shows the card afresh, so the company read afterwards is the
            // stored text, not the editor's.
            SendMessageW(*view, WM_KEYDOWN, c.current == 3 ? VK_LEFT : VK_RIGHT, 0);
            SendMessageW(*view, WM_KEYDOWN, c.current == 3 ? VK_RIGHT : VK_LEFT, 0);
            Pump();
            ASSERT_EQ(view->Current(), c.current);
            // Only card 2 was edited, so only its company can be checked for the committed "Roe &
            // Sons".
            if (c.current == 2) {
                EXPECT_EQ(Text(view->CurrentText(3).text), L"Roe & Sons") << c.what;
            }
        }
        view.reset();
        Pump();
    }
    // A saved card leaves the list; its picture stays.
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"A"), MakeCard(L"Bob Roe", L"B")};
    // Both pictures exist here, so the list has one item for each card.
    Open(cards, {L"B000000012.jpg", L"B000000013.jpg"});
    ASSERT_EQ(LumImageItemList::GetInstance()->GetCount(), 2);
    Command(CMD_BCR_SAVE);
    PopupTimesOut();
    // Saving card 1 takes its picture out of the list and makes the next picture current, while
    // the file stays on disk.
    EXPECT_EQ(LumImageItemList::GetInstance()->FindByName(L"B000000012.jpg"), -1);
    EXPECT_EQ(LumImageItemList::GetInstance()->GetCurrentItem().GetName(), L"B000000013.jpg");
    EXPECT_TRUE(fs::exists(root.path() / "My Documents" / "B000000012.jpg"));
}

TEST_F(BcrViewTest, TurningLaysTheViewOutBothWays)
{
    std::vector<Card> cards{MakeCard(L"Ann Lee", L"Lee GmbH"), MakeCard(L"Bob Roe", L"Roe Ltd")};
    Open(cards, {L"B000000012.jpg", L"B000000013.jpg"});
    // In the starting turn, rows lie 43 pixels apart below a top of 51, so row 1 starts at 94.
    EXPECT_EQ(view->RowTextRect(1).top, 51 + 43);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(*view, IDC_BCR_SCROLLBAR)));
    Turn(DMDO_270);  // the shell moves the view into the new work area
    UpdateWindow(*view);
    Pump();
    RECT client;
    GetClientRect(*view, &client);
    // After the turn the client is the editor band's height, and rows are 49 apart, each ending at
    // x 55 + 297, with the scroll bar shown.
    EXPECT_EQ(client.bottom, kEditorBandClientHeight);
    EXPECT_EQ(view->RowTextRect(1).top, 51 + 49);
    EXPECT_EQ(view->RowTextRect(1).right, 55 + 297);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(*view, IDC_BCR_SCROLLBAR)));
    EXPECT_EQ(Title(), L"B000000012.jpg      (1/2)");
    // In landscape a drag scrolls the rows.
    POINT from{200, 150}, to{200, 100};
    ClientToScreen(*view, &from);
    ClientToScreen(*view, &to);
    plat::PenInput(plat::Pen::Down, from.x, from.y);
    plat::PenInput(plat::Pen::Move, to.x, to.y);
    plat::PenInput(plat::Pen::Up, to.x, to.y);
    Pump();
    EXPECT_EQ(view->ScrollPosition(), 50);
    // Turning back resets the scroll to 0 and restores the 43-pixel pitch.
    Turn(DMDO_0);
    UpdateWindow(*view);
    Pump();
    EXPECT_EQ(view->ScrollPosition(), 0);
    EXPECT_EQ(view->RowTextRect(1).top, 51 + 43);
    // A tap right after a turn, before any paint, finds its row where it now lies.
    Turn(DMDO_270);
    POINT phone{100, 51 + 2 * 49 + 10};  // the work telephone
    ClientToScreen(*view, &phone);
    // Row 2 starts at 51 + 2 * 49 = 149 in the new turn, so the tap 10 pixels below that opens
    // field 2.
    plat::PenInput(plat::Pen::Down, phone.x, phone.y);
    plat::PenInput(plat::Pen::Up, phone.x, phone.y);
    Pump();
    EXPECT_EQ(view->EditField(), 2);
}

}  // namespace

namespace {

// The view as the program shows it, in both turns: nothing of the key colour
// shows, popups lie on the screen; NAME-CODE.png into LUMOCR_LOOK_DIR when set.
class CardLook : public BcrViewTest {
public:
    using BcrViewTest::Command;

protected:
    // Checks the view's look in the given turn code, treating the two popups as lying on the
    // screen.
    void Shoot(const std::string& name, DWORD code)
    {
        dlgtest::CheckLook(*view, {IDC_BCR_INFO_POPUP, IDC_BCR_YESNO_POPUP}, name, code);
    }
};

TEST_F(CardLook, ViewEditorAlternativesNoticesInBothTurns)
{
    // Runs every scene once for each turn code, turning first so the view opens already laid out
    // for it.
    for (DWORD code : {DWORD{4}, DWORD{0}}) {
        Turn(code);
        struct Scene {
            std::string name;
            std::function<void(CardLook&)> act;
        } scenes[] = {
            {"card-view", [](CardLook& t) { t.Command(CMD_BCR_NEXT_CARD); }},
            {"card-editor", [](CardLook& t) { t.Command(CMD_BCR_EDIT, 0); }},
            {"card-alternatives", [](CardLook& t) { t.Command(CMD_BCR_ALTERNATIVES, 0); }},
            {"card-saved", [](CardLook& t) { t.Command(CMD_BCR_SAVE); }},
            {"card-retry", [](CardLook& t) { t.Command(20019); }},
        };
        // Each scene gets a fresh three-card view. After the shot the view is destroyed and the
        // busy flag cleared, since the save and retry scenes leave a popup open.
        for (const Scene& s : scenes) {
            std::vector<Card> cards{MakeCard(L"Ann Lee", L"Lee GmbH"), MakeCard(L"Bob Roe", L"Roe Ltd"),
                                    MakeCard(L"Cy Poe", L"Poe AG")};
            Open(cards, {L"B000000011.jpg", L"B000000012.jpg", L"B000000013.jpg"});
            s.act(*this);
            Shoot(s.name, code);
            view.reset();
            CLayoutManager::GetInstance()->SetBusy(FALSE);
            Pump();
        }
    }
}

}  // namespace
