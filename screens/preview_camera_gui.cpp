// The camera preview: its images, its state and the commands it answers.
#include "preview_camera_gui.h"

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <vector>

#include "camera_control.h"
#include "ce_container.h"
#include "debug_print.h"
#include "display.h"
#include "dshow_control.h"
#include "gui_stack.h"
#include "notification.h"
#include "preview_camera_shared.h"
#include "review_gui.h"
#include "settings.h"
#include "system.h"
#include "utility.h"

namespace {

// Bit in a container's m_dwFlags; CMD_POP_MENU and CMD_SHUTTER_CONTROL pop the stack's top
// container only when this bit is set, so a top container without it stays open.
constexpr DWORD kContainerModal = 1u << 21;

}  // namespace

using namespace preview_camera;

// The bar's looks are set to their defaults first, then the images are loaded; later LoadResource
// calls skip ids that are already held.
CPreviewCameraGUI::CPreviewCameraGUI()
{
    ResetState();
    LoadResource();
}

CPreviewCameraGUI::~CPreviewCameraGUI() { UnloadResource(); }

// Collects every image id the bars and the popup draw from, then loads each id that m_images
// lacks, so a call after UnloadResource reloads all of them and a call with the map full loads
// none.
int CPreviewCameraGUI::LoadResource()
{
    CBaseGUI::LoadResource();
    std::vector<UINT> ids;
    // Inclusive range: kSingleBase 10000 up to kIndicatorBase + 3 = 10024, which is 25 ids.
    for (UINT id = kSingleBase; id <= kIndicatorBase + 3; ++id)
        ids.push_back(id);
    // Inclusive range 10301 up to 10310, which is 10 ids and takes in the frame, the left, centre
    // and right pieces and the icons.
    for (UINT id = kPopupFrame; id <= kPopupIcons + 2; ++id)
        ids.push_back(id);
    for (const auto& button : kMultiImages)
        for (UINT id : button)
            ids.push_back(id);
    // The count check also loads repeated ids once; 10100 appears twice in series button 1, and
    // the second entry finds it already loaded.
    for (UINT id : ids)
        if (!m_images.count(id))
            m_images[id] = CeLoadImage(id);
    return 0;
}

int CPreviewCameraGUI::UnloadResource()
{
    // Once the map is cleared, nothing can be drawn from it until LoadResource runs again;
    // OnPreviewStarted does that.
    m_images.clear();
    return 0;
}

void CPreviewCameraGUI::SetModeNotice(BOOL on)
{
    // The byte stores only 0 or 1. Only the on call starts the 3000 ms TM_MODE_NOTICE timer; an
    // off call leaves any timer that is running as it is.
    m_bModeNotice = on ? 1 : 0;
    if (on)
        SetTimer(GetHwnd(), TM_MODE_NOTICE, 3000, nullptr);
}

// Restores only the bar's looks and the popup's rectangles. Single buttons become normal, series
// buttons 1 and 2 normal and 3 and 4 disabled, and no button is pressed; shot flags stay as they
// are.
void CPreviewCameraGUI::ResetState()
{
    for (int& state : m_nSingleState)
        state = BAR_NORMAL;
    m_nSinglePressed = 0;
    m_nMultiState[0] = m_nMultiState[1] = BAR_NORMAL;
    m_nMultiState[2] = m_nMultiState[3] = BAR_DISABLED;
    m_nMultiPressed = 0;
    m_rcPopup = RECT{};
    for (RECT& r : m_rcPopupText)
        r = RECT{};
    for (RECT& r : m_rcPopupButtons)
        r = RECT{};
}

void CPreviewCameraGUI::ResetAndRedraw()
{
    // Also clears the pending shot and the focus indicator, and posts the redraw rather than
    // drawing at once.
    ResetState();
    m_bShotPending = 0;
    Host().SetFocusIndicator(0);
    RedrawLater();
}

// ---- Commands ----

