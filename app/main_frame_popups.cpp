// The main frame's window timers and its popup list: what each timer does at
// expiry, and the popups shown, hidden and confirmed on the GUI thread.
#include "main_frame.h"

#include <cstdio>
#include <cwchar>

#include "camcorder_control.h"
#include "common_control.h"
#include "debug_print.h"
#include "dshow_control.h"
#include "gui_screens.h"
#include "layout_manager.h"
#include "phone_control.h"
#include "program_resources.h"
#include "system.h"

#include "main_frame_parts.h"

using namespace mainframe;

namespace {


// Kinds of popup work handed to the GUI thread.
constexpr WPARAM kPopupShow = 1;
constexpr WPARAM kPopupHide = 2;
constexpr WPARAM kPopupRemove = 3;
constexpr WPARAM kPopupReshow = 4;

// Maps a popup type to the window timer that expires it. Types with no entry here, such as
// POPUP_CALL and POPUP_ALARM, get 0, and then StartPopupTimer and StopPopupTimer do nothing for
// them.
UINT_PTR PopupTimerOf(int type)
{
    switch (type) {
    case POPUP_SMS: return TM_POPUP_SMS;
    case POPUP_LOW_BATTERY: return TM_POPUP_LOW_BATTERY;
    case POPUP_LOW_STORAGE: return TM_POPUP_LOW_STORAGE;
    case POPUP_LOW_LIGHT: return TM_POPUP_LOW_LIGHT;
    case POPUP_RECOG_FAIL: return TM_POPUP_RECOG_FAIL;
    case POPUP_BT_PAIRING: return TM_POPUP_BT;
    default: return 0;
    }
}

// Gives the expiry time in milliseconds: 5000 for SMS, 2000 for low storage and low light, and
// 3000 for the rest. It is only read for types that PopupTimerOf maps to a timer, because
// StartPopupTimer returns before asking for any other type.
UINT PopupPeriodOf(int type)
{
    switch (type) {
    case POPUP_SMS: return 5000;
    case POPUP_LOW_STORAGE:
    case POPUP_LOW_LIGHT: return 2000;
    default: return 3000;
    }
}

}  // namespace

// ---- Timers ----

