// The frame's popup list and window timers on the virtual clock.
#include <gtest/gtest.h>

#include <thread>

#include "gui_screens.h"
#include "main_frame_fixture.h"

namespace {

using MainFramePopups = MainFrameFixture;
using MainFrameTimers = MainFrameFixture;

// Reads each of the kPopupListSize entries from the front, so a whole list can be checked with one
// vector compare; the expectations below compare it with five-entry vectors, front type first and
// 0 for an empty place.
std::vector<int> List(const CMainFrame* frame)
{
    std::vector<int> list;
    for (int i = 0; i < kPopupListSize; ++i)
        list.push_back(frame->GetPopupEntry(i));
    return list;
}

// Timeline on the virtual clock: the SMS shows at 0 ms and the storage popup at 1000 ms, which
// goes in front. The storage popup is gone at 3000 ms, and the SMS comes back with its texts
// reloaded. The SMS itself is gone at 5000 ms. Its expiry is still counted from when it first
// showed, so coming back to the front does not restart its timer.
TEST_F(MainFramePopups, StorageOverSmsExpiresBackToSmsWithItsOwnTimer)
{
    frame->ShowPopup(POPUP_SMS);
    Advance(1000);
    frame->ShowPopup(POPUP_LOW_STORAGE);
    EXPECT_EQ(frame->GetTopPopup(), POPUP_LOW_STORAGE);
    EXPECT_STREQ(frame->Popup().text1, L"There is not enough free storage for a picture.");
    Advance(2000);  // the storage popup expires
    EXPECT_EQ(frame->GetTopPopup(), POPUP_SMS);
    EXPECT_TRUE(frame->IsPopupShown());
    EXPECT_STREQ(frame->Popup().title, L"Message");
    EXPECT_STREQ(frame->Popup().text1, L"A new message has arrived.");
    EXPECT_TRUE(IsWindow(hwnd)) << "the low-storage expiry only hides its popup";
    Advance(2000);  // 5000 ms after the SMS came, not after it came back
    EXPECT_EQ(List(frame), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_FALSE(frame->IsPopupShown());
}

// All cases share one frame. Each case shows its types in order and hides at most one, then checks
// the whole list, the top and the shown flag. It then hides types 1 to 8 so that the next case
// starts from an empty list.
TEST_F(MainFramePopups, ListSequences)
{
    struct Case {
        const char* name;
        std::vector<int> shown;
        int hidden;
        std::vector<int> list;
        int popupShown;
    };
    // Worked case: showing 2, 3, 4, 5, 6, 8 puts the newest in front, and with five places the
    // first one shown, 2, falls off, giving {8, 6, 5, 4, 3}. In the call case, type 1 replaces 7
    // instead of pushing it back, so 7 is no longer listed.
    const Case cases[] = {
        {"a sixth type drops the fifth", {2, 3, 4, 5, 6, 8}, 0, {8, 6, 5, 4, 3}, 1},
        {"the same type again moves to the front", {2, 3, 2}, 0, {2, 3, 0, 0, 0}, 1},
        {"a call over popup 7 takes its place", {2, 7, 1}, 0, {1, 2, 0, 0, 0}, 1},
        {"hiding an absent type changes nothing", {3}, 6, {3, 0, 0, 0, 0}, 1},
        {"hiding one behind keeps the front", {3, 2}, 3, {2, 0, 0, 0, 0}, 1},
        {"a type outside 1 to 8 changes nothing", {3, 9, 0}, 0, {3, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int type : c.shown)
            frame->ShowPopup(type);
        if (c.hidden)
            frame->HideDialogBoxEx(c.hidden);
        EXPECT_EQ(List(frame), c.list);
        // The top popup must always equal the list's first entry, including 0 when the list is
        // empty.
        EXPECT_EQ(frame->GetTopPopup(), c.list[0]);
        EXPECT_EQ(frame->IsPopupShown(), c.popupShown == 1);
        // Hides every valid type, emptying the list; the next line checks that this also clears
        // the shown flag.
        for (int type = 1; type <= 8; ++type)
            frame->HideDialogBoxEx(type);
        EXPECT_FALSE(frame->IsPopupShown());
    }
}

// The recognition a call stopped fails while the call rings: the call stays
// in front with its keys, the failure shows once the call is answered away.
TEST_F(MainFramePopups, AFailureDuringACallWaitsBehindTheCall)
{
    // The call comes first, and the failure shown after it goes behind it rather than in front.
    frame->ShowPopup(POPUP_CALL);
    frame->ShowPopup(POPUP_RECOG_FAIL);
    EXPECT_EQ(frame->GetPopupEntry(0), POPUP_CALL);
    EXPECT_EQ(frame->GetPopupEntry(1), POPUP_RECOG_FAIL);
    EXPECT_EQ(frame->GetTopPopup(), POPUP_CALL);
    // Removing the call moves the failure up to the front; it stays shown and does not need to be
    // shown again.
    frame->HideDialogBoxEx(POPUP_CALL);
    EXPECT_EQ(frame->GetPopupEntry(0), POPUP_RECOG_FAIL);
    EXPECT_EQ(frame->GetTopPopup(), POPUP_RECOG_FAIL) << "the keys now answer the failure";
    EXPECT_TRUE(frame->IsPopupShown());
}

TEST_F(MainFramePopups, HidingAnAbsentTypeLeavesTheShownFlagAlone)
{
    // Sets the shown flag with no matching list entry. Hiding a type that is not in the list must
    // leave the flag as it was.
    Scene().PopupShown() = 1;  // as a soft key left it
    frame->HideDialogBoxEx(POPUP_SMS);
    EXPECT_TRUE(frame->IsPopupShown());
}

TEST_F(MainFramePopups, TextsComeFromTheLanguageFileAndThePhoneState)
{
    // Writes the phone state the call popup reads its texts from: a caller name too long for the
    // popup and a caller number.
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, kPhoneStateKey, L"Status", 0x10000);
    std::wstring longName(400, L'x');  // longer than the popup's buffer
    const WCHAR number[] = L"+49 30 1234567";
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, kPhoneStateKey));
    ASSERT_TRUE(key.SetString(L"Incoming Caller Name", longName.c_str()));
    ASSERT_TRUE(key.SetString(L"Incoming Caller Number", number));
    key.Close();

