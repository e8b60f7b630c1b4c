/*
 * Holds the capture settings of one camera and runs a worker thread that shows and examines
 * preview frames. Setters turn the UI's indices into numeric codes, send them through the
 * CDShowControl singleton, and keep the chosen index in a member. A self-timer counts down on
 * one-second multimedia timer ticks, plays sounds, blinks the LED and posts a command when it
 * ends. Frames come in through CopyFrame into a shared buffer, and SignalFrame wakes the worker,
 * which runs auto-shot edge detection, fills the panel image and draws the back buffer.
 * m_bPreviewLock and m_bWorkerBusy let the GUI thread keep the worker out while buffers change.
 */
#include "common_control.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "LumOCREngine.h"
#include "camcorder_control.h"
#include "camera_control.h"
#include "capture_host.h"
#include "dshow_control.h"
#include "led_control.h"
#include "pixels/EdgePreview.h"
#include "pixels/ImgUtil.h"
#include "settings.h"
#include "sound_control.h"
#include "system.h"

namespace {

// Five seconds of a 30 fps preview between two count lines.
constexpr unsigned kFramesPerCountLine = 150;
// Width and height pairs, picked by a resolution index from 0 to 7; the getters below fall back to
// entry 0 for any other index.
constexpr int kResolution[8][2] = {{2560, 1920}, {2048, 1536}, {1600, 1200}, {1280, 960},
                                   {640, 480},   {400, 240},   {320, 240},   {176, 144}};
// Self-timer seconds for each self-timer mode 0 to 3; mode 0 means no countdown.
constexpr int kCountdown[4] = {0, 2, 5, 10};
// Timer id for a countdown started in camera mode (GetMode() 0), and the camcorder one below;
// SelfTimerTick tells them apart by id.
constexpr UINT kCameraTimer = 1;
constexpr UINT kCamcorderTimer = 2;
// One 320x240 frame in 4:2:0 layout: 76800 luma bytes plus half as much chroma, 115200 bytes.
constexpr DWORD kFrameBufferBytes = 320 * 240 * 3 / 2;
// A 400x240 panel image at two bytes per pixel, 192000 bytes.
constexpr DWORD kPanelImageBytes = 400 * 240 * 2;
constexpr DWORD kWorkPlaneBytes = 460800;

// Property 3 of the camera control, property 7 (the light).
constexpr long kProperty = 3;
constexpr long kLight = 7;

// Maps a value from -3 to 3 onto the table. For example, -1 reads table[2]. Any other value gives
// `otherwise`.
long SevenStep(int value, const long (&table)[7], long otherwise)
{
    // value + 3 brings -3..3 into the table's index range 0..6.
    return value >= -3 && value <= 3 ? table[value + 3] : otherwise;
}

// Returns the countdown seconds for a self-timer mode, or 0 for an unknown mode.
int CountdownOf(int mode)
{
    return mode >= 0 && mode <= 3 ? kCountdown[mode] : 0;
}

// On the GUI thread, until the worker is out of its frame. Sent messages go
// through meanwhile: the worker's frame may be waiting on this thread for its
// window's move.
void WaitForIdleWorker(const CCommonControl& common)
{
    // PeekMessageW with PM_NOREMOVE still delivers messages sent from other threads, yet leaves
    // the posted ones in the queue.
    MSG msg;
    while (common.IsWorkerBusy()) {
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(1);
    }
}

}  // namespace

// The frame event resets itself after each wait it ends. The exit event stays set once set. The
// worker is created suspended and runs only after ResumeWorker or StopWorker.
CCommonControl::CCommonControl()
{
    m_hFrameEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hExitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The worker gets a stack of 65535 bytes and is given this object. It must not run before the
    // object is fully built.
    m_hWorker = CreateThread(nullptr, 65535, &CCommonControl::AutoShotThreadProc, this, CREATE_SUSPENDED, nullptr);
}

// The worker is stopped and joined before the events it waits on are closed.
CCommonControl::~CCommonControl()
{
    StopWorker();
    if (m_hFrameEvent)
        CloseHandle(m_hFrameEvent);
    if (m_hExitEvent)
        CloseHandle(m_hExitEvent);
}

// Every camera-control code in this class goes through property kProperty; the result is reduced
// to a BOOL.
BOOL CCommonControl::SendCamera(long value)
{
    return SUCCEEDED(CDShowControl::GetInstance()->SetAMCameraControl(kProperty, value, false));
}

BOOL CCommonControl::SetISO(int value, int apply)
{
    // The index is stored even when it is not sent, so a later apply can use it. Without apply the
    // method returns FALSE.
    m_nISO = value;
    if (!apply)
        return FALSE;
    // Index 0 to 5 sends 910 plus the index, for example 3 sends 913; any other index sends 910.
    return SendCamera(value >= 0 && value <= 5 ? 910 + value : 910);
}