LRESULT CMainFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Each case handles one timer id. The popup and one-shot timers kill themselves first so they
    // fire once. TM_USER_ACTIVITY and TM_AUTO_OFF are not killed here, so they fire again at every
    // period.
    const UINT_PTR id = wParam;
    switch (id) {
    case TM_INPUT_FLUSH:
        CSystem::GetInstance()->SetInputFlushTimer(FALSE, 0);
        break;
    case TM_USER_ACTIVITY:
        // Creates the named auto-reset event or opens the one that already exists, sets it once
        // and closes the handle straight away. If the call fails, nothing is signalled for this
        // tick.
        if (HANDLE event = CreateEventW(nullptr, FALSE, FALSE, L"PowerManager/ActivityTimer/UserActivity")) {
            SetEvent(event);
            CloseHandle(event);
        }
        break;
    case TM_CLEAR_GUI_STATUS:
        ::KillTimer(m_hWnd, id);
        CSettings::GetInstance()->RemoveGUIStatus(GUI_STATUS_NOTICE);
        break;
    case TM_AUTO_OFF: {
        std::atomic<int>& seconds = CSettings::AutoOffSeconds();
        // -1 (never) keeps going down and never meets 0.
        // A dialog's input sets the count to 120 whatever the mode: "never"
        // stays never.
        const bool never = CSettings::GetInstance()->GetAutoOffMode() == 0;
        // Worked case: with a count of 1, the decrement gives 0 and, unless the mode is 0, the SIP
        // is hidden and the app fills black and closes. Once the count is 0, the load check skips
        // the decrement, so the close runs on one tick only.
        if (seconds.load() != 0 && --seconds == 0 && !never) {
            DebugPrint(L"[LumOCR] Call End Process [%ls][%d]<<<<<<<<<<<<<<<<", kSource, __LINE__);
            SipShowIM(SIPF_OFF);
            if (m_pApp)
                m_pApp->FillBlackClose();
        }
        break;
    }
    case TM_CLEAR_GUI_STATUS2:
        ::KillTimer(m_hWnd, id);
        CSettings::GetInstance()->RemoveGUIStatus(0x400);
        CDrawEvent::SendMessage(kSource, __LINE__);
        break;
    // While capacity remains, the timer is left running and checks again at its next period. Once
    // no capacity is left, a recording with state bit 0x4 or 0x40 set is asked to stop through a
    // posted command, and the timer is killed whether or not a recording was running.
    case TM_SPACECHECK: {
        CCamcorderControl* camcorder = CCamcorderControl::GetInstance();
        if (camcorder->GetRemainingCapacity() > 0)
            break;
        if (camcorder->GetState() & (0x4 | 0x40))
            ::PostMessageW(m_hWnd, WM_MAIN_COMMAND, CMD_RECORDING_STOP_BY_SPACECHECKTIMER, 0);
        ::KillTimer(m_hWnd, id);
        break;
    }
    case TM_MESSAGE_TIMEOUT:
        ::KillTimer(m_hWnd, id);
        // The message's display time is over.
        CMessagePopupGUI::GetInstance()->Hide();
        break;
    case TM_MESSAGE_RESHOW:
        ::KillTimer(m_hWnd, id);
        CMessagePopupGUI::GetInstance()->ShowPending();
        break;
    // Expiry of the low-battery popup ends the application outright. The popup is never removed
    // from the list, unlike the other popup timers below, which only hide their popup.
    case TM_POPUP_LOW_BATTERY:
        DebugPrint(L"[TRAVEK] LOW BATT TIMER END!!! WILL BE CLOSE!!!\n");
        ::KillTimer(m_hWnd, id);
        DebugPrint(L"[TRAVEK] END T1\n");
        EndApplication(kSource, __LINE__);
        break;
    case TM_POPUP_LOW_STORAGE:
        ::KillTimer(m_hWnd, id);
        DebugPrint(L"[TRAVEK] LOW STORAGE TIMER END!!! WILL BE CLOSE!!!\n");
        DebugPrint(L"[LumOCR] Call HideDialogBoxEx Func. [%ls][%d]\n", kSource, __LINE__);
        DoHideDialogBoxEx(POPUP_LOW_STORAGE);
        break;
    case TM_POPUP_SMS:
        ::KillTimer(m_hWnd, id);
        DebugPrint(L"[LumOCR] Call HideDialogBoxEx Func. [%ls][%d]\n", kSource, __LINE__);
        DoHideDialogBoxEx(POPUP_SMS);
        break;
    case TM_POPUP_LOW_LIGHT:
        ::KillTimer(m_hWnd, id);
        DebugPrint(L"[LumOCR] Call HideDialogBoxEx Func. [%ls][%d]\n", kSource, __LINE__);
        DoHideDialogBoxEx(POPUP_LOW_LIGHT);
        break;
    case TM_POPUP_RECOG_FAIL:
        ::KillTimer(m_hWnd, id);
        // The failure flag is cleared before the hide, so a redraw caused by the hide no longer
        // sees it set.
        m_bRecognitionFailed = 0;
        DebugPrint(L"[LumOCR] Call HideDialogBoxEx Func. [%ls][%d]\n", kSource, __LINE__);
        DoHideDialogBoxEx(POPUP_RECOG_FAIL);
        break;
    case TM_OCR_CLOSE:
        DebugPrint(L"[TRAVEK] TM_OCR_CLOSE~~!\n");
        ::KillTimer(m_hWnd, id);
        EndApplication(kSource, __LINE__);
        break;
    case TM_GOBACK_PREVIEW:
        DebugPrint(L"[LumOCR::Timer] TM_GOBACK_PREVIEW\n");
        ::KillTimer(m_hWnd, id);
        CSinglePicBaseGUI::GetInstance()->OnCommand(CMD_STILL_GOBACK_PREVIEW, 0);
        break;
    case TM_MODE_NOTICE:
        DebugPrint(L"[LumOCR::Timer] TM_MODE_NOTICE\n");
        ::KillTimer(m_hWnd, id);
        // ReturnToPreview starts this timer with 3000 ms. On expiry the notice flag is cleared and
        // the screen is redrawn without it.
        CPreviewCameraGUI::GetInstance()->m_bModeNotice = 0;
        CDrawEvent::SendMessage(kSource, __LINE__);
        break;
    case TM_POPUP_BT:
        ::KillTimer(m_hWnd, id);
        DebugPrint(L"[LumOCR] Call HideDialogBoxEx Func. [%ls][%d]\n", kSource, __LINE__);
        DoHideDialogBoxEx(POPUP_BT_PAIRING);
        break;
    default:
        break;  // not one of ours
    }
    return 0;
}

