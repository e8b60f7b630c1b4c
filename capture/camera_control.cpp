/*
 * Drives camera capture through the CDShowControl graph and the capture state that the GUI thread
 * and the streaming callbacks share. AttachCamera creates the auto-reset events that every capture
 * wait uses, and SetupCaptureGraph registers the three static callbacks that reach this object
 * through GetInstance. A single shot blocks on the still event, which StillCallbackFromStillPin
 * sets. A multishot runs a worker thread that raises m_hPreviewRequest and waits, while
 * PreviewFrameCallback hands the next frame to TakePreviewFrame, which stores it and sets the same
 * still event. The atomic m_nState decides whether a preview frame feeds the screen or a capture.
 */
#include "camera_control.h"

#include "acs_control.h"
#include "app_messages.h"
#include "camcorder_control.h"
#include "capture_host.h"
#include "common_control.h"
#include "dshow_control.h"
#include "player_control.h"
#include "file_control.h"
#include "led_control.h"
#include "settings.h"
#include "shot_control.h"
#include "sound_control.h"
#include "system.h"

namespace {

// The least time in milliseconds from the start of one multishot capture to the next. If a capture
// takes 150 ms, MultishotThreadProc waits up to the remaining 250 ms on the capture event.
constexpr DWORD kMultishotSpacing = 400;
// Shots that fit a kilobyte of storage, by picture quality.
constexpr DWORD kShotKilobytes[3] = {235, 93, 61};
// The effect commands, in the order of the driver's effect codes from 20.
constexpr DWORD kFirstEffectCommand = 0x10016;
// The effect command range is inclusive, so there are 15 commands, mapped in order to driver codes
// 20 to 34.
constexpr DWORD kLastEffectCommand = 0x10024;
constexpr long kFirstEffectCode = 20;

// Writes two debug lines: the first with the line, the function and the module tag, the second
// with hr in hex.
void LogFailure(int line, LPCWSTR function, HRESULT hr)
{
    plat::DebugLine(L"Error:%d-line(%ls||%ls)\r\n    ->", line, function, L".\\CameraControl");
    plat::DebugLine(L"Failed(err=0x%08x)", static_cast<unsigned>(hr));
}

// Auto-reset and unsignalled at first, so each SetEvent releases one wait and that wait clears the
// event again. The result is null on failure, and callers test a handle before they use it.
HANDLE MakeEvent()
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event)
        ResetEvent(event);
    return event;
}

// Takes the handle by reference and leaves it null, so a second call does nothing and AttachCamera
// can create it again.
void CloseEvent(HANDLE& event)
{
    if (event)
        CloseHandle(event);
    event = nullptr;
}

// The capture loops drop pending input: dispatching it would start another
// capture from inside this one.
void DiscardInput()
{
    PumpKeyMessages(FALSE, TRUE);
    PumpMouseMessages(FALSE, TRUE);
}

}  // namespace

CCameraControl::CCameraControl() = default;

// Joins the worker first, because it waits on m_hEvents and must finish before those handles are
// closed.
CCameraControl::~CCameraControl()
{
    JoinMultishot();
    CloseCaptureEvents();
}

// A function-local static, so one mutex serves every instance from its first use. It keeps preview
// frame copies into the common buffer from running at the same time.
std::mutex& CCameraControl::FrameLock()
{
    static std::mutex lock;
    return lock;
}

// If camera init fails, it returns before making any event. On a repeated call only null handles
// are replaced, so existing events keep any pending signal.
HRESULT CCameraControl::AttachCamera()
{
    plat::DebugLine(L">>> %ls", L"CCameraControl::AttachCamera");
    const HRESULT hr = CDShowControl::GetInstance()->InitCamera();
    if (FAILED(hr))
        return hr;
    for (HANDLE& event : m_hEvents)
        if (!event)
            event = MakeEvent();
    if (!m_hPreviewRequest)
        m_hPreviewRequest = MakeEvent();
    plat::DebugLine(L"<<< %ls", L"CCameraControl::AttachCamera");
    return hr;
}

BOOL CCameraControl::IsRunning() const
{
    return m_bRunning.load();
}