int CPreviewCameraGUI::OnCommand(DWORD command, DWORD argument)
{
    // Commands this screen handles itself; every other command goes to CPreviewGUI::OnCommand
    // through the default case.
    CScreenHost& host = Host();
    CSettings* settings = CSettings::GetInstance();
    CCameraControl* camera = CCameraControl::GetInstance();
    switch (command) {
    case CMD_PREVIEW_STARTED: return OnPreviewStarted(command, argument);
    case CMD_PREVIEW_STOPED:
        OnPreviewStopped();
        return 0;
    case CMD_TAKE_PICTURE:
        // Key and mouse messages queued before the shot are pumped out first, so input made while
        // the shutter was pressed does not act afterwards.
        PumpKeyMessages(FALSE, TRUE);
        PumpMouseMessages(FALSE, TRUE);
        if (settings->IsGUIStatus(GUI_STATUS_CAPTURING)) {
            Common()->CancelSelfTimer();
            m_bShotPendingWord = 0;
        }
        settings->RemoveGUIStatus(0x2400);
        // With a self timer set, the capture waits for CMD_SELF_TIMER_END, which is what calls
        // CameraCapture.
        if (Common()->IsSelfTimerSet())
            Common()->StartSelfTimer();
        else
            camera->CameraCapture();
        return 0;
    case CMD_SHUTTER_RELEASED:
        m_bShotPending = 0;
        camera->CameraCaptureStop();
        return 0;
    case CMD_SELF_TIMER_END: camera->CameraCapture(); return 0;
    case CMD_APPLY_PREVIEW_RESOLUTION: camera->ApplyPreviewResolution(); return 0;
    case CMD_POP_MENU:
        if (CeContainer* top = m_pStack->Top(); top && (top->m_dwFlags & kContainerModal))
            m_pStack->Pop(TRUE);
        return 0;
    case CMD_SHUTTER_CONTROL:
        // While the capturing status is set, this ends it and signals the camera. Otherwise a
        // modal top container first launches its pressed child's command, but only when that child
        // is not the focused one, and is then popped.
        if (settings->IsGUIStatus(GUI_STATUS_CAPTURING)) {
            settings->RemoveGUIStatus(GUI_STATUS_CAPTURING);
            camera->SignalCaptureEvent();
        } else if (CeContainer* top = m_pStack->Top(); top && (top->m_dwFlags & kContainerModal)) {
            if (top->m_pPressed && top->m_pPressed != top->m_pFocused)
                top->Launch(top->m_pPressed->m_dwCommandId, FALSE);
            m_pStack->Pop(TRUE);
        }
        return 0;
    case CMD_CONTROLS_SHOW:
        // The controls are shown again: the root's children are removed and the screen is drawn at
        // once by a sent, not posted, redraw.
        settings->SetControlsHidden(FALSE);
        m_pRoot->RemoveAll();
        RedrawNow();
        return 0;
    case CMD_CONTROLS_HIDE: settings->SetControlsHidden(TRUE); return 0;
    case CMD_SWITCH_CARD_DOCUMENT:
        // Switching between card and document throws the set's pictures away first, then rearms
        // the automatic shot for the new mode with the preview shown.
        DeleteSetPictures();
        DebugPrint(L"PREVIEW_CAMERA - CMD_SWITCH_CARD_DOCUMENT %d\n", host.SwitchCardDocument());
        UpdateAutoShotWord(true);
        SetModeNotice(TRUE);
        // The notice and the released button are drawn now, not when the
        // notice's time runs out.
        RedrawLater();
        return 0;
    case CMD_SWITCH_SINGLE_MULTI:
        // Switching between single and series mode likewise empties the set, and it also drops any
        // request to read the set.
        DeleteSetPictures();
        host.AskSetRead(false);
        DebugPrint(L"PREVIEW_CAMERA - CMD_SWITCH_SINGLE_MULTI %d\n", host.SwitchSingleSeries());
        RedrawLater();
        return 0;
    case CMD_TO_THUMBNAILS:
    case CMD_TO_SETTINGS:
        DeleteSetPictures();
        (command == CMD_TO_THUMBNAILS ? m_bThumbnailView : m_bSettingMenu) = 1;
        Common()->m_bExit = 1;
        CDShowControl::GetInstance()->StopGraph(0);
        return 0;
    case CMD_PREVIEW_AUTO_SHOT: AutoShot(); return 0;
    case CMD_REVIEW_MULTI_SHOW: return CReviewMultiCapturedGUI::GetInstance()->OnOpen();
    case CMD_DELETE_LAST_PICTURE: DeleteLastPicture(); return 0;
    default: return CPreviewGUI::OnCommand(command, argument);
    }
}