// ---- Popups ----

void CMainFrame::ShowPopup(int type)
{
    // Types outside POPUP_CALL..POPUP_BT_PAIRING are dropped before anything is posted, so this
    // check relies on the order of the popup constants. A call from another thread is posted, so
    // the list and texts change only on the GUI thread.
    if (type < POPUP_CALL || type > POPUP_BT_PAIRING)
        return;
    if (OnGuiThread())
        DoShowPopup(type);
    else
        ::PostMessageW(m_hWnd, WM_POPUP_REQUEST, kPopupShow, type);
}

// When called off the GUI thread this only posts the request, so on return the popup may still be
// listed and shown. Unlike ShowPopup, the type is not range-checked here; DoHideDialogBoxEx
// ignores any type that is not listed.
void CMainFrame::HideDialogBoxEx(int type)
{
    if (OnGuiThread())
        DoHideDialogBoxEx(type);
    else
        ::PostMessageW(m_hWnd, WM_POPUP_REQUEST, kPopupHide, type);
}

// Same hand-off as HideDialogBoxEx. Removal stops no timer and triggers no redraw by itself.
void CMainFrame::RemovePopup(int type)
{
    if (OnGuiThread())
        DoRemovePopup(type);
    else
        ::PostMessageW(m_hWnd, WM_POPUP_REQUEST, kPopupRemove, type);
}

// Shows the head of the list again with freshly loaded texts. No timer is started or stopped. An
// empty list, whose head is 0, leaves everything as it is.
void CMainFrame::ReshowPopup()
{
    if (!OnGuiThread()) {
        ::PostMessageW(m_hWnd, WM_POPUP_REQUEST, kPopupReshow, 0);
        return;
    }
    if (m_nPopupList[0] == 0)
        return;
    LoadPopupTexts(m_nPopupList[0]);
    m_nPopupType = m_nPopupList[0];
    m_bPopupShown = 1;
    CDrawEvent::PostMessage(kSource, __LINE__);
}

// Runs the requests that other threads posted. lParam carries the popup type, which ReshowPopup
// does not use. A request kind other than the four defined above is ignored.
LRESULT CMainFrame::OnPopupRequest(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const int type = static_cast<int>(lParam);
    switch (wParam) {
    case kPopupShow: DoShowPopup(type); break;
    case kPopupHide: DoHideDialogBoxEx(type); break;
    case kPopupRemove: DoRemovePopup(type); break;
    case kPopupReshow: ReshowPopup(); break;
    default: break;
    }
    return 0;
}

// Gathers the current popup's type, button style, line mode, texts and the pressed state of each
// button into one PopupFace. Each pressed flag becomes a bool.
PopupFace CMainFrame::Popup() const
{
    PopupFace face;
    face.type = m_nPopupType.load();
    face.buttonStyle = m_nPopupButtonStyle;
    face.multiLine = m_nPopupMultiLine;
    face.title = m_szPopupTitle;
    face.text1 = m_szPopupText1;
    face.text2 = m_szPopupText2;
    for (int b = 0; b < kPopupButtons; ++b) {
        face.buttons[b] = m_szPopupButton[b];
        face.pressed[b] = m_bPopupPressed[b] != 0;
    }
    return face;
}

// Replaces the first text line only; CopyText cuts it to kPopupTextLength less one characters and
// terminates it.
void CMainFrame::ShortenPopupText(LPCWSTR text) { CopyText(m_szPopupText1, text, kPopupTextLength); }

// Any index other than the left or right soft key, for example -1, is mapped to the centre button.
// So m_bPopupPressed is only indexed by one of these three values.
void CMainFrame::SetPopupButtonPressed(int button, bool pressed)
{
    // Anything but a soft key is the centre button.
    if (button != POPUP_BUTTON_LEFT && button != POPUP_BUTTON_RIGHT)
        button = POPUP_BUTTON_CENTRE;
    m_bPopupPressed[button] = pressed ? 1 : 0;
}