// Always returns 1.
int CCameraControl::CloseCaptureEvents()
{
    for (HANDLE& event : m_hEvents)
        CloseEvent(event);
    CloseEvent(m_hPreviewRequest);
    return 1;
}

// The preview is wide only in camera mode (settings mode 0) with the wide preview on. Camcorder
// and player streams both use the camcorder's current video size and stream option. The callbacks
// are static and find this object through GetInstance.
int CCameraControl::SetupCaptureGraph(HWND owner)
{
    m_hOwner = owner;
    CDShowControl* graph = CDShowControl::GetInstance();
    CCamcorderControl* camcorder = CCamcorderControl::GetInstance();
    const bool wide = CCommonControl::GetInstance()->IsWidePreview() && CSettings::GetInstance()->GetMode() == 0;
    const DWORD preview = wide ? RESOLUTION_400_240 : RESOLUTION_320_240;
    const DWORD video = static_cast<DWORD>(camcorder->GetCurrentVideoSize());
    const DWORD option = camcorder->GetStreamOption();
    graph->SetStreamConfig(owner, 0, CAPTURE_MODE_CAMERA, RESOLUTION_1280_960, preview, 0);
    graph->SetStreamConfig(owner, 0, CAPTURE_MODE_CAMCORDER, RESOLUTION_1280_960, video, option);
    graph->SetStreamConfig(owner, 0, CAPTURE_MODE_PLAYER, RESOLUTION_1280_960, video, option);
    graph->m_pfnPreviewCallback = &CCameraControl::PreviewFrameCallback;
    graph->m_pfnStillCallback = &CCameraControl::StillCallbackFromStillPin;
    graph->m_pfnPlayerCallback = &CCameraControl::PlayerFrameCallback;
    return 1;
}

// Opens the camera in the current settings mode. On failure it logs, closes the camera and returns
// 0, leaving m_bRunning untouched.
int CCameraControl::Run()
{
    CDShowControl* graph = CDShowControl::GetInstance();
    const HRESULT hr = graph->OpenCamera(static_cast<DWORD>(CSettings::GetInstance()->GetMode()));
    if (FAILED(hr)) {
        LogFailure(__LINE__, L"CCameraControl::Run", hr);
        plat::DebugLine(L"OCR Init FAILED !!!");
        graph->CloseCamera();
        return 0;
    }
    plat::DebugLine(L"OCR Init SUCCESS !!!");
    m_bRunning = 1;
    return 1;
}

// The state goes back to idle and the preview lock is cleared before RunGraph, so frames from the
// restarted graph are copied to the screen again. Returns TRUE when the graph runs.
BOOL CCameraControl::ResetPreview(int flag)
{
    CCaptureHost& host = CaptureHost();
    CCommonControl* common = CCommonControl::GetInstance();
    host.ResetPreviewScreen();
    // A still under review left the state stopped: the live preview takes frames again.
    m_nState = CAPTURE_STATE_IDLE;
    common->m_bPreviewLock = 0;
    common->SetPreviewBuf();
    CShotControl::GetInstance()->ReleaseShots();
    common->ClearEdgeFound();
    common->m_bExit = 0;
    host.EnterPreviewView();
    // Once here on the GUI thread, not per frame from the streaming thread.
    if (HWND window = GetHwnd(); IsWindow(window))
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return SUCCEEDED(CDShowControl::GetInstance()->RunGraph(flag));
}

BOOL CCameraControl::StopPreview()
{
    return SUCCEEDED(CDShowControl::GetInstance()->StopGraph(0));
}

// The new mode is stored at once, and the old one is kept so that it can be restored. With apply 0
// the mode is only recorded. Modes 0 to 3 change the graph. Any other mode, or a failed graph
// call, restores the previous mode and returns 0. Success signals a start through settings.
int CCameraControl::SetShotMode(int mode, int apply)
{
    const DWORD previous = m_nShotMode.exchange(static_cast<DWORD>(mode));
    if (!apply)
        return 1;
    CDShowControl* graph = CDShowControl::GetInstance();
    HRESULT hr = S_OK;
    switch (mode) {
    case 0: {
        // The preview pin keeps the size SetupCaptureGraph gave it.
        const bool wide = CCommonControl::GetInstance()->IsWidePreview();
        hr = graph->SetResolution(static_cast<DWORD>(GetShotModeSize(0)), wide ? RESOLUTION_400_240 : RESOLUTION_320_240);
        break;
    }
    case 1: hr = graph->SetResolutionPreviewPin(static_cast<DWORD>(GetShotModeSize(1))); break;
    case 2: hr = graph->SetResolutionPreviewPin(static_cast<DWORD>(GetShotModeSize(2))); break;
    case 3:
        InitPanoramashotMode();
        hr = S_OK;
        break;
    default: m_nShotMode = previous; return 0;
    }
    if (FAILED(hr)) {
        m_nShotMode = previous;
        return 0;
    }
    CSettings::GetInstance()->SignalStart(1);
    return 1;
}