// A call that is ringing or running closes the program at once; otherwise this reloads the images,
// stops media playback and rearms the popup timers.
int CPreviewCameraGUI::OnPreviewStarted(DWORD command, DWORD argument)
{
    CScreenHost& host = Host();
    CSettings* settings = CSettings::GetInstance();
    DebugPrint(L"PREVIEW_CAMERA - CMD_PREVIEW_STARTED\n");
    CNotification* phone = CNotification::GetInstance();
    if (phone->IsCallCalling()) {
        DebugPrint(L"Call End Process\n");
        host.CloseProgram();
        return 0;  // the close deletes the screens
    }
    // The stop and the single-picture screen let the images go; the
    // popups and the bar drawn from here on need them again.
    LoadResource();
    CUtility* utility = CUtility::GetInstance();
    utility->StopMediaPlayer();
    utility->PauseMediaPlayers();
    utility->StopRadioPlayback();
    const int popup = host.TopPopup();
    DebugPrint(L"TOP POPUP -> [%d] >>>>>>>>>>>>>>>>>>>>\n", popup);
    if (PopupShown()) {
        // Popup timers: 5000 ms for the SMS popup, 3000 ms for the low-battery popup.
        if (popup == POPUP_SMS)
            SetTimer(GetHwnd(), TM_POPUP_SMS, 5000, nullptr);
        else if (popup == POPUP_LOW_BATTERY)
            SetTimer(GetHwnd(), TM_POPUP_LOW_BATTERY, 3000, nullptr);
        ResetAndRedraw();
    }
    // The incoming-call popup is shown only when no other popup is up; a video call closes the
    // program instead, and nothing after the close runs.
    if (phone->IsIncomingVoiceCall() && !PopupShown()) {
        ShowPopup(POPUP_CALL);
    } else if (phone->GetVTCallState()) {
        DebugPrint(L"Call End Process\n");
        host.CloseProgram();
        return 0;
    }
    // A zero battery reading shows the low-battery popup, even if another popup is already up.
    if (!phone->ReadBatteryLevel())
        ShowPopup(POPUP_LOW_BATTERY);
    CSystem::GetInstance()->LogMemoryStatus(0);
    host.EndCapture();
    host.SetShutterPressed(false);
    // A shot that went on to the recognition ends here: the bar takes touches again.
    m_bCapturePending = 0;
    m_bShotPending = 0;
    host.EnterView(VIEW_PREVIEW);
    // Under a forced exit, the base handling closes the program, so the screen state is left
    // untouched.
    if (settings->GetFlags() & SETTINGS_FLAG_FORCE_EXIT) {
        CPreviewGUI::OnCommand(command, argument);
        return 0;  // the program ends
    }
    CPreviewGUI::OnCommand(command, argument);
    // Input that arrived while the base class was handling the start is pumped out as well.
    PumpKeyMessages(FALSE, TRUE);
    PumpMouseMessages(FALSE, TRUE);
    ResetState();
    host.AskSetRead(false);
    // OnPreviewStopped blocks surface drawing before it opens another view; the block is lifted
    // here.
    host.SetSurfaceDrawBlocked(0);
    // All-zero edges make the guide markers show that no edge is found (see EdgeFlags).
    Common()->SetEdgeRect(RECT{0, 0, 0, 0});
    UpdateAutoShotWord(true);
    RedrawNow();
    // Input made before this point was let go above; from here it counts.
    DebugPrint(L"PREVIEW_CAMERA - ready for input\n");
    return 0;
}

void CPreviewCameraGUI::OnPreviewStopped()
{
    CScreenHost& host = Host();
    DebugPrint(L"PREVIEW_CAMERA - CMD_PREVIEW_STOPED\n");
    DebugPrint(L"PREVIEW_CAMERA - CMD_PREVIEW_STOPED : Unload Resource\n");
    // The automatic shot is disarmed and the images are freed before any other view opens.
    UpdateAutoShotWord(false);
    UnloadResource();
    // Each byte is taken as it is acted on, so a later stop opens nothing.
    if (m_bSettingMenu) {
        // Surface drawing is blocked and the worker is held off with the display's destroy call,
        // then the setting view's message is sent and handled before this returns.
        host.SetSurfaceDrawBlocked(1);
        CCommonControl::GetInstance()->HoldWorkerOff(&CDisplay::DestroyInstance);
        SendMessageW(GetHwnd(), WM_SHOW_SETTING_VIEW, 0, 0);
    }
    if (m_bThumbnailView) {
        m_bThumbnailView = 0;
        host.SetSurfaceDrawBlocked(1);
        CCommonControl::GetInstance()->HoldWorkerOff(&CDisplay::DestroyInstance);
        SendMessageW(GetHwnd(), WM_SHOW_THUMBNAIL_VIEW, 0, 0);
    }
}

// The series' last picture goes, file and slot, and the next shot takes its place.
void CPreviewCameraGUI::DeleteLastPicture()
{
    CScreenHost& host = Host();
    const int current = host.CurrentSlot();
    // The last shot's slot is current - 1, or 0 when current is 0. For example, current 3 frees
    // slot 2 and rewinds to 2, so the next shot fills slot 2.
    const int slot = current > 0 ? current - 1 : 0;
    {
        CResultAccess store(host);
        // The file is deleted only when the slot holds a picture, but the slot is freed in both
        // cases; the closing brace ends the store's access before the rewind.
        if (store[slot].HasPicture())
            DeleteFileW(store.PicturePath(slot).c_str());
        store.Free(slot);
    }
    host.RewindShots(slot);
    RedrawNow();
}

int CPreviewCameraGUI::OnClose()
{
    DebugPrint(L"CPreviewCameraGUI::OnClose\n");
    // Frees the images and then closes the program, which deletes the screens.
    UnloadResource();
    DebugPrint(L"Call End Process\n");
    Host().CloseProgram();
    return 0;
}