BOOL CCommonControl::SetWhiteBalance(int value)
{
    m_nWhiteBalance = value;
    static constexpr long kFixed[5] = {0, 278, 288, 298, 308};
    // Index 1 to 4 picks a fixed value, for example 2 sends 288. Index 0 and any other index send
    // 0.
    const long sent = value >= 1 && value <= 4 ? kFixed[value] : 0;
    // The third argument is true only for index 0. The index is stored before the send, whatever
    // the result.
    return SUCCEEDED(CDShowControl::GetInstance()->SetAMVideoProcAmp(7, sent, value == 0));
}

int CCommonControl::GetWhiteBalance() const
{
    return m_nWhiteBalance.load();
}

BOOL CCommonControl::SetMetering(int value, int apply)
{
    // An unchanged value returns at once, with nothing sent.
    if (value == m_nMetering)
        return TRUE;
    if (!apply) {
        m_nMetering = value;
        return TRUE;
    }
    static constexpr long kCodes[3] = {952, 951, 950};
    // Index 0 sends 952, 1 sends 951, 2 sends 950. Any other index sends 952, like index 0. The
    // index is stored only after the send succeeds.
    if (!SendCamera(value >= 0 && value <= 2 ? kCodes[value] : 952))
        return FALSE;
    m_nMetering = value;
    return TRUE;
}

BOOL CCommonControl::SetFPS(int fps)
{
    plat::DebugLine(L"CCommonControl::SetFPS");
    // m_nFPS changes only after a successful send. A repeat of the current rate sends nothing.
    if (fps == m_nFPS)
        return TRUE;
    // A rate not in the switch sends 800 plus nothing. For example, 30 sends 830, while 120 sends
    // 899, not 920.
    long code = 800;
    switch (fps) {
    case 5: code = 805; break;
    case 7: code = 807; break;
    case 10: code = 810; break;
    case 15: code = 815; break;
    case 30: code = 830; break;
    case 60: code = 860; break;
    case 120: code = 899; break;
    default: break;
    }
    if (!SendCamera(code))
        return FALSE;
    m_nFPS = fps;
    return TRUE;
}

BOOL CCommonControl::SetEV(int index)
{
    plat::DebugLine(L"CCommonControl::SetEV");
    // Exposure goes through video proc amp property 0, not the camera control.
    if (index == m_nEV)
        return TRUE;
    static constexpr long kValues[9] = {-7250, -5250, -3250, -1250, 750, 2750, 4750, 5750, 8750};
    // Index 0 to 8 picks from the table. Any other index sends 750, the same value as index 4.
    const long value = index >= 0 && index <= 8 ? kValues[index] : 750;
    if (FAILED(CDShowControl::GetInstance()->SetAMVideoProcAmp(0, value, false)))
        return FALSE;
    m_nEV = index;
    return TRUE;
}

BOOL CCommonControl::SetEffect(int code)
{
    plat::DebugLine(L"CCommonControl::SetEffect");
    // Property 6 gets the code as given, with no table; m_nEffect changes only on success.
    if (FAILED(CDShowControl::GetInstance()->SetAMVideoProcAmp(6, code, false)))
        return FALSE;
    m_nEffect = code;
    return TRUE;
}

// Shared by saturation, contrast and sharpness. Without apply, only `stored` is set. With apply,
// `stored` is set only after the mapped value reaches the video proc amp `property`.
BOOL CCommonControl::SetSevenStep(int& stored, int value, int apply, long property, const long (&table)[7],
                                  long otherwise)
{
    if (!apply) {
        stored = value;
        return TRUE;
    }
    if (FAILED(CDShowControl::GetInstance()->SetAMVideoProcAmp(property, SevenStep(value, table, otherwise), false)))
        return FALSE;
    stored = value;
    return TRUE;
}

BOOL CCommonControl::SetSaturation(int value, int apply)
{
    plat::DebugLine(L"CCommonControl::SetSaturation");
    static constexpr long kValues[7] = {30, 60, 90, 120, 150, 180, 210};
    // Saturation uses property 3. Value -1 sends 90, value 3 sends 210, and a value outside -3..3
    // sends 120, the same as value 0.
    return SetSevenStep(m_nSaturation, value, apply, 3, kValues, 120);
}

BOOL CCommonControl::SetContrast(int value, int apply)
{
    plat::DebugLine(L"CCommonControl::SetContrast");
    static constexpr long kValues[7] = {30, 60, 90, 120, 150, 180, 210};
    // Contrast uses property 1 with the same table and fallback as saturation.
    return SetSevenStep(m_nContrast, value, apply, 1, kValues, 120);
}

BOOL CCommonControl::SetSharpness(int value, int apply)
{
    plat::DebugLine(L"CCommonControl::SetSharpness");
    static constexpr long kValues[7] = {14, 28, 42, 56, 70, 84, 98};
    // Sharpness uses property 4, with steps of 14 and a fallback of 56 (value 0).
    return SetSevenStep(m_nSharpness, value, apply, 4, kValues, 56);
}