// Empties each string by zeroing only its first character.
void CMainFrame::ClearPopupTexts()
{
    m_szPopupTitle[0] = 0;
    m_szPopupText1[0] = 0;
    m_szPopupText2[0] = 0;
    for (auto& label : m_szPopupButton)
        label[0] = 0;
}

// The list works as a stack whose entry 0 is the popup on screen. Worked case: with [RECOG_FAIL]
// showing and a call arriving, the failure is dropped together with its timer, leaving [CALL]. If
// RECOG_FAIL then arrives while [CALL, SMS] is listed, it is inserted at index 1, giving [CALL,
// RECOG_FAIL, SMS], and its timer starts at once.
void CMainFrame::DoShowPopup(int type)
{
    if (type < POPUP_CALL || type > POPUP_BT_PAIRING)
        return;
    ReloadAutoOff();
    DebugPrint(L"[LumOCR]POPUP MAKE START [%d]\n", type);
    DebugPrint(L"\n >> POPUP List ");
    for (int entry : m_nPopupList)
        DebugPrint(L"[%d] ", entry);
    if (m_nPopupList[0] == 0)
        ClearPopupTexts();
    if (m_nPopupList[0] == POPUP_RECOG_FAIL && type == POPUP_CALL) {
        StopPopupTimer(POPUP_RECOG_FAIL);
        DoRemovePopup(POPUP_RECOG_FAIL);
    }
    // Removing the type first keeps each type in the list at most once. Showing a type that is
    // already listed moves it to the front and restarts its timer.
    DoRemovePopup(type);
    if (m_nPopupList[0] == POPUP_CALL && type == POPUP_RECOG_FAIL) {
        // The failure of the recognition a call stopped waits behind the
        // ringing call, which stays answerable by its keys.
        for (int i = kPopupListSize - 1; i > 1; --i)
            m_nPopupList[i] = m_nPopupList[i - 1];
        m_nPopupList[1] = type;
        StartPopupTimer(type);
        DebugPrint(L"[LumOCR]POPUP MAKE END\n");
        return;
    }
    // Shifting everything down by one makes room at the front; when the list is full, its last
    // entry falls off.
    for (int i = kPopupListSize - 1; i > 0; --i)
        m_nPopupList[i] = m_nPopupList[i - 1];
    m_nPopupList[0] = type;
    m_nPopupType = type;
    LoadPopupTexts(type);
    // What the popup tells the user, for a reader of the log.
    DebugPrint(L"[LumOCR]POPUP SHOWN [%d] %ls: %ls %ls\n", type, m_szPopupTitle, m_szPopupText1, m_szPopupText2);
    // SetTimer with an id that already exists on this window replaces that timer, so the period
    // starts again from now.
    StartPopupTimer(type);
    m_bPopupShown = 1;
    CDrawEvent::PostMessage(kSource, __LINE__);
    DebugPrint(L"[LumOCR]POPUP MAKE END\n");
}

// A type that is not listed, including 0, returns before any timer, list or view change, so the
// follow-up command to go to preview is skipped as well.
void CMainFrame::DoHideDialogBoxEx(int type)
{
    DebugPrint(L"[LumOCR] HideDialogBoxEx start\n");
    DebugPrint(L"[LumOCR] HideDialogBoxEx start[%d]\n", type);
    bool listed = false;
    for (int entry : m_nPopupList)
        listed = listed || (entry != 0 && entry == type);
    if (!listed)
        return;
    StopPopupTimer(type);
    // This is read before DoRemovePopup, because the removal compacts the list and a new popup may
    // move into entry 0.
    const bool wasShown = m_nPopupList[0] == type;
    DoRemovePopup(type);
    if (wasShown) {
        if (m_nPopupList[0] == 0) {
            DebugPrint(L"[LumOCR] popup HIDE!!!\n");
            m_bPopupShown = 0;
            const int view = m_nView;
            if (view == VIEW_PREVIEW || view == VIEW_SINGLE_PICTURE)
                CDrawEvent::PostMessage(kSource, __LINE__);
        } else {
            // The one behind comes back with its texts; its timer runs on.
            m_nPopupType = m_nPopupList[0];
            LoadPopupTexts(m_nPopupList[0]);
            m_bPopupShown = 1;
            CDrawEvent::PostMessage(kSource, __LINE__);
        }
    }
    // A series that had failures waits on the single-picture screen until
    // its popup ends; then its good cards go to the result view.
    if (type == POPUP_RECOG_FAIL && m_options.singleMultiMode == 0 && m_nView == VIEW_SINGLE_PICTURE)
        ::PostMessageW(m_hWnd, WM_MAIN_COMMAND, CMD_STILL_GO_PREVIEW, 0);
    DebugPrint(L"[LumOCR] HideDialogBoxEx End\n");
}