// Puts settings and the graph in mode 0, then applies the current shot mode again so the graph's
// resolutions match it.
int CCameraControl::EnterCameraMode()
{
    CSettings* settings = CSettings::GetInstance();
    settings->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_CAMCORDER);
    settings->SetMode(0);
    CCommonControl::GetInstance()->SetGraphMode(0);
    SetShotMode(GetShotMode(), 1);
    return 1;
}

int CCameraControl::GetCaptureOption() const
{
    return static_cast<int>(m_nCaptureOption.load());
}

DWORD CCameraControl::GetState() const
{
    return m_nState.load();
}

void CCameraControl::SetState(DWORD state)
{
    m_nState.store(state);
}

// Indices 0 to 3 each hold 4 bits of one word, and index 4 returns the whole word. With 0x0321,
// index 0 gives 1, index 1 gives 2 and index 2 gives 3. Any other index gives the 320 x 240 code.
int CCameraControl::GetShotModeSize(int index) const
{
    const DWORD sizes = m_nShotModeSizes.load();
    if (index >= 0 && index <= 3)
        return static_cast<int>((sizes >> (4 * index)) & 0xF);
    if (index == 4)
        return static_cast<int>(sizes);
    return RESOLUTION_320_240;
}

// Index 4 replaces the whole word and never touches the graph. Other indices replace their own 4
// bits, with the value masked to 4 bits. For index 2, value 5 on 0x0321: the shift is 8, clearing
// 0x0F00 leaves 0x0021, and setting the bits gives 0x0521. An index outside 0 to 4 returns 0.
int CCameraControl::SetShotModeSize(int index, int value, int apply)
{
    if (index < 0 || index > 4)
        return 0;
    if (index == 4) {
        m_nShotModeSizes = static_cast<DWORD>(value);
        return 1;
    }
    const DWORD shift = 4 * static_cast<DWORD>(index);
    const DWORD sizes = m_nShotModeSizes.load();
    m_nShotModeSizes = (sizes & ~(0xFu << shift)) | ((static_cast<DWORD>(value) & 0xF) << shift);
    if (!apply)
        return 1;
    // A still size applies only to the camera: in camcorder mode it would
    // become the video size.
    if (CSettings::GetInstance()->GetMode() != 0)
        return 1;
    CDShowControl* graph = CDShowControl::GetInstance();
    HRESULT hr;
    if (index == 0) {
        const bool wide = CCommonControl::GetInstance()->IsWidePreview();
        hr = graph->SetResolution(static_cast<DWORD>(value), wide ? RESOLUTION_400_240 : RESOLUTION_320_240);
    } else {
        hr = graph->SetResolutionPreviewPin(static_cast<DWORD>(value));
    }
    return SUCCEEDED(hr) ? 1 : 0;
}

// Uses the current shot mode as the index, so a mode above 4 changes nothing and returns 0.
int CCameraControl::SetCurrentShotModeSize(int value)
{
    return SetShotModeSize(GetShotMode(), value, 1);
}

// An index outside 0 to 7, such as a whole word from mode 4 that is above 7, leaves both outputs
// as they were. Callers therefore preset them, as InitPanoramashotMode does with 0.
void CCameraControl::GetShotSize(LONG* width, LONG* height) const
{
    const int mode = GetShotMode();
    const int index = mode > 4 ? static_cast<int>(RESOLUTION_320_240) : GetShotModeSize(mode);
    if (index < 0 || index > 7)
        return;
    *width = CCommonControl::GetResolutionWidth(index);
    *height = CCommonControl::GetResolutionHeight(index);
}