BOOL CCommonControl::SetColorAccent(int value)
{
    plat::DebugLine(L"CCommonControl::SetColorAccent");
    // The accent is folded into one code, for example value 3 sends 10300. The value is kept only
    // on success.
    if (!SendCamera((value + 100) * 100))
        return FALSE;
    m_nColorAccent = value;
    return TRUE;
}

BOOL CCommonControl::SetColorSwap(int a, int b)
{
    plat::DebugLine(L"CCommonControl::SetColorSwap");
    if (a == m_nSwapA && b == m_nSwapB)
        return TRUE;
    // Both values are folded into one code, for example a 1 and b 5 send 20105. An unchanged pair
    // sends nothing.
    if (!SendCamera((a + 200) * 100 + b))
        return FALSE;
    m_nSwapA = a;
    m_nSwapB = b;
    return TRUE;
}

BOOL CCommonControl::SetUseWDR(int value, int apply)
{
    plat::DebugLine(L"CCommonControl::SetUseWDR");
    if (!apply) {
        m_bWDR = value;
        return TRUE;
    }
    // Sends 924 when the value is non-zero and 923 when it is zero.
    if (!SendCamera(value ? 924 : 923))
        return FALSE;
    m_bWDR = value;
    return TRUE;
}

void CCommonControl::SetZoom(int index)
{
    // The index is stored before the send, and the send's result is ignored. Index 4 sends 14.
    m_nZoom = index;
    SendCamera(10 + index);
}

int CCommonControl::IsSelfTimerSet() const
{
    return m_nCountdown > 0;
}

BOOL CCommonControl::SetWidePreview(int wide, int apply)
{
    // Kept even without apply. The preview pin switches between 400x240 (wide) and 320x240.
    m_bWidePreview = wide;
    if (!apply)
        return TRUE;
    return SUCCEEDED(
        CDShowControl::GetInstance()->SetResolutionPreviewPin(wide ? RESOLUTION_400_240 : RESOLUTION_320_240));
}

void CCommonControl::SetSelfTimerMode(int mode)
{
    m_nSelfTimerMode = mode;
    // The countdown restarts from the mode's seconds, so a countdown in progress is reset.
    m_nCountdown = CountdownOf(mode);
}

