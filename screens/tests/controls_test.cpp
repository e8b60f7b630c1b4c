/*
 * Tests for the control classes, each building a container, buttons or lists and checking focus,
 * state, texts and the commands they raise. The fixture writes small one-colour PNGs under the ids
 * 9001 and 9003 into a temporary folder and points LUMOCR_IMAGE_DIR at it, so attributes load
 * those images. A hidden recorder window logs every WM_MAIN_COMMAND and marks whether it came
 * while Pump ran, which tells posted commands from sent ones. UseTexts gives the layout manager a
 * string table; TearDown takes it back before freeing it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app_messages.h"
#include "ce_container.h"
#include "layout_manager.h"
#include "plat/debug.h"
#include "plat/screen.h"
#include "screens_fixture.h"

namespace {

// Images of the test's own, by id: 9001 normal (20 x 10 red), 9003 pressed
// (24 x 12 blue); 9002 (focused) does not exist.
class ControlsTest : public ScreensFixture {
protected:
    // The images must exist and the variable must be set before any attribute is made, and the
    // recorder comes last because creating it clears the command log.
    void SetUp() override
    {
        ScreensFixture::SetUp();
        Write(9001, 20, 10, RGB(255, 0, 0));
        Write(9003, 24, 12, RGB(0, 0, 255));
        setenv("LUMOCR_IMAGE_DIR", images.path().c_str(), 1);
        target = CreateRecorder();
    }
    // The layout manager is cleared before FreeLibrary so it keeps no handle to a freed module;
    // texts stays null unless UseTexts ran.
    void TearDown() override
    {
        if (texts) {
            CLayoutManager::GetInstance()->SetResource(nullptr);
            FreeLibrary(texts);
        }
        unsetenv("LUMOCR_IMAGE_DIR");
        DestroyWindow(target);
        ScreensFixture::TearDown();
    }

    // Writes a w x h image of one colour as "<id>.png" in the fixture's image folder, where the
    // controls look for it by id.
    void Write(UINT id, int w, int h, COLORREF colour)
    {
        plat::ScreenImage png{w, h, std::vector<COLORREF>(static_cast<size_t>(w * h), colour)};
        ASSERT_TRUE(plat::WritePng(images.path() / (std::to_string(id) + ".png"), png));
    }

    // Returns the attribute without taking a reference: the CeRefPtr or the button's Init that
    // receives it takes the first one. ButtonKeeps shows this, where a fresh attribute plus one
    // AddRef counts 1.
    static CeCtrlAttrib* Look()
    {
        auto* look = new CeCtrlAttrib();
        look->SetImages(9001, 9002, 9003, 0);
        return look;
    }

    // A button with command id id at (x, y), drawn with a fresh Look.
    static CeButton* Button(DWORD id, int x, int y)
    {
        auto* b = new CeButton();
        b->Init(id, Look(), 0, POINT{x, y});
        return b;
    }

    // Commands reaching the recorder: sent ones arrive outside a pump, posted ones in it.
    struct Command {
        // The wParam of WM_MAIN_COMMAND, which carries the control's command id.
        WPARAM id;
        // True when the message arrived while Pump was not running, so it was delivered by a
        // direct send rather than taken from the queue.
        bool sent;
    };
    // Function-local statics, so the window procedure, a captureless lambda, can reach the log and
    // the flag.
    static std::vector<Command>& Commands()
    {
        static std::vector<Command> commands;
        return commands;
    }
    static bool& Pumping()
    {
        static bool pumping = false;
        return pumping;
    }
    static HWND CreateRecorder()
    {
        // The class is registered once per process and reused by later tests. If registration
        // fails, no window is made and target stays null.
        static const bool registered = [] {
            WNDCLASSW wc{};
            // A captureless lambda converts to a plain window procedure; it records the command
            // and still passes every message on.
            wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                if (message == WM_MAIN_COMMAND)
                    Commands().push_back(Command{wParam, !Pumping()});
                return DefWindowProcW(hwnd, message, wParam, lParam);
            };
            wc.lpszClassName = L"ControlsRecorder";
            return RegisterClassW(&wc) != 0;
        }();
        Commands().clear();
        // A 1 x 1 popup that is never shown; it exists only to receive commands.
        return registered ? CreateWindowExW(0, L"ControlsRecorder", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                            nullptr, nullptr)
                          : nullptr;
    }
    // Drains the thread's queue. Anything recorded meanwhile is marked as posted.
    static void Pump()
    {
        Pumping() = true;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Pumping() = false;
    }

    // Language texts of the test's own for the string ids: 2001 "Auto", 2002 "Macro".
    void UseTexts()
    {
        // Each table line is a numeric string id, a tab and its text.
        texts = LoadTextTable(L"Controls.mui", "2001\tAuto\n2002\tMacro\n");
        ASSERT_NE(texts, nullptr);
        CLayoutManager::GetInstance()->SetResource(texts);
    }

    lumtest::TempDir images;
    HWND target = nullptr;
    HMODULE texts = nullptr;
};

// The normal image loads at once and gives width 20. The missing focused image falls back to the
// normal entry once and is not looked up again. The pressed image loads when asked for and widens
// the attribute to 24, and state 5 has no image.
TEST_F(ControlsTest, AttributeFallsBackToTheNormalLookOnce)
{
    CeRefPtr<CeCtrlAttrib> look = Look();
    EXPECT_EQ(look->m_nWidth, 20);  // the normal image loads at once
    CeRefPtr<CRotBitmap> normal = look->GetImage(CE_NORMAL);
    ASSERT_TRUE(normal);
    EXPECT_EQ(look->GetImage(CE_FOCUSED), normal);     // missing: state 0
    EXPECT_EQ(look->GetEntry(CE_FOCUSED), look->GetEntry(CE_NORMAL));
    Write(9002, 20, 10, RGB(0, 255, 0));               // appears later: not retried
    EXPECT_EQ(look->GetImage(CE_FOCUSED), normal);
    CeRefPtr<CRotBitmap> pressed = look->GetImage(CE_PRESSED);
    ASSERT_TRUE(pressed);
    EXPECT_NE(pressed, normal);
    EXPECT_EQ(look->m_nWidth, 24);  // natural size: the largest loaded
    EXPECT_FALSE(look->GetImage(5));
}

// Forty characters are cut to 29, a null text leaves an empty string, and button names keep the
// same limit.
TEST_F(ControlsTest, TextsAreCutTo29Characters)
{
    CeRefPtr<CeText> text = new CeText();
    const std::wstring forty(40, L'x');
    text->SetText(forty.c_str());
    EXPECT_EQ(std::wstring(text->m_szText), std::wstring(29, L'x'));
    text->SetText(nullptr);
    EXPECT_EQ(text->m_szText[0], 0);
    CeRefPtr<CeButton> button = new CeButton();
    button->SetName(forty.c_str());
    EXPECT_EQ(std::wstring(button->m_szName).size(), 29u);
}

// Init reads the array up to its null. Of 20 attributes only 19 are kept, so index 18 gains a
// reference (2) while index 19 stays at 1.
TEST_F(ControlsTest, ButtonKeepsNineteenOfTwentyAttributesAndTakesNoReferenceToTheTwentieth)
{
    std::vector<CeCtrlAttrib*> looks;
    for (int i = 0; i < 20; ++i) {
        looks.push_back(new CeCtrlAttrib());
        looks.back()->AddRef();
    }
    looks.push_back(nullptr);
    {
        CeRefPtr<CeButton> button = new CeButton();
        button->Init(0x10001, 0, POINT{0, 0}, looks.data());
        EXPECT_EQ(button->m_nAttribCount, 19);
        EXPECT_EQ(looks[18]->GetRefCount(), 2);
        EXPECT_EQ(looks[19]->GetRefCount(), 1);
    }
    // The button was destroyed at the end of its scope; each Release reaching 0 shows it let go of
    // all 19 and held none of the 20th.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(looks[static_cast<size_t>(i)]->Release(), 0);
}

// With no attribute, CheckCacheImage logs the command id and the rect (1, 2, 30, 40) and fails.
// DrawState then fails too and leaves the canvas's fill 0x1111 untouched.
TEST_F(ControlsTest, ButtonWithoutAttributeDrawsNothingAndFails)
{
    CeRefPtr<CeButton> button = new CeButton();
    button->m_rect = RECT{1, 2, 30, 40};
    button->m_dwCommandId = 77;
    plat::DebugCapture log;
    EXPECT_FALSE(button->CheckCacheImage(CE_NORMAL));
    EXPECT_TRUE(log.Contains(L"Error:198-line(CeButton::CheckCacheImage||"));
    EXPECT_TRUE(log.Contains(L"m_spCtrlAttrib.IsNull() 77, 1, 2, 30, 40 \r\n"));
    Canvas canvas(40, 40, 0x1111);
    CDrawContext dc;
    dc.Attach(canvas.dc);
    EXPECT_FALSE(button->DrawState(&dc, CE_NORMAL, false));
    EXPECT_EQ(canvas.At(5, 5), 0x1111);
}

TEST_F(ControlsTest, ArrowKeysFollowLinksPastControlsThatTakeNoInput)
{
    CeRefPtr<CeContainer> box = new CeContainer();
    CeButton* a = Button(1, 0, 0);
    CeButton* b = Button(2, 30, 0);
    CeButton* c = Button(3, 60, 0);
    CeButton* d = Button(4, 90, 0);
    for (CeButton* x : {a, b, c, d})
        box->AddControl(x);
    // Links are given as left, right, up, down: the steps bear this out, with b's down link d and
    // its up link empty.
    CeContainerBase::SetNeighbours(a, nullptr, b, nullptr, nullptr);
    CeContainerBase::SetNeighbours(b, a, c, nullptr, d);
    CeContainerBase::SetNeighbours(c, b, d, nullptr, nullptr);
    CeContainerBase::SetNeighbours(d, c, nullptr, nullptr, nullptr);
    box->SetFocusById(1, FALSE);

    struct Step {
        UINT key;
        DWORD disable;  // id set to state 3 first (0: none)
        DWORD hide;
        DWORD focusAfter;
    };
    const Step steps[] = {
        {VK_LEFT, 0, 0, 1},   // no link: unchanged
        {VK_RIGHT, 0, 0, 2},  // a -> b
        {VK_RIGHT, 3, 0, 4},  // b -> (c disabled) -> d
        {VK_LEFT, 0, 3, 2},   // d -> (c hidden) -> b
        {VK_DOWN, 4, 0, 2},   // b -> d disabled, then no link: stays
        {VK_UP, 0, 0, 2},
    };
    // Each step first re-enables every button and shows c again, so only that step's own disable
    // or hide is in force.
    for (const Step& s : steps) {
        for (CeButton* x : {a, b, c, d})
            if (x->m_nState == CE_DISABLED)
                x->m_nState = CE_NORMAL;
        c->SetStateBit(TRUE);
        if (s.disable)
            box->FindById(s.disable)->m_nState = CE_DISABLED;
        if (s.hide)
            box->FindById(s.hide)->SetStateBit(FALSE);
        int result = -1;
        // An arrow key is taken (1) even when the focus cannot move; a letter key at the end is
        // not (0).
        EXPECT_EQ(box->OnKey(s.key, 0, &result), 1);
        ASSERT_NE(box->m_pFocused, nullptr);
        EXPECT_EQ(box->m_pFocused->m_dwCommandId, s.focusAfter) << s.key;
        EXPECT_EQ(box->m_pFocused->m_nState, CE_FOCUSED);
    }
    int result = -1;
    EXPECT_EQ(box->OnKey('A', 0, &result), 0);
}

// The first touch on a button always launches. A second touch launches again only with the
// container's CE_ALWAYS_RELAUNCH or the button's CE_RELAUNCH, and either CE_SEND_COMMANDS or
// CE_SEND_SYNC makes the command sent instead of posted.
TEST_F(ControlsTest, TouchLaunchesOnceAndSendsOrPostsByTheFlags)
{
    struct Case {
        DWORD containerFlags;
        DWORD buttonFlags;
        int secondResult;
        size_t commandsAfterSecond;
        bool sent;
    };
    const Case cases[] = {
        {0, 0, CE_TOUCH_KEPT, 1, false},                                      // second touch: nothing
        {CE_ALWAYS_RELAUNCH, 0, CE_TOUCH_LAUNCHED, 2, false},                 // bit 23: again
        {0, CE_RELAUNCH, CE_TOUCH_LAUNCHED, 2, false},                        // the button's own bit 1
        {CE_SEND_COMMANDS, 0, CE_TOUCH_KEPT, 1, true},                        // bit 22: sent
        {0, CE_SEND_SYNC, CE_TOUCH_KEPT, 1, true},                            // the button's bit 2
    };
    for (const Case& c : cases) {
        Commands().clear();
        CeRefPtr<CeContainer> box = new CeContainer();
        box->m_dwFlags = c.containerFlags | CE_VISIBLE;
        box->SetTarget(target);
        CeButton* button = Button(0x640006, 10, 10);
        button->m_dwFlags |= c.buttonFlags;
        box->AddControl(button);
        int result = -1;
        // (5, 5) lies outside the button at (10, 10), so nothing is hit.
        EXPECT_EQ(box->OnTouch(POINT{5, 5}, TRUE, &result), 0);  // nothing there
        EXPECT_EQ(result, CE_TOUCH_NONE);
        EXPECT_EQ(box->OnTouch(POINT{15, 15}, TRUE, &result), 1);
        EXPECT_EQ(result, CE_TOUCH_LAUNCHED);
        EXPECT_EQ(Commands().size(), c.sent ? 1u : 0u);  // sent: handled before the call returns
        Pump();
        ASSERT_EQ(Commands().size(), 1u);
        EXPECT_EQ(Commands()[0].id, 0x640006u);
        EXPECT_EQ(Commands()[0].sent, c.sent);
        // A second touch at the same point on the button that now has the focus.
        box->OnTouch(POINT{15, 15}, TRUE, &result);
        Pump();
        EXPECT_EQ(result, c.secondResult);
        EXPECT_EQ(Commands().size(), c.commandsAfterSecond);
    }
}

// A touch on a disabled child is still taken but neither focuses nor launches. Even with
// CE_SEND_COMMANDS the list posts, so nothing is logged until Pump. The touched child is moved to
// the end of the children.
TEST_F(ControlsTest, ListSwallowsADisabledChildAndLaunchesByPosting)
{
    CeRefPtr<CeListContainer> list = new CeListContainer();
    list->SetTarget(target);
    CeButton* off = Button(5, 0, 0);
    CeButton* on = Button(6, 40, 0);
    list->AddControl(off);
    list->AddControl(on);
    off->m_nState = CE_DISABLED;
    int result = -1;
    EXPECT_EQ(list->OnTouch(POINT{5, 5}, TRUE, &result), 1);
    Pump();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(list->m_pFocused, nullptr);
    list->m_dwFlags |= CE_SEND_COMMANDS;  // lists always post
    EXPECT_EQ(list->OnTouch(POINT{45, 5}, TRUE, &result), 1);
    EXPECT_TRUE(Commands().empty());
    Pump();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_FALSE(Commands()[0].sent);
    EXPECT_EQ(list->GetAt(list->Count() - 1), on);  // the touched child on top
}

// Three rows of 20 over seven items: the first shown index steps 0, 3, 6, and stays at 6, whose
// page shows only item 7. Up is disabled at index 0 and down on the last page.
TEST_F(ControlsTest, ScrollListPagesAndRefusesDisabledItems)
{
    CeRefPtr<CeScrollList> list = new CeScrollList(3, 20);
    list->m_rect = RECT{0, 0, 100, 60};
    CeButton* up = Button(0x100, 110, 0);
    CeButton* down = Button(0x101, 110, 40);
    list->SetScrollButtons(up, down);
    for (DWORD v = 1; v <= 7; ++v)
        list->AddItem(v, L"item");
    EXPECT_EQ(up->m_nState, CE_DISABLED);
    EXPECT_EQ(down->m_nState, CE_NORMAL);

    list->OnClick(up, POINT{});  // at index 0: nothing
    EXPECT_EQ(list->m_nFirst, 0);
    for (int expected : {3, 6, 6}) {  // the last page stays
        list->OnClick(down, POINT{});
        EXPECT_EQ(list->m_nFirst, expected);
    }
    EXPECT_EQ(down->m_nState, CE_DISABLED);
    EXPECT_EQ(up->m_nState, CE_NORMAL);

    // Select takes an index and, with TRUE, scrolls back so the first shown index is 0.
    EXPECT_TRUE(list->Select(1, TRUE, FALSE));
    EXPECT_EQ(list->m_nFirst, 0);
    // SetItemEnabled takes a value: value 5 is index 4, which Select then refuses, leaving index 1
    // selected. Index 7 is past the seven items.
    list->SetItemEnabled(5, FALSE);
    EXPECT_FALSE(list->Select(4, FALSE, FALSE));
    EXPECT_EQ(list->m_nSelected, 1);
    EXPECT_FALSE(list->Select(7, FALSE, FALSE));
    // A touch on the third row selects item index 2 and reports it.
    list->SetTarget(target);
    list->m_dwFlags |= CE_LIST_REPORT_SELECTION;
    // y = 45 falls in the third 20-pixel row (40 to 59), index 2, whose value 3 is posted as the
    // command id.
    EXPECT_TRUE(list->OnClick(nullptr, POINT{10, 45}));
    EXPECT_EQ(list->m_nSelected, 2);
    Pump();
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0].id, 3u);
}

// The attached list is shown only while its owner has the focus and keeps its selection meanwhile.
// Choosing by value copies the item's text into the owner, and an unknown value changes nothing.
TEST_F(ControlsTest, AttachedListShowsWhileItsButtonHasTheFocus)
{
    CeRefPtr<CeContainer> box = new CeContainer();
    box->m_dwFlags |= CE_VISIBLE;
    CeButton* owner = Button(0x20, 0, 0);
    CeButton* other = Button(0x21, 40, 0);
    owner->m_dwFlags |= CE_TAKES_INPUT;
    box->AddControl(owner);
    box->AddControl(other);
    CeRefPtr<CeScrollList> list = new CeScrollList(4, 20);
    list->AddItem(11, L"Auto");
    list->AddItem(12, L"Macro");
    owner->AttachList(list.get());
    owner->m_dwFlags |= CE_TAKES_INPUT;  // here the button keeps taking the focus
    list->Select(1, TRUE, FALSE);
    EXPECT_FALSE(list->IsShown());
    box->SetFocusById(0x20, FALSE);
    EXPECT_TRUE(list->IsShown());
    EXPECT_EQ(list->m_nSelected, 1);
    box->SetFocusById(0x21, FALSE);
    EXPECT_FALSE(list->IsShown());
    list->SelectByValue(11, TRUE);
    EXPECT_EQ(std::wstring(owner->m_szText), L"Auto");
    EXPECT_EQ(owner->GetAttachedList(), list.get());
    owner->SelectListValue(12);
    EXPECT_EQ(list->m_nSelected, 1);
    EXPECT_EQ(std::wstring(owner->m_szText), L"Macro");
    owner->SelectListValue(99);  // no such item: nothing moves
    EXPECT_EQ(list->m_nSelected, 1);
}

// Giving a menu to a second button takes it from the first. Replacing or clearing a button's menu
// frees the earlier menu's owner link.
TEST_F(ControlsTest, ASubMenuBelongsToOneButtonAtATime)
{
    CeRefPtr<CeButton> first = new CeButton();
    CeRefPtr<CeButton> second = new CeButton();
    CeRefPtr<CeContainer> menu = new CeContainer();
    first->SetSubMenu(menu.get());
    EXPECT_EQ(menu->m_pOwner, first.get());
    EXPECT_EQ(first->m_spSubMenu.get(), menu.get());
    second->SetSubMenu(menu.get());
    EXPECT_EQ(menu->m_pOwner, second.get());
    EXPECT_FALSE(first->m_spSubMenu) << "the earlier owner lets go";
    CeRefPtr<CeContainer> other = new CeContainer();
    second->SetSubMenu(other.get());
    EXPECT_EQ(menu->m_pOwner, nullptr) << "the earlier menu is free";
    EXPECT_EQ(other->m_pOwner, second.get());
    second->SetSubMenu(nullptr);
    EXPECT_EQ(other->m_pOwner, nullptr);
    EXPECT_EQ(first->GetAttachedList(), nullptr);
}

TEST_F(ControlsTest, ByIdOperationsReachOnlyTheChildWithThatId)
{
    CeRefPtr<CeContainer> box = new CeContainer();
    CeCtrlAttrib* looks[] = {Look(), Look(), nullptr};
    auto* one = new CeButton();
    one->Init(1, 0, POINT{0, 0}, looks);
    CeButton* two = Button(2, 30, 0);
    auto* label = new CeText();
    label->m_dwCommandId = 3;
    box->AddControl(one);
    box->AddControl(two);
    box->AddControl(label);

    box->SetTextById(2, L"two");
    box->SetText2ById(2, L"second");
    box->SetTextById(3, L"label");
    box->SetText2ById(3, L"label 2");
    box->SetTextById(9, L"nobody");
    EXPECT_EQ(std::wstring(one->m_szText), L"");
    EXPECT_EQ(std::wstring(two->m_szText), L"two");
    EXPECT_EQ(std::wstring(two->m_szText2), L"second");
    EXPECT_EQ(std::wstring(label->m_szText), L"label");
    EXPECT_EQ(std::wstring(label->m_szText2), L"label 2");

    // The button has two attributes, so only indices 0 and 1 are accepted.
    box->SetAttributeById(1, 1);
    EXPECT_EQ(one->m_nAttribIndex, 1);
    box->SetAttributeById(1, 2);  // past the button's attributes: kept
    EXPECT_EQ(one->m_nAttribIndex, 1);

    box->SetStateById(1, CE_DISABLED);
    EXPECT_EQ(one->m_nState, CE_DISABLED);
    EXPECT_EQ(two->m_nState, CE_NORMAL);
    box->SetStateAll(CE_PRESSED);
    for (CeControl* c : {static_cast<CeControl*>(one), static_cast<CeControl*>(two), static_cast<CeControl*>(label)})
        EXPECT_EQ(c->m_nState, CE_PRESSED);
}

// SetFocusAt takes a child's index: index 1 is b. With TRUE, b also becomes the pressed child. A
// disabled child and the indices 3 and -1 are refused. With CE_FOCUS_NOT_PRESSED the pressed child
// stays null, and the earlier focus returns to normal.
TEST_F(ControlsTest, FocusByPositionGoesOnlyToAChildThatTakesInput)
{
    CeRefPtr<CeContainer> box = new CeContainer();
    CeButton* a = Button(1, 0, 0);
    CeButton* b = Button(2, 30, 0);
    CeButton* c = Button(3, 60, 0);
    for (CeButton* x : {a, b, c})
        box->AddControl(x);
    EXPECT_EQ(box->SetFocusAt(1, TRUE), b);
    EXPECT_EQ(box->m_pFocused, b);
    EXPECT_EQ(box->m_pPressed, b);
    EXPECT_EQ(b->m_nState, CE_FOCUSED);
    EXPECT_EQ(a->m_nState, CE_NORMAL);

    c->m_nState = CE_DISABLED;
    EXPECT_EQ(box->SetFocusAt(2, FALSE), nullptr);
    EXPECT_EQ(box->SetFocusAt(3, FALSE), nullptr);
    EXPECT_EQ(box->SetFocusAt(-1, FALSE), nullptr);
    EXPECT_EQ(box->m_pFocused, b) << "a refused move keeps the focus";

    box->m_dwFlags |= CE_FOCUS_NOT_PRESSED;
    box->m_pPressed = nullptr;
    EXPECT_EQ(box->SetFocusAt(0, TRUE), a);
    EXPECT_EQ(box->m_pPressed, nullptr);
    EXPECT_EQ(b->m_nState, CE_NORMAL);
    EXPECT_EQ(c->m_nState, CE_DISABLED);
}

// AddItemId turns 2001 into "Auto". In AddItems a string id wins over the literal text, id 0 keeps
// the literal, and value 0 ends the table. One item leaves down disabled; three items over two
// rows need a second page.
TEST_F(ControlsTest, ScrollListItemsTakeTheirTextsFromStringIds)
{
    UseTexts();
    CeRefPtr<CeScrollList> list = new CeScrollList(2, 20);
    list->m_rect = RECT{0, 0, 100, 40};
    CeButton* down = Button(0x101, 110, 20);
    list->SetScrollButtons(Button(0x100, 110, 0), down);
    list->AddItemId(5, 2001);
    EXPECT_EQ(down->m_nState, CE_DISABLED);
    const CeScrollList::ItemSource table[] = {{6, 2002, L"not this"}, {7, 0, L"Plain"}, {0, 2001, L"past the end"}};
    list->AddItems(table);
    ASSERT_EQ(list->m_items.size(), 3u);
    const std::pair<DWORD, std::wstring> expected[] = {{5, L"Auto"}, {6, L"Macro"}, {7, L"Plain"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list->m_items[i].value, expected[i].first);
        EXPECT_EQ(list->m_items[i].text, expected[i].second);
    }
    EXPECT_EQ(down->m_nState, CE_NORMAL) << "three items need a second page";
}

// Rows start at the list's top 100 and are 20 high. Value 2 sits in row 1, so its control goes to
// left 10 + 4 = 14 and top 100 + 20 + 3 = 123. Value 3 is on the second two-row page, so its
// control is hidden, and a button with its own list does not mark its row.
TEST_F(ControlsTest, AnItemsControlSitsInItsRowWhileTheRowIsShown)
{
    CeRefPtr<CeScrollList> list = new CeScrollList(2, 20);
    list->m_rect = RECT{10, 100, 110, 140};
    list->SetScrollButtons(Button(0x100, 120, 100), Button(0x101, 120, 120));
    for (DWORD v = 1; v <= 3; ++v)
        list->AddItem(v, L"item");
    CeButton* onSecond = Button(0x30, 0, 0);
    list->AddItemControl(onSecond, 2, POINT{4, 3});
    EXPECT_EQ(onSecond->m_dwItemValue, 2u);
    EXPECT_EQ(onSecond->m_rect.left, 14);
    EXPECT_EQ(onSecond->m_rect.top, 123);
    EXPECT_TRUE(onSecond->IsShown());
    EXPECT_TRUE(list->m_items[1].hasControl);

    CeButton* onThird = Button(0x31, 0, 0);
    CeRefPtr<CeScrollList> values = new CeScrollList(2, 20);
    onThird->AttachList(values.get());
    list->AddItemControl(onThird, 3, POINT{0, 0});
    EXPECT_FALSE(onThird->IsShown()) << "its row is on the next page";
    EXPECT_FALSE(list->m_items[2].hasControl) << "a button with its own list";
}

// Icons load by image id, and zero ids keep the icons already set. The second text and the name
// come from string ids, and id 0 clears them.
TEST_F(ControlsTest, IconsNamesAndSecondTextsComeFromTheirIds)
{
    UseTexts();
    CeRefPtr<CeCtrlAttrib> look = Look();
    look->SetIcons(9001, 0, 9003, 0);
    EXPECT_TRUE(look->GetEntry(CE_NORMAL)->icon);
    EXPECT_TRUE(look->GetEntry(CE_PRESSED)->icon);
    EXPECT_NE(look->GetEntry(CE_NORMAL)->icon, look->GetEntry(CE_PRESSED)->icon);
    const CRotBitmap* normal = look->GetEntry(CE_NORMAL)->icon.get();
    look->SetIcons(0, 0, 0, 0);  // zero ids leave the icons
    EXPECT_EQ(look->GetEntry(CE_NORMAL)->icon.get(), normal);

    CeRefPtr<CeText> text = new CeText();
    text->SetText2Id(2001);
    EXPECT_EQ(std::wstring(text->m_szText2), L"Auto");
    text->SetText2Id(0);
    EXPECT_EQ(text->m_szText2[0], 0);
    CeRefPtr<CeButton> button = new CeButton();
    button->SetNameId(2002);
    EXPECT_EQ(std::wstring(button->m_szName), L"Macro");
    button->SetNameId(0);
    EXPECT_EQ(button->m_szName[0], 0);
}

}  // namespace