// Clears the first entry equal to type; DoShowPopup keeps entries unique. The remaining entries
// are then compacted in order. Worked case: removing B from [A,B,C] gives [A,0,C] and then
// [A,C,0]. The shown type becomes the new head, which is 0 when the list is empty. m_bPopupShown
// is only ever set here, never cleared, so callers clear it. The result is false for type 0 or a
// type that is not listed.
bool CMainFrame::DoRemovePopup(int type)
{
    int found = -1;
    for (int i = 0; i < kPopupListSize; ++i) {
        if (m_nPopupList[i] == type && type != 0) {
            m_nPopupList[i] = 0;
            found = i;
            DebugPrint(L"[MOZBRIKE] %d is found at %d\n", type, i);
            break;
        }
    }
    if (found < 0)
        return false;
    DebugPrint(L"[TRAVEK] OCR POPUP REMOVE OK TYPE[%d], NO[%d]\n", type, found);
    int next = 0;
    for (int i = 0; i < kPopupListSize; ++i) {
        if (m_nPopupList[i] != 0)
            m_nPopupList[next++] = m_nPopupList[i];
    }
    for (int i = next; i < kPopupListSize; ++i)
        m_nPopupList[i] = 0;
    m_nPopupType = m_nPopupList[0];
    if (next > 0)
        m_bPopupShown = 1;
    return true;
}

// An SMS that arrives on the startup view gets no timer. It then stays until its OK button or
// another hide removes it.
void CMainFrame::StartPopupTimer(int type)
{
    UINT_PTR timer = PopupTimerOf(type);
    if (!timer)
        return;
    // The SMS popup expires only once a view is up.
    if (type == POPUP_SMS && m_nView == VIEW_STARTUP)
        return;
    ::SetTimer(m_hWnd, timer, PopupPeriodOf(type), nullptr);
}

void CMainFrame::StopPopupTimer(int type)
{
    if (UINT_PTR timer = PopupTimerOf(type))
        ::KillTimer(m_hWnd, timer);
}

// The button labels are cleared together with the texts, so no label from an earlier popup
// survives. A call popup gets style 2 with labels in slots 1 and 2. Every other type gets style 1
// with the OK label in slot 0.
void CMainFrame::LoadPopupTexts(int type)
{
    WCHAR text[kPopupTextLength];
    ClearPopupTexts();
    auto title = [&](UINT id) { CopyText(m_szPopupTitle, LoadMuiString(id, text, kPopupTextLength), kPopupTextLength); };
    auto line1 = [&](UINT id) { CopyText(m_szPopupText1, LoadMuiString(id, text, kPopupTextLength), kPopupTextLength); };
    auto line2 = [&](UINT id) { CopyText(m_szPopupText2, LoadMuiString(id, text, kPopupTextLength), kPopupTextLength); };
    m_nPopupMultiLine = 0;
    if (type == POPUP_CALL) {
        CPhoneControl* phone = CPhoneControl::GetInstance();
        title(10);
        CopyText(m_szPopupText1, phone->GetCallerName(), kPopupTextLength);
        CopyText(m_szPopupText2, phone->GetCallerNumber(), kPopupTextLength);
        m_nPopupButtonStyle = 2;
        CopyText(m_szPopupButton[1], LoadMuiString(11, text, kPopupTextLength), kPopupTextLength);
        CopyText(m_szPopupButton[2], LoadMuiString(12, text, kPopupTextLength), kPopupTextLength);
        return;
    }
    m_nPopupButtonStyle = 1;
    CopyText(m_szPopupButton[0], LoadMuiString(IDS_POPUP_OK, text, kPopupTextLength), kPopupTextLength);
    switch (type) {
    case POPUP_SMS: title(13); line1(14); break;
    case POPUP_ALARM:
        title(16);
        // Writes the current local time without seconds; for example, 19:05 becomes "7:05 PM".
        GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, L"h':'mm tt", m_szPopupText1,
                       kPopupTextLength);
        break;
    case POPUP_LOW_BATTERY: title(17); line1(18); break;
    case POPUP_LOW_STORAGE: title(17); line1(19); break;
    case POPUP_LOW_LIGHT: title(17); line1(20); break;
    case POPUP_RECOG_FAIL:
        title(17);
        // A series counts the slots with resultState 0 among its first m_nResultCount slots,
        // capped at kResultSlots, while holding the store's lock. For example, 5 pictures of which
        // 2 have state 0 give "2/5".
        if (m_nResultCount > 1) {
            // A series tells how many of its pictures were not read.
            int failed = 0;
            CResultLock store(m_results);
            for (int i = 0; i < m_nResultCount && i < kResultSlots; ++i)
                failed += store[i].resultState == 0;
            std::swprintf(m_szPopupText1, kPopupTextLength, L"%d/%d", failed, m_nResultCount);
        } else {
            line1(2);
        }
        line2(15);
        break;
    case POPUP_BT_PAIRING: title(264); line1(265); break;
    default: break;
    }
}