void CCommonControl::WriteSensorID(int value)
{
    // The in-memory value changes even when the registry key cannot be opened or created.
    m_nSensorID = value;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"\\Software\\Microsoft\\Pictures\\Camera\\USER", 0, nullptr, 0, 0,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD word = static_cast<DWORD>(value);
    // Written as a 32-bit REG_DWORD under the value name Sensor_ID.
    RegSetValueExW(key, L"Sensor_ID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&word), sizeof word);
    RegCloseKey(key);
}

int CCommonControl::ToggleSensorID()
{
    // Flips 0 and 1. Any other stored value maps by parity, for example 5 gives 0.
    const int next = (m_nSensorID.load() + 1) % 2;
    WriteSensorID(next);
    return next;
}

void CCommonControl::SetGraphMode(int mode)
{
    CDShowControl::GetInstance()->SetMode(static_cast<DWORD>(mode));
    // Runs after the graph's mode change, the same call pair used elsewhere around long camera
    // calls.
    PumpKeyMessages(FALSE, TRUE);
    PumpMouseMessages(FALSE, TRUE);
}

BOOL CCommonControl::SetFocus(int mode, int force)
{
    // A repeated mode is skipped unless force is set. force makes the 705 leave step run even when
    // the old mode was not 1.
    if (mode == m_nFocusMode && !force)
        return TRUE;
    // Any change of mode drops the focus state to 0, the state that OnAutoFocusRelease treats as
    // nothing to undo.
    m_nFocusState = 0;
    const int old = m_nFocusMode;
    BOOL ok = TRUE;
    // Leaving mode 2 sends 900 first. Then 705 is sent when leaving mode 1 or when forced, and
    // `ok` holds the result of the last send.
    if (old == 2)
        ok = SendCamera(900);
    if (mode != 1 && (old == 1 || force))
        ok = SendCamera(705);
    // Mode 0 needs only the leave steps. For example, going from 1 to 0 sends 705 and then stores
    // 0.
    if (mode == 0) {
        if (ok)
            m_nFocusMode = 0;
        return ok;
    }
    // Mode 1 sends 706 and mode 2 sends 901, so going from 2 to 1 sends 900 then 706. Any other
    // mode sends nothing more and is stored if `ok` is still true.
    if (mode == 1)
        ok = SendCamera(706);
    else if (mode == 2)
        ok = SendCamera(901);
    if (ok)
        m_nFocusMode = mode;
    return ok;
}

BOOL CCommonControl::SetFocusOff()
{
    return SendCamera(704);
}

// Focus state goes 1 while focusing, then 2 on success or 3 on failure. The redraw is sent first
// so the state-1 indicator is shown before the blocking send.
BOOL CCommonControl::SetFocusing()
{
    m_nFocusState = 1;
    CDrawEvent::SendMessage(L"Utility", 96);
    const DWORD start = GetTickCount();
    // The host gets the same tick that the debug line measures the focus time from.
    CaptureHost().NoteFocusStart(start);
    const BOOL ok = SendCamera(707);
    m_nFocusState = ok ? 2 : 3;
    plat::DebugLine(L"[LumOCR] Focus time %u ms", static_cast<unsigned>(GetTickCount() - start));
    return ok;
}

int CCommonControl::GetBrightness()
{
    plat::DebugLine(L"[TRAVEK] GETBRIGHTNESS START\n");
    // Sets light property 7 to 9 and returns that call's HRESULT as an int, not a level read from
    // the device.
    const HRESULT hr = CDShowControl::GetInstance()->SetAMCameraControl(kLight, 9, false);
    plat::DebugLine(L"[TRAVEK] GETBRIGHTNESS RETURN(%d)\n", static_cast<int>(hr));
    return static_cast<int>(hr);
}

BOOL CCommonControl::SetLightOn(int value)
{
    // Light mode 0 sends nothing and reports success.
    const int mode = m_nLightMode;
    if (mode == 0)
        return TRUE;
    CDShowControl* graph = CDShowControl::GetInstance();
    if (mode == 1 || mode == 2)
        return SUCCEEDED(graph->SetAMCameraControl(kLight, value + 1, mode == 2));
    return SUCCEEDED(graph->SetAMCameraControl(kLight, value, false));
}

BOOL CCommonControl::SetLightOff(int value)
{
    if (m_nLightMode == 0)
        return TRUE;
    return SUCCEEDED(CDShowControl::GetInstance()->SetAMCameraControl(kLight, value, false));
}

int CCommonControl::OnAutoFocusPress()
{
    plat::DebugLine(L">>> %ls", L"CCommonControl::OnAutoFocusPress");
    // The flag stays set until OnAutoFocusRelease, so a repeated press while held returns without
    // focusing again.
    if (m_bFocusing.exchange(1))
        return 1;
    CCaptureHost& host = CaptureHost();
    host.SetFocusIndicator(1);
    PumpKeyMessages(FALSE, TRUE);
    PumpMouseMessages(FALSE, TRUE);
    CDShowControl* graph = CDShowControl::GetInstance();
    const int light = m_nLightMode;
    // Before focusing, the light is set to 4 for light modes 1 and 2, or to 3 for other non-zero
    // modes.
    if (light == 1 || light == 2)
        graph->SetAMCameraControl(kLight, 4, light == 2);
    else if (light != 0)
        graph->SetAMCameraControl(kLight, 3, false);
    CSoundControl* sound = CSoundControl::GetInstance();
    // The sound, the indicator (2 for success, 3 for failure) and m_nFocusOk all follow the result
    // of SetFocusing.
    if (!SetFocusing()) {
        sound->PlayAutoFocusFail();
        host.SetFocusIndicator(3);
        m_nFocusOk = 0;
    } else {
        sound->PlayAutoFocus();
        host.SetFocusIndicator(2);
        m_nFocusOk = 1;
    }
    // After focusing, the light goes back to 2 for any non-zero light mode.
    if (light != 0)
        graph->SetAMCameraControl(kLight, 2, false);
    CDrawEvent::SendMessage(L"Utility", 96);
    plat::DebugLine(L"<<< %ls", L"CCommonControl::OnAutoFocusPress");
    return 1;
}

int CCommonControl::OnAutoFocusRelease()
{
    plat::DebugLine(L">>> %ls", L"CCommonControl::OnAutoFocusRelease");
    m_bFocusing = 0;
    // Only a focus that was started (state not 0) is undone with 708 and the indicator cleared.
    // The redraw is skipped while a capture is in progress.
    if (m_nFocusState != 0) {
        CaptureHost().SetFocusIndicator(0);
        SendCamera(708);
        if (!CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_CAPTURING))
            CDrawEvent::SendMessage(L"Utility", 96);
        if (m_nCountdown > 0) {
            PumpKeyMessages(FALSE, TRUE);
            PumpMouseMessages(FALSE, TRUE);
        }
    }
    m_nFocusState = 0;
    plat::DebugLine(L"<<< %ls", L"CCommonControl::OnAutoFocusRelease");
    return 1;
}

void CCommonControl::ZoomStep(int in)
{
    // Zoom stays within 0 to 9. A step past either end returns without any GUI change or send.
    const int zoom = m_nZoom;
    int next = zoom;
    if (in && zoom < 9)
        next = zoom + 1;
    else if (!in && zoom >= 1)
        next = zoom - 1;
    if (next == zoom)
        return;
    // The GUI status changes before the zoom code is sent.
    CSettings::GetInstance()->ChangeGUIStatus(0x400, 0x2000);
    SetZoom(next);
}