// These Apply helpers ignore the graph's result and always return 0.
int CCameraControl::ApplyPreviewResolution()
{
    CDShowControl::GetInstance()->SetResolutionPreviewPin(static_cast<DWORD>(GetShotModeSize(2)));
    return 0;
}

// Uses the 320 x 240 preview whatever IsWidePreview says.
int CCameraControl::ApplyShotModeSize0()
{
    CDShowControl::GetInstance()->SetResolution(static_cast<DWORD>(GetShotModeSize(0)), RESOLUTION_320_240);
    return 0;
}

int CCameraControl::ApplyShotModeSize1()
{
    CDShowControl::GetInstance()->SetResolutionPreviewPin(static_cast<DWORD>(GetShotModeSize(1)));
    return 0;
}

// Applies mode 3's size to the preview pin. The logged size follows the current shot mode, which
// may not be 3.
int CCameraControl::InitPanoramashotMode()
{
    CDShowControl::GetInstance()->SetResolutionPreviewPin(static_cast<DWORD>(GetShotModeSize(3)));
    LONG width = 0;
    LONG height = 0;
    GetShotSize(&width, &height);
    plat::DebugLine(L"InitPanoramashotMode() - Current width : %d, height : %d\n", static_cast<int>(width),
                    static_cast<int>(height));
    return 0;
}

// Option 1 maps to 917, option 2 to 918 and anything else to 916, written as camera control
// property 3. The option is stored even when it is out of range.
void CCameraControl::SetCaptureOption(int option, int apply)
{
    m_nCaptureOption = static_cast<DWORD>(option);
    if (!apply)
        return;
    const long code = option == 1 ? 917 : option == 2 ? 918 : 916;
    CDShowControl::GetInstance()->SetAMCameraControl(3, code, false);
}

// A command outside the range maps to code 20, the same as the first command. For example, 0x1001A
// maps to 24. The command is stored even when apply is 0.
void CCameraControl::SetEffectCommand(DWORD command, int apply)
{
    m_nEffectCommand = command;
    const long code = command >= kFirstEffectCommand && command <= kLastEffectCommand
                          ? static_cast<long>(command - kFirstEffectCommand) + kFirstEffectCode
                          : kFirstEffectCode;
    if (apply)
        CDShowControl::GetInstance()->SetAMVideoProcAmp(6, code, false);
}

// An option of 3 or more uses the first divisor. With 4700 free and option 1, the result is 4700 /
// 93 = 50.
DWORD CCameraControl::GetRemainingShots()
{
    const DWORD option = m_nCaptureOption.load();
    return CFileControl::GetInstance()->GetStorageFreeSpace() / kShotKilobytes[option < 3 ? option : 0];
}

// Mode 1 starts the worker and returns 0. Modes 2 and 3 start nothing and return 1. Every other
// mode takes a blocking single shot.
int CCameraControl::CameraCapture()
{
    switch (GetShotMode()) {
    case 1: return StartMultishot();
    case 2:
    case 3: return 1;
    default: return SingleshotCapture();
    }
}

// Blocks the calling thread until the still arrives, is refused or times out. Only a success posts
// WM_SINGLE_SHOT. Always returns 0.
int CCameraControl::SingleshotCapture()
{
    m_nState = CAPTURE_STATE_SINGLE;
    const HRESULT hr = CaptureFromStillPin();
    if (FAILED(hr)) {
        // Nothing will come: the preview is live again and the screen free.
        m_nState = CAPTURE_STATE_IDLE;
        CaptureHost().ClearCaptureBusy();
    } else {
        PostMessageW(GetHwnd(), WM_SINGLE_SHOT, 0, kShotDoneParam);
    }
    return 0;
}