    frame->ShowPopup(POPUP_CALL);
    EXPECT_STREQ(frame->Popup().title, L"Incoming call");
    // The long name is cut to kPopupTextLength - 1 characters, which leaves the last place for the
    // terminator.
    EXPECT_EQ(std::wcslen(frame->Popup().text1), static_cast<size_t>(kPopupTextLength - 1));
    EXPECT_STREQ(frame->Popup().text2, number);
    // Button style 2 uses slots 1 and 2 for its two keys; style 1, checked below, uses slot 0 for
    // its single key.
    EXPECT_EQ(frame->Popup().buttonStyle, 2);
    EXPECT_STREQ(frame->Popup().buttons[1], L"Answer");
    EXPECT_STREQ(frame->Popup().buttons[2], L"Ignore");

    frame->ShowPopup(POPUP_BT_PAIRING);
    EXPECT_STREQ(frame->Popup().title, L"Bluetooth");
    EXPECT_EQ(frame->Popup().buttonStyle, 1);
    EXPECT_STREQ(frame->Popup().buttons[0], L"OK");

    // The expected text is built from GetLocalTime in 12-hour form, so the check holds in any time
    // zone. Hours 0 and 12 print as 12; for example 14:05 prints as "2:05 PM".
    plat::SetVirtualWallClock(1767268800000 + 14 * 3600000 + 5 * 60000);  // 14:05 UTC
    frame->ShowPopup(POPUP_ALARM);
    SYSTEMTIME now;
    GetLocalTime(&now);
    WCHAR expected[32];
    std::swprintf(expected, 32, L"%d:%02d %ls", now.wHour % 12 == 0 ? 12 : now.wHour % 12, now.wMinute,
                  now.wHour < 12 ? L"AM" : L"PM");
    EXPECT_STREQ(frame->Popup().text1, expected);
}