void CCommonControl::StartSelfTimer()
{
    // With no countdown (mode 0), nothing is started and the shot goes ahead without a timer.
    if (m_nCountdown <= 0)
        return;
    const UINT id = CSettings::GetInstance()->GetMode() == 0 ? kCameraTimer : kCamcorderTimer;
    // Ticks every 1000 ms on the id chosen for the current mode. SelfTimerTick takes over from
    // here.
    SetMMTimer(this, id, 1000, 0, 100);
}

void CCommonControl::CancelSelfTimer()
{
    CSettings* settings = CSettings::GetInstance();
    // Only a countdown that has set the capturing status is cancelled. Otherwise the timer is left
    // alone.
    if (!settings->IsGUIStatus(GUI_STATUS_CAPTURING))
        return;
    KillMMTimer(this, settings->GetMode() == 0 ? kCameraTimer : kCamcorderTimer);
    settings->RemoveGUIStatus(GUI_STATUS_CAPTURING);
    // The countdown is restored, so the next start counts the full time again.
    m_nCountdown = CountdownOf(m_nSelfTimerMode);
    CCameraControl::GetInstance()->SetState(CAPTURE_STATE_IDLE);
}

void CCommonControl::OnMmTimerHandler(UINT, UINT timerId, DWORD, BOOL* handled)
{
    const int result = SelfTimerTick(timerId);
    // *handled is set only when the id belongs to this class; any other timer is left for other
    // handlers.
    if (handled)
        *handled = result != 0;
}

int CCommonControl::SelfTimerTick(UINT timerId)
{
    // Timers of other ids are not this class's and return 0.
    if (timerId != kCameraTimer && timerId != kCamcorderTimer)
        return 0;
    plat::DebugLine(L"CCameraControl::OnMmTimerHandler [ID:%d][Time:%d]\r\n", static_cast<int>(timerId),
                    static_cast<int>(GetTickCount()));
    CSettings* settings = CSettings::GetInstance();
    // Redraws from the timer thread are posted: a send would wait on a GUI
    // thread that may be waiting for this timer.
    if (m_nCountdown < 1) {
        KillMMTimer(this, timerId);
        settings->RemoveGUIStatus(GUI_STATUS_CAPTURING);
        CDrawEvent::PostMessage(L"CommonControl", __LINE__);
        m_nCountdown = CountdownOf(m_nSelfTimerMode);
        if (timerId == kCameraTimer)
            PostMessageW(GetHwnd(), WM_TARGET_COMMAND, CMD_SELF_TIMER_END, 0);
        else
            PostMessageW(GetHwnd(), WM_MAIN_COMMAND, CMD_RECORDING_START_TIMED, 0);
        return 1;
    }
    // Each remaining second plays a tick sound and counts down. For mode 1 (2 s), tick one plays
    // Timer.wav and leaves 1, tick two plays TimerEnd.wav and leaves 0, and tick three ends.
    settings->AddGUIStatus(GUI_STATUS_CAPTURING);
    CSoundControl::GetInstance()->PlayWaveFile(m_nCountdown < 2 ? L"\\Windows\\TimerEnd.wav" : L"\\Windows\\Timer.wav",
                                              0, 1);
    CDrawEvent::PostMessage(L"CommonControl", __LINE__);
    // For mode 3 (10 s), the LED blinks once per tick while 4 to 9 seconds remain. When 3 remain,
    // it starts one run of nine 150 ms blinks.
    const int left = --m_nCountdown;
    if (left > 3)
        CLedControl::GetInstance()->Blink(300, 1);
    else if (left == 3)
        CLedControl::GetInstance()->Blink(150, 9);
    return 1;
}

int CCommonControl::GetResolutionWidth(int index)
{
    // An out-of-range index gives the largest size, 2560.
    return index >= 0 && index <= 7 ? kResolution[index][0] : kResolution[0][0];
}

int CCommonControl::GetResolutionHeight(int index)
{
    return index >= 0 && index <= 7 ? kResolution[index][1] : kResolution[0][1];
}

// Camera preview, or settings in mode 0, is 320x240. Camcorder preview, or settings in mode 1,
// uses the current video size. Anything else is 0x0.
void CCommonControl::PreviewFrameSize(int* width, int* height) const
{
    CSettings* settings = CSettings::GetInstance();
    int w = 0;
    int h = 0;
    const bool setting = settings->IsGUIStatus(GUI_STATUS_SETTING) != FALSE;
    if (settings->IsGUIStatus(GUI_STATUS_CAMERA) || (setting && settings->GetMode() == 0)) {
        w = 320;
        h = 240;
    } else if (settings->IsGUIStatus(GUI_STATUS_CAMCORDER) || (setting && settings->GetMode() == 1)) {
        const int size = CCamcorderControl::GetInstance()->GetCurrentVideoSize();
        w = GetResolutionWidth(size);
        h = GetResolutionHeight(size);
    }
    // Not rotated, the pair is swapped, so 320x240 comes out as width 240 and height 320.
    const bool rotated = CSystem::GetInstance()->IsDisplayRotated() != FALSE;
    *width = rotated ? w : h;
    *height = rotated ? h : w;
}