// Both flags are cleared before the capture starts, so a trigger or refusal left from an earlier
// shot cannot end this one. The loop waits in slices of at most 2 s up to kStillWaitLimit. A still
// counts only while m_bRetrigger is clear, and a refusal set by the still callback returns E_FAIL.
HRESULT CCameraControl::CaptureFromStillPin()
{
    plat::DebugLine(L"CCameraControl::CaptureFromStillPin(void)");
    if (!m_hEvents[kStillEvent])
        return E_FAIL;
    CACSControl::GetInstance()->GetAll();
    CLedControl::GetInstance()->Blink(100, 1);
    m_bRetrigger = 0;
    m_bStillRefused = 0;
    CSoundControl* sound = CSoundControl::GetInstance();
    sound->PlayShutter(sound->GetShutterIndex());
    const HRESULT hr = CDShowControl::GetInstance()->CameraCapture();
    if (FAILED(hr))
        return hr;

    // Bounded: a still that never comes ends the capture as a failure.
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= kStillWaitLimit)
            return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        const DWORD left = kStillWaitLimit - spent;
        // With 1500 ms left the slice is 1500, and with 5000 ms left it is 2000.
        const DWORD result = WaitForMultipleObjects(kEventCount, m_hEvents, FALSE, left < 2000 ? left : 2000);
        if (m_bStillRefused.load())
            return E_FAIL;
        if (result == WAIT_OBJECT_0 + kStillEvent && !m_bRetrigger.load())
            return S_OK;
        if (result == WAIT_OBJECT_0 + kTriggerA || result == WAIT_OBJECT_0 + kTriggerB) {
            // A still that arrives here ends the capture as it would outside.
            if (WaitForSingleObject(m_hEvents[kStillEvent], left < 1000 ? left : 1000) == WAIT_OBJECT_0 &&
                !m_bRetrigger.load())
                return S_OK;
            continue;
        }
        // A slice timeout or the capture event lands here: input is dropped and the wait goes on.
        DiscardInput();
    }
}

// Sets the state, then raises the request that TakePreviewFrame waits for on the streaming thread.
// The multishot worker passes noInputFlush as 1, so it never pumps messages on its own thread. A
// stop ends the wait with E_ABORT only in shot mode 1.
HRESULT CCameraControl::CaptureFromPreviewPin(int noInputFlush)
{
    plat::DebugLine(L"CCameraControl::CaptureFromPreviewPin(void)");
    if (!m_hEvents[kStillEvent] || !m_hPreviewRequest)
        return E_FAIL;
    CACSControl::GetInstance()->GetAll();
    CLedControl::GetInstance()->Blink(100, 1);
    m_nState = CAPTURE_STATE_PREVIEW_REQUESTED;
    SetEvent(m_hPreviewRequest);
    const DWORD start = GetTickCount();
    for (;;) {
        if (m_bMultishotStop.load() && GetShotMode() == 1)
            return E_ABORT;
        const DWORD spent = GetTickCount() - start;
        if (spent >= kStillWaitLimit)
            return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        const DWORD left = kStillWaitLimit - spent;
        const DWORD result = WaitForMultipleObjects(kEventCount, m_hEvents, FALSE, left < 1000 ? left : 1000);
        if (result == WAIT_OBJECT_0 + kStillEvent) {
            if (GetShotMode() == 1)
                CaptureHost().OnMultishotFrame();
            return S_OK;
        }
        if (result == WAIT_OBJECT_0 + kTriggerA || result == WAIT_OBJECT_0 + kTriggerB) {
            if (WaitForSingleObject(m_hEvents[kStillEvent], left < 1000 ? left : 1000) == WAIT_OBJECT_0) {
                if (GetShotMode() == 1)
                    CaptureHost().OnMultishotFrame();
                return S_OK;
            }
            continue;
        }
        if (!noInputFlush)
            DiscardInput();
    }
}

// Captures until the shot store is full or a stop is set. A failed capture ends the loop only when
// a stop caused it; a timeout starts another capture. At the end, exchange lets only the side that
// first sets the stop flag post WM_MULTI_SHOT_DONE, and MultishotCaptureStop flips it the same
// way.
DWORD CCameraControl::MultishotThreadProc(LPVOID parameter)
{
    auto* self = static_cast<CCameraControl*>(parameter);
    CShotControl* shots = CShotControl::GetInstance();
    while (shots->GetShotCount() < CShotControl::kCapacity && !self->m_bMultishotStop.load()) {
        const DWORD start = GetTickCount();
        if (FAILED(self->CaptureFromPreviewPin(1)) && self->m_bMultishotStop.load())
            break;
        const DWORD spent = GetTickCount() - start;
        // The stop event cuts the spacing short.
        if (spent < kMultishotSpacing && !self->m_bMultishotStop.load())
            WaitForSingleObject(self->m_hEvents[kCaptureEvent], kMultishotSpacing - spent);
    }
    // An early stop posts the end itself.
    if (!self->m_bMultishotStop.exchange(1))
        PostMessageW(self->GetHwnd(), WM_MULTI_SHOT_DONE, 0, kShotDoneParam);
    return 0;
}