// Each case sets the result count and marks each slot's resultState: 2 past the count, 0 where the
// failure bit is set, 1 otherwise. 0xA has bits 1 and 3 set, so pictures 2 and 4 fail, giving
// "2/4". 1u << 19 fails only picture 20, giving "1/20". A count of 0 or 1 gives the single-picture
// text.
TEST_F(MainFramePopups, RecognitionFailureCountsTheSeriesFailures)
{
    struct Case {
        const char* name;
        int taken;          // the result count
        unsigned failures;  // bit i: picture i not read
        const wchar_t* line1;
    };
    const Case cases[] = {
        {"single picture", 0, 0, L"The text could not be read."},
        {"one-picture request", 1, 0x1, L"The text could not be read."},
        {"series, two of four not read", 4, 0xA, L"2/4"},
        {"series of twenty, the last not read", 20, 1u << 19, L"1/20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->SetResultCount(c.taken);
        for (int i = 0; i < kResultSlots; ++i)
            frame->Results().Slots()[static_cast<std::size_t>(i)].resultState = i >= c.taken ? 2 : (c.failures >> i & 1) ? 0 : 1;
        frame->ShowPopup(POPUP_RECOG_FAIL);
        EXPECT_STREQ(frame->Popup().title, L"Notice");
        EXPECT_STREQ(frame->Popup().text1, c.line1);
        EXPECT_STREQ(frame->Popup().text2, L"Please take the picture again.");
        // Removes the failure popup so that the next case starts with it absent.
        frame->HideDialogBoxEx(POPUP_RECOG_FAIL);
    }
}

// Ending the failure popup, by OK or by its 3000 ms expiry, sends CMD_STILL_GO_PREVIEW to
// ReviewSingle in exactly one situation: series mode (0) in the single-picture view. Single mode,
// or a series already in the preview, sends no command.
TEST_F(MainFramePopups, TheEndOfPopup7AfterASeriesShowsItsGoodCards)
{
    struct Case {
        const char* name;
        DWORD shotMode;  // 0 series, 1 single
        int view;
        bool confirm;    // the OK key, else the 3000 ms expiry
        bool goPreview;
    };
    const Case cases[] = {
        {"series, popup expires", 0, VIEW_SINGLE_PICTURE, false, true},
        {"series, popup confirmed", 0, VIEW_SINGLE_PICTURE, true, true},
        {"single picture", 1, VIEW_SINGLE_PICTURE, false, false},
        {"series already back in the preview", 0, VIEW_PREVIEW, true, false},
    };
    // The GUI status is set once, before all the cases run.
    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_REVIEW_SINGLE, GUI_STATUS_CAMERA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene().Options().singleMultiMode = c.shotMode;
        frame->EnterView(c.view);
        frame->ShowPopup(POPUP_RECOG_FAIL);
        // Clears the recorder after the popup is shown, so only the calls made when it ends are
        // compared.
        doubles::Clear();
        if (c.confirm)
            frame->ProcessPopupOkBtn();
        else
            Advance(3000);
        // Runs the messages that ending the popup posted, so that any command they carry has been
        // sent before the check.
        Pump();
        EXPECT_EQ(frame->GetTopPopup(), 0);
        const std::vector<std::string> expected =
            c.goPreview ? std::vector<std::string>{doubles::CommandCall("ReviewSingle", CMD_STILL_GO_PREVIEW)} : std::vector<std::string>{};
        std::vector<std::string> commands;
        // Keeps only the OnCommand calls; the other recorded calls do not take part in this check.
        for (const std::string& call : Calls())
            if (call.find("OnCommand") != std::string::npos)
                commands.push_back(call);
        EXPECT_EQ(commands, expected);
    }
}

// A call from another thread is only posted to the GUI thread. Nothing changes until Pump runs,
// and then both requests are applied in the order they were made: the later one goes in front. A
// hide from another thread is handled the same way.
TEST_F(MainFramePopups, ShowPopupFromAnotherThreadIsDoneOnTheGuiThread)
{
    std::thread([this] { frame->ShowPopup(POPUP_SMS); }).join();
    EXPECT_EQ(frame->GetTopPopup(), 0) << "nothing changed before the GUI thread ran";
    std::thread([this] { frame->ShowPopup(POPUP_LOW_LIGHT); }).join();
    Pump();
    EXPECT_EQ(List(frame), (std::vector<int>{POPUP_LOW_LIGHT, POPUP_SMS, 0, 0, 0})) << "in the order asked";
    std::thread([this] { frame->HideDialogBoxEx(POPUP_LOW_LIGHT); }).join();
    Pump();
    EXPECT_EQ(frame->GetTopPopup(), POPUP_SMS);
}

// Nothing has happened at 2900 ms, and by 3100 ms FillBlackClose has been called once. In the
// second half, OK calls it at once, and 4000 ms more adds no second call, which shows the confirm
// also stopped the expiry timer.
TEST_F(MainFramePopups, BatteryPopupEndsTheProgramAfter3000MsOrAtOnceOnConfirm)
{
    frame->ShowPopup(POPUP_LOW_BATTERY);
    Advance(2900);
    EXPECT_TRUE(app.calls.empty());
    Advance(200);
    EXPECT_EQ(app.calls, std::vector<std::string>{"FillBlackClose"});

    app.calls.clear();
    frame->ShowPopup(POPUP_LOW_BATTERY);
    frame->ProcessPopupOkBtn();
    EXPECT_EQ(app.calls, std::vector<std::string>{"FillBlackClose"});
    Advance(4000);
    EXPECT_EQ(app.calls.size(), 1u) << "the confirm stopped the timer";
}