int CCommonControl::GetPreviewFrameWidth() const
{
    int w = 0;
    int h = 0;
    PreviewFrameSize(&w, &h);
    return w;
}

int CCommonControl::GetPreviewFrameHeight() const
{
    int w = 0;
    int h = 0;
    PreviewFrameSize(&w, &h);
    return h;
}

void CCommonControl::SetPreviewBuf()
{
    plat::DebugLine(L"[TRAVEK] SET PREVIEW BUF START\n");
    // Allocation happens under the frame lock that the worker copies under. Only empty buffers are
    // allocated, so repeated calls keep the existing contents.
    std::lock_guard<std::mutex> lock(CCameraControl::FrameLock());
    if (m_frame.empty()) {
        m_frame.assign(kFrameBufferBytes, 0);
        // A new frame buffer holds no frame yet, so the worker skips it until CopyFrame sets a
        // size.
        m_nFrameSize = 0;
    }
    if (m_panelImage.empty())
        m_panelImage.assign(kPanelImageBytes, 0);
    if (m_workPlanes.empty())
        m_workPlanes.assign(kWorkPlaneBytes, 0);
    plat::DebugLine(L"[TRAVEK] SET PREVIEW BUF END\n");
}

void CCommonControl::FreePreviewBuffers()
{
    // The flag is left set after this returns, so DetectAutoShot stays out until something resets
    // it.
    m_bPreviewLock = 1;
    // The worker finishes the frame it holds; no new one is copied meanwhile.
    // Waited for without the frame lock: a worker that came in just before
    // the flag was set takes that lock to copy its frame.
    WaitForIdleWorker(*this);
    std::lock_guard<std::mutex> lock(CCameraControl::FrameLock());
    plat::DebugLine(L"[TRAVEK] FREE PREVIEW BUF START\n");
    int freed = 0;
    for (std::vector<BYTE>* buffer : {&m_frame, &m_panelImage, &m_workPlanes}) {
        // Swapping with an empty vector gives the storage back; clear() would keep the capacity.
        std::vector<BYTE>().swap(*buffer);
        plat::DebugLine(L"[TRAVEK] FREE PREVIEW BUF MID [%d]\n", ++freed);
    }
    m_nFrameSize = 0;
    plat::DebugLine(L"[TRAVEK] FREE PREVIEW BUF END\n");
}

HRESULT CCommonControl::CopyFrame(const BYTE* frame, LONG width, LONG height)
{
    // Widths or heights below 2 are refused, matching the worker's own check.
    if (!frame || width < 2 || height < 2)
        return E_INVALIDARG;
    if (CCamcorderControl::GetInstance()->GetState() & RECORD_STATE_RECORDING) {
        // While recording, only every other frame is kept. The first call copies and sets the skip
        // to 1, the next decrements it and returns E_FAIL.
        if (m_nFrameSkip > 0) {
            --m_nFrameSkip;
            return E_FAIL;
        }
        m_nFrameSkip = 1;
    }
    // 4:2:0 size: 640x480 gives 460800 bytes.
    const DWORD size = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 3 / 2;
    if (size != m_nFrameSize.load() || m_frame.size() < size) {
        m_nFrameWidth = width;
        m_nFrameHeight = height;
        m_nFrameSize = size;
        // The buffer only grows, so a smaller frame reuses the larger allocation, and the size
        // members say how much of it is valid.
        if (m_frame.size() < size)
            m_frame.resize(size);
    }
    std::memcpy(m_frame.data(), frame, size);
    return S_OK;
}

void CCommonControl::SignalFrame()
{
    // The event resets itself, so signals that arrive before the worker waits again wake it only
    // once.
    if (m_hFrameEvent)
        SetEvent(m_hFrameEvent);
}

void CCommonControl::HoldWorkerOff(const std::function<void()>& change)
{
    // The previous flag is restored afterwards. A hold inside another hold, or after
    // FreePreviewBuffers, leaves the worker locked out.
    const int held = m_bPreviewLock.exchange(1);
    WaitForIdleWorker(*this);
    change();
    m_bPreviewLock = held;
}

void CCommonControl::ResumeWorker()
{
    // The exchange makes only the first call resume the suspended thread; later calls do nothing.
    if (m_hWorker && !m_bWorkerStarted.exchange(1))
        ResumeThread(m_hWorker);
}