// Joins any earlier worker before the events are reset and the flag is cleared. If the thread
// cannot be made, the stop flag is set again, so TakePreviewFrame ignores requests. Always returns
// 0.
int CCameraControl::StartMultishot()
{
    JoinMultishot();
    // What an earlier sequence left signalled would cut the first spacing
    // short or end the first capture before its frame.
    for (HANDLE event : {m_hEvents[kStillEvent], m_hEvents[kCaptureEvent], m_hPreviewRequest})
        if (event)
            ResetEvent(event);
    m_bMultishotStop = 0;
    m_hMultishotThread = CreateThread(nullptr, 65535, &CCameraControl::MultishotThreadProc, this, 0, nullptr);
    if (!m_hMultishotThread)
        m_bMultishotStop = 1;
    return 0;
}

// Sets the stop and the capture event so the spacing wait ends at once. A capture in progress sees
// the stop within its wait slice of at most 1 s. The wait for the thread has no limit.
void CCameraControl::JoinMultishot()
{
    if (!m_hMultishotThread)
        return;
    m_bMultishotStop = 1;
    if (m_hEvents[kCaptureEvent])
        SetEvent(m_hEvents[kCaptureEvent]);
    WaitForSingleObject(m_hMultishotThread, INFINITE);
    CloseHandle(m_hMultishotThread);
    m_hMultishotThread = nullptr;
}

// The stop is set under m_multishotLock, which TakePreviewFrame also holds while it stores a
// frame, so no frame is added between that check and the stop. wasRunning is true only if a worker
// exists and this call was the one that set the flag.
int CCameraControl::MultishotCaptureStop()
{
    bool wasRunning;
    {
        std::lock_guard<std::mutex> lock(m_multishotLock);
        wasRunning = m_hMultishotThread && !m_bMultishotStop.exchange(1);
    }
    JoinMultishot();
    // A request the stopped sequence left would add a frame after the stop.
    if (m_hPreviewRequest)
        ResetEvent(m_hPreviewRequest);
    if (wasRunning)
        PostMessageW(GetHwnd(), WM_MULTI_SHOT_DONE, 0, kShotDoneParam);
    return 0;
}

// Acts only in shot mode 1. Always returns 0.
int CCameraControl::CameraCaptureStop()
{
    plat::DebugLine(L"CameraCaptureStop");
    if (GetShotMode() == 1)
        MultishotCaptureStop();
    return 0;
}

// Wakes the worker's spacing wait and any capture loop that waits on m_hEvents.
void CCameraControl::SignalCaptureEvent()
{
    if (m_hEvents[kCaptureEvent])
        SetEvent(m_hEvents[kCaptureEvent]);
}

// Ignored unless the state has a busy bit. In camera multishot mode it refuses once one more shot
// would fill the store: with 8 shots and a capacity of 9, 8 + 1 >= 9 refuses. In mode 1, when
// settings flag bit 0 is clear, a 500 ms input flush timer starts.
int CCameraControl::Trigger(int which)
{
    if (!(m_nState.load() & CAPTURE_STATE_BUSY_BITS))
        return 0;
    CSettings* settings = CSettings::GetInstance();
    if (settings->GetMode() == 0 && GetShotMode() == 1 &&
        CShotControl::GetInstance()->GetShotCount() + 1 >= CShotControl::kCapacity)
        return 0;
    m_bRetrigger = 1;
    if (HANDLE event = m_hEvents[which])
        SetEvent(event);
    if (settings->GetMode() == 1 && !(settings->GetFlags() & 0x1))
        CSystem::GetInstance()->SetInputFlushTimer(TRUE, 500);
    return 1;
}

int CCameraControl::TriggerCapture()
{
    return Trigger(kTriggerA);
}

int CCameraControl::TriggerCapture2()
{
    return Trigger(kTriggerB);
}