// Only a call popup acts on the left key: it is marked answered, drawn, answered and the
// application ends. For any other type the popup only stops being drawn and stays in the list, so
// ReshowPopup can bring it back.
void CMainFrame::ProcessPopupLBtn()
{
    m_bPopupShown = 0;
    if (m_nPopupType == POPUP_CALL) {
        m_bCallAnswered = 1;
        CDrawEvent::SendMessage(kSource, __LINE__);
        CPhoneControl::GetInstance()->Answer();
        EndApplication(kSource, __LINE__);
    }
    DiscardInput();
}

// Ignoring a call removes the call popup through HideDialogBoxEx, which brings back any popup
// behind it and sets m_bPopupShown to 1 again. In the preview view, the two camera controls are
// applied only while focus setting is on.
void CMainFrame::ProcessPopupRBtn()
{
    DebugPrint(L"[LumOCR] CMainFrame::ProcessPopupRBtn start\n");
    m_bPopupShown = 0;
    if (m_nPopupType == POPUP_CALL) {
        m_bRecognitionFailed = 0;
        HideDialogBoxEx(POPUP_CALL);
        CDrawEvent::SendMessage(kSource, __LINE__);
        CPhoneControl::GetInstance()->Ignore();
        if (m_nView == VIEW_PREVIEW) {
            CCommonControl* common = CCommonControl::GetInstance();
            if (common->m_nFocusSetting)
                CDShowControl::GetInstance()->SetAMCameraControl(3, 707, false);
            if (common->m_nFocusSetting)
                CDShowControl::GetInstance()->SetAMCameraControl(3, 708, false);
        }
    }
    DiscardInput();
    DebugPrint(L"[LumOCR] CMainFrame::ProcessPopupRBtn End\n");
}

void CMainFrame::ProcessPopupOkBtn()
{
    m_bPopupShown = 0;
    // The type is copied first, because HideDialogBoxEx replaces m_nPopupType with the next
    // popup's type.
    const int type = m_nPopupType;
    switch (type) {
    case POPUP_SMS:
    case POPUP_ALARM:
    case POPUP_LOW_STORAGE:
    case POPUP_RECOG_FAIL:
    case POPUP_BT_PAIRING:
        DebugPrint(L"[LumOCR] Call HideDialogBoxEx Func. [%ls][%d]\n", kSource, __LINE__);
        HideDialogBoxEx(type);
        break;
    // Low battery kills its timer and ends the application at once instead of waiting for expiry.
    // Call popups and unknown types do nothing here except drop the queued input.
    case POPUP_LOW_BATTERY:
        ::KillTimer(m_hWnd, TM_POPUP_LOW_BATTERY);
        EndApplication(kSource, __LINE__);
        break;
    default:
        break;
    }
    DiscardInput();
}