void CCommonControl::StopWorker()
{
    if (!m_hWorker)
        return;
    // The exit event is set before a never-started worker is resumed, so its first wait returns at
    // once and the join cannot hang.
    SetEvent(m_hExitEvent);
    if (!m_bWorkerStarted.exchange(1))
        ResumeThread(m_hWorker);
    WaitForSingleObject(m_hWorker, INFINITE);
    CloseHandle(m_hWorker);
    m_hWorker = nullptr;
}

DWORD CCommonControl::AutoShotThreadProc(LPVOID parameter)
{
    auto* self = static_cast<CCommonControl*>(parameter);
    // The exit event is first in the array: when both are set, WaitForMultipleObjects reports the
    // lowest index, so exit wins.
    const HANDLE events[2] = {self->m_hExitEvent, self->m_hFrameEvent};
    for (;;) {
        const DWORD result = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        // Any result but the frame event, including a wait failure, ends the thread.
        if (result != WAIT_OBJECT_0 + 1)
            return 0;
        self->DetectAutoShot();
    }
}

void CCommonControl::ClearAutoShotRect()
{
    SetEdgeRect({});
}

std::vector<BYTE> CCommonControl::GetPanelImage() const
{
    std::lock_guard<std::mutex> lock(CCameraControl::FrameLock());
    // Returns a copy taken under the frame lock, so the caller never sees a conversion in
    // progress.
    return m_panelImage;
}

int CCommonControl::DetectAutoShot()
{
    // Busy before the look at the lock: either the buffers' release sees the
    // worker busy and waits, or the worker sees the lock and stays out.
    m_bWorkerBusy = 1;
    if (m_bPreviewLock.load()) {
        plat::DebugLine(L"--------------- LOCKED ----------------------\n");
        m_bWorkerBusy = 0;
        return 0;
    }
    int width = 0;
    int height = 0;
    PreviewFrameSize(&width, &height);
    const DWORD orientation = CSystem::GetInstance()->Orientation();
    // Orientations 1 and 4 swap the expected panel size.
    if (orientation == 1 || orientation == 4)
        std::swap(width, height);

    // The frame as it is now, its size and bytes read together: a frame of
    // another size copied in between would leave them apart.
    LONG fw = 0;
    LONG fh = 0;
    std::vector<BYTE> frame;
    {
        std::lock_guard<std::mutex> lock(CCameraControl::FrameLock());
        const DWORD size = m_nFrameSize.load();
        fw = m_nFrameWidth.load();
        fh = m_nFrameHeight.load();
        // A zero size (no frame yet, or buffers freed) leaves the copy empty.
        if (size && m_frame.size() >= size)
            frame.assign(m_frame.begin(), m_frame.begin() + size);
    }
    // Every return path clears m_bWorkerBusy, so WaitForIdleWorker cannot wait forever on it.
    if (frame.empty() || fw < 2 || fh < 2) {
        m_bWorkerBusy = 0;
        return 0;
    }

    CCaptureHost& host = CaptureHost();
    if (host.AutoShotAllowed()) {
        RECT rect = {};
        std::int32_t found = 1;
        // The edge check examines the stored frame at its own size.
        m_grey.assign(frame.begin(), frame.begin() + static_cast<size_t>(fw) * fh);
        const bool guide = host.GuideMode() == 1;
        // Guide mode passes 8 as the last argument; otherwise 10 is passed.
        LumOCR_EdgeDetection(m_grey.data(), fw, fh, &rect, &found, guide ? 8 : 10);
        SetEdgeRect(rect);
        // Outside guide mode, a found edge marks the rectangle, posts the auto-shot command,
        // resets the counters and returns 1 without drawing this frame.
        if (!guide) {
            m_nEdgeFound = found;
            CDrawEvent::PostMessage(L"CommonControl", __LINE__);
            if (found) {
                SetEdgeRect({1, 1, 1, 1});
                host.SetAutoShotFound();
                PostMessageW(GetHwnd(), WM_TARGET_COMMAND, CMD_PREVIEW_AUTO_SHOT, 0);
                m_bWorkerBusy = 0;
                m_nEdgeHits = 0;
                m_nEdgeFrames = 0;
                return 1;
            }
        } else {
            // In guide mode nothing is posted: hits go up for a found edge and down otherwise, and
            // m_nEdgeFrames counts the frames examined.
            if (found) {
                ++m_nEdgeHits;
                SetEdgeRect({1, 1, 1, 1});
            } else {
                --m_nEdgeHits;
            }
            m_nPrevEdgeFound = found;
            m_nEdgeFound = 1;
            ++m_nEdgeFrames;
        }
    }

    // Nothing is drawn unless a screen shows the preview.
    if (width <= 0 || height <= 0) {
        m_bWorkerBusy = 0;
        return 0;
    }
    {
        // The frame at the expected size; a size larger than the panel
        // (a camcorder's video size) is not kept.
        std::lock_guard<std::mutex> lock(CCameraControl::FrameLock());
        // The size must fit the panel buffer at two bytes per pixel. 400x240 fits exactly (192000
        // bytes), while 640x480 would need 614400 bytes and is skipped.
        if (static_cast<size_t>(width) * static_cast<size_t>(height) * 2 <= m_panelImage.size())
            IUYCbCr420toRGB565_RszRot(frame.data(), fw, fh, fw, fh, m_panelImage.data(), width, height, 2);
    }
    // Drawing uses the worker's own copy of the frame, outside the frame lock.
    DrawFrame(frame.data(), fw, fh);
    m_bWorkerBusy = 0;
    return 1;
}