// Runs on the streaming thread and can hold it for up to 1 s per frame while waiting for a
// request. The auto-reset wait uses up the request. A frame is stored only while a multishot is
// still running. The size is a 4:2:0 frame: 320 x 240 gives 115200 bytes.
DWORD CCameraControl::TakePreviewFrame(BYTE* frame, LONG width, LONG height)
{
    if (GetShotMode() == 0 || !m_hPreviewRequest)
        return 0;
    const DWORD result = WaitForSingleObject(m_hPreviewRequest, 1000);
    if (result == WAIT_OBJECT_0) {
        std::lock_guard<std::mutex> lock(m_multishotLock);
        if (GetShotMode() == 1 && !m_bMultishotStop.load()) {
            const DWORD bytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 3 / 2;
            CShotControl::GetInstance()->AddShot(SHOT_KIND_PREVIEW, frame, bytes, width, height);
            m_nState = CAPTURE_STATE_PREVIEW_TAKEN;
            SetEvent(m_hEvents[kStillEvent]);
        }
    } else if (result == WAIT_TIMEOUT) {
        DWORD expected = CAPTURE_STATE_PREVIEW_REQUESTED;
        // Returns to idle only if the state is still the request, so a state set meanwhile by
        // another thread stays.
        m_nState.compare_exchange_strong(expected, CAPTURE_STATE_IDLE);
    }
    return 0;
}

// The sign of height is dropped. While the state has the idle bits, frames go to the screen
// buffer. A busy worker drops the frame and returns 1. Outside the camera, camcorder and setting
// screens nothing is copied. Otherwise the frame is copied under FrameLock unless the preview is
// locked. In every other state the frame goes to TakePreviewFrame.
DWORD CCameraControl::PreviewFrameCallback(BYTE* frame, DWORD /*length*/, LONG width, LONG height)
{
    CCameraControl* self = CCameraControl::GetInstance();
    if (height < 0)
        height = -height;
    if (self->m_nState.load() & CAPTURE_STATE_IDLE) {
        CCommonControl* common = CCommonControl::GetInstance();
        if (common->IsWorkerBusy()) {
            common->NoteDroppedFrame();
            return 1;
        }
        if (!CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_CAMERA | GUI_STATUS_CAMCORDER | GUI_STATUS_SETTING))
            return 0;
        std::lock_guard<std::mutex> lock(FrameLock());
        if (!common->m_bPreviewLock.load() && SUCCEEDED(common->CopyFrame(frame, width, height)))
            common->SignalFrame();
        return 0;
    }
    self->TakePreviewFrame(frame, width, height);
    return 0;
}

// If the shot store refuses the frame, the refused flag is set before the capture event. The woken
// CaptureFromStillPin then sees the flag and returns E_FAIL instead of waiting out its limit.
DWORD CCameraControl::StillCallbackFromStillPin(BYTE* frame, DWORD length, LONG width, LONG height)
{
    CCameraControl* self = CCameraControl::GetInstance();
    if (height < 0)
        height = -height;
    plat::DebugLine(L"StillCallbackFromStillPin Width : %d, Height : %d, Size : %d", static_cast<int>(width),
                    static_cast<int>(height), static_cast<int>(length));
    CCommonControl* common = CCommonControl::GetInstance();
    if (common->GetLightMode() != 0)
        common->SetLightOff(0);
    CaptureHost().SetStillSize(width, height);
    if (!CShotControl::GetInstance()->AddShot(SHOT_KIND_STILL, frame, length, width, height)) {
        // The waiting capture ends as a failure instead of waiting on.
        self->m_bStillRefused = 1;
        if (self->m_hEvents[kCaptureEvent])
            SetEvent(self->m_hEvents[kCaptureEvent]);
        return static_cast<DWORD>(E_FAIL);
    }
    if (self->m_hEvents[kStillEvent])
        SetEvent(self->m_hEvents[kStillEvent]);
    return 0;
}

DWORD CCameraControl::PlayerFrameCallback(BYTE* frame, DWORD /*length*/, LONG width, LONG height)
{
    // The played frames go to the movie screen, not to the preview buffer.
    CPlayerControl::GetInstance()->DeliverFrame(frame, width, height < 0 ? -height : height);
    return 0;
}