// For each case: set up the state, clear both recorders, deliver WM_TIMER synchronously, pump,
// then compare. The TM_SPACECHECK cases always query the capacity, but a recording-stop command is
// sent only when the capacity is 0 and the camcorder state is 0x4. An unknown id such as 4242 does
// nothing.
TEST_F(MainFrameTimers, EachTimerDoesItsWork)
{
    struct Case {
        UINT_PTR id;
        void (*prepare)(CMainFrame*);
        std::vector<std::string> calls;
        std::vector<std::string> appCalls;
    };
    const Case cases[] = {
        {TM_MESSAGE_RESHOW, [](CMainFrame*) {}, {"MessagePopup::ShowPending()"}, {}},
        {TM_GOBACK_PREVIEW, [](CMainFrame*) {}, {doubles::CommandCall("SinglePic", CMD_STILL_GOBACK_PREVIEW)}, {}},
        {TM_MODE_NOTICE, [](CMainFrame*) { CPreviewCameraGUI::GetInstance()->m_bModeNotice = 1; },
         {"Preview::OnPaint()"}, {}},
        {TM_CLEAR_GUI_STATUS2, [](CMainFrame*) { CSettings::GetInstance()->AddGUIStatus(0x400); },
         {"Preview::OnPaint()"}, {}},
        {TM_OCR_CLOSE, [](CMainFrame*) {}, {}, {"FillBlackClose"}},
        {TM_MESSAGE_TIMEOUT, [](CMainFrame*) {}, {"MessagePopup::Hide()"}, {}},
        {TM_SPACECHECK, [](CMainFrame*) { doubles::State().remainingCapacity = 10; },
         {"CCamcorderControl::GetRemainingCapacity()"}, {}},
        {TM_SPACECHECK,
         [](CMainFrame*) {
             doubles::State().remainingCapacity = 0;
             doubles::State().camcorderState = 0x4;
         },
         {"CCamcorderControl::GetRemainingCapacity()", doubles::CommandCall("Preview", CMD_RECORDING_STOP_BY_SPACECHECKTIMER)}, {}},
        {TM_SPACECHECK,
         [](CMainFrame*) {
             doubles::State().remainingCapacity = 0;
             doubles::State().camcorderState = 0;
         },
         {"CCamcorderControl::GetRemainingCapacity()"}, {}},
        {4242, [](CMainFrame*) {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        c.prepare(frame);
        doubles::Clear();
        app.calls.clear();
        SendMessageW(hwnd, WM_TIMER, c.id, 0);
        Pump();
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(app.calls, c.appCalls);
    }
    // After the loop, the mode notice flag and GUI status 0x400 set by the earlier cases have been
    // cleared by their timers.
    EXPECT_EQ(CPreviewCameraGUI::GetInstance()->m_bModeNotice.load(), 0);
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(0x400));
}

TEST_F(MainFrameTimers, UserActivityKeepsTheHandsetAwake)
{
    // An auto-reset event created under the activity name. It is not signalled at 6900 ms but is
    // signalled by 7100 ms, so the frame first sets it inside that window.
    HANDLE activity = CreateEventW(nullptr, FALSE, FALSE, L"PowerManager/ActivityTimer/UserActivity");
    Advance(6900);
    EXPECT_EQ(WaitForSingleObject(activity, 0), WAIT_TIMEOUT);
    Advance(200);
    EXPECT_EQ(WaitForSingleObject(activity, 0), WAIT_OBJECT_0);
    CloseHandle(activity);
}

// With auto-off mode 2, nothing ends within 119000 ms of a key. The end comes on the tick 120000
// ms after the key, when the count reaches zero. With mode 0 the count keeps falling past -1 for
// 300000 ms without ending, so only the value zero ends the program.
TEST_F(MainFrameTimers, AutoOffEndsOnTheTickThatReachesZeroAndNeverAtMinusOne)
{
    CSettings::GetInstance()->SetAutoOffMode(2);
    Advance(119000);
    EXPECT_TRUE(app.calls.empty());
    // The key reloads the count, so the next 119000 ms are measured from here and not from the
    // mode change.
    SendMessageW(hwnd, WM_KEYUP, VK_RETURN, 0);  // a key reloads the count
    Advance(119000);
    EXPECT_TRUE(app.calls.empty());
    Advance(1000);
    EXPECT_EQ(app.calls, std::vector<std::string>{"FillBlackClose"});

    app.calls.clear();
    CSettings::GetInstance()->SetAutoOffMode(0);
    Advance(300000);
    EXPECT_TRUE(app.calls.empty());
    EXPECT_LT(CSettings::AutoOffSeconds().load(), -1) << "-1 keeps going down";
}

}  // namespace