void CCommonControl::DrawFrame(const BYTE* frame, int fw, int fh)
{
    CPreviewSurface* display = CaptureHost().PreviewSurface();
    if (!display)
        return;
    void* bits = nullptr;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    // The back buffer must be unlocked on every path after a successful lock, as each early return
    // below does.
    if (FAILED(display->LockBackBuffer(&bits, &desc)) || !bits)
        return;
    const int sw = static_cast<int>(desc.dwWidth);
    const int sh = static_cast<int>(desc.dwHeight);
    const int pitch = static_cast<int>(desc.lPitch);
    // The pitch must hold a full row at two bytes per pixel.
    if (sw < 2 || sh < 2 || pitch < sw * 2) {
        display->UnlockBackBuffer();
        return;
    }
    // The surface keeps the panel's physical layout: a landscape frame on a
    // portrait surface is turned a quarter turn clockwise.
    const bool turn = (fw > fh) != (sw > sh);
    // For example, a 320x240 frame on a 240x400 surface turns, giving a 240x320 target before
    // fitting.
    const int tw0 = turn ? fh : fw;
    const int th0 = turn ? fw : fh;
    // Fitted into the surface, proportions kept, even sizes.
    int tw = sw;
    // Fits the width first and falls back to the height. A 320x240 frame on 480x272 first gives
    // 480x360, then 362x272 after rounding down, so the image is centered with x0 = 59.
    int th = static_cast<int>(static_cast<long long>(th0) * sw / tw0);
    if (th > sh) {
        th = sh;
        tw = static_cast<int>(static_cast<long long>(tw0) * sh / th0);
    }
    tw &= ~1;
    th &= ~1;
    if (tw < 2 || th < 2) {
        display->UnlockBackBuffer();
        return;
    }
    const size_t n = static_cast<size_t>(tw) * th;
    // n*3/2 is a 4:2:0 target. The work buffer only grows.
    if (m_workPlanes.size() < n * 3 / 2)
        m_workPlanes.resize(n * 3 / 2);
    auto* src = const_cast<BYTE*>(frame);  // read only: the planes are the source
    const int fn = fw * fh;
    // The three planes of the source frame: luma at full size, then two chroma planes of a quarter
    // size each, packed back to back.
    PlaneSet from = {{fw, fw / 2, fw / 2, 0},
                     {fh, fh / 2, fh / 2, 0},
                     {fw, fw / 2, fw / 2, 0},
                     {src, src + fn, src + fn + fn / 4, nullptr}};
    BYTE* dst = m_workPlanes.data();
    PlaneSet to = {{tw, tw / 2, tw / 2, 0},
                   {th, th / 2, th / 2, 0},
                   {tw, tw / 2, tw / 2, 0},
                   {dst, dst + n, dst + n + n / 4, nullptr}};
    auto* surface = static_cast<BYTE*>(bits);
    // Each row is cleared so the margins around the fitted image are zero.
    for (int row = 0; row < sh; ++row)
        std::memset(surface + static_cast<size_t>(row) * pitch, 0, static_cast<size_t>(sw) * 2);
    // Conversion is skipped when the resize fails, so the flip shows a cleared surface.
    if (ResizeRotatePlanes(&from, turn ? 2 : 0, &to) == 0) {
        const int x0 = (sw - tw) / 2;
        const int y0 = (sh - th) / 2;
        // Camera frames keep Cr before Cb.
        ConvertYCbCr420ToRGB(to.plane[0], to.plane[2], to.plane[1], tw, th, tw, tw / 2, pitch,
                             surface + static_cast<size_t>(y0) * pitch + static_cast<size_t>(x0) * 2);
    }
    if (SUCCEEDED(display->UnlockBackBuffer()) && SUCCEEDED(display->Flip())) {
        // A count now and then, so the preview's frame rate can be read from the log.
        static std::atomic<unsigned> shown{0};
        const unsigned n = ++shown;
        // Counts only frames that were both unlocked and flipped, and writes one line every 150th
        // frame.
        if (n % kFramesPerCountLine == 0) {
            // A whole line of its own, so that a reader sees it when it is written.
            WCHAR line[64];
            std::swprintf(line, std::size(line), L"preview frames shown: %u\n", n);
            OutputDebugStringW(line);
        }
    }
}
