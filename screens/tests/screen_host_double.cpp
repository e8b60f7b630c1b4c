/*
 * Keeps one HostDouble for the whole suite, created on demand and registered both as screen host
 * and as draw-event gate. A static initializer calls Host when the test binary loads, so screens
 * find a host from the first test on. ResetHost swaps in a fresh double. The actions change the
 * frame's words under their own names, log through doubles::Log and post frame messages to
 * g_frameWindow.
 */
#include "screen_host_double.h"

#include <cwchar>
#include <memory>

#include "app_messages.h"
#include "neighbour_doubles.h"

namespace screens_test {

using doubles::Log;

HWND g_frameWindow = nullptr;

namespace {

std::unique_ptr<HostDouble>& Slot()
{
    static std::unique_ptr<HostDouble> host;
    return host;
}

// Every screen of the suite reaches the double, from the first test on.
const bool kInstalled = [] {
    Host();
    return true;
}();

}  // namespace

HostDouble& Host()
{
    std::unique_ptr<HostDouble>& host = Slot();
    if (!host) {
        host = std::make_unique<HostDouble>();
        SetScreenHost(host.get());
    }
    return *host;
}

// Unregisters the old host before destroying it, so the screens never hold a freed host.
// Destroying it clears the draw gate. Only then does Host build the new double, whose constructor
// installs the gate again.
void ResetHost()
{
    SetScreenHost(nullptr);
    Slot().reset();
    Host();
}

HostDouble::HostDouble()
{
    CDrawEvent::InstallGate(this);
}

HostDouble::~HostDouble()
{
    CDrawEvent::InstallGate(nullptr);
}

// Each switch turns 1 into 0 and any other value into 1, and returns the new value.
DWORD HostDouble::SwitchCardDocument() { return m_options.bcrOcrMode = m_options.bcrOcrMode == 1 ? 0 : 1; }
DWORD HostDouble::SwitchSingleSeries() { return m_options.singleMultiMode = m_options.singleMultiMode == 1 ? 0 : 1; }

void HostDouble::SetSurfaceDrawBlocked(int value)
{
    Log("ScreenHost::SetSurfaceDrawBlocked(%d)", value);
    m_bSurfaceDrawBlocked = value;
}

void HostDouble::CloseProgram()
{
    if (m_pApp)
        m_pApp->FillBlackClose();
}

void HostDouble::NoteShotStart(DWORD tick)
{
    if (m_pApp)
        m_pApp->NoteShutterDown(tick);
}

// The count always rises, but the current slot follows it only while the count is below
// kResultSlots. Once the slots are used up, further shots keep the last slot.
void HostDouble::AdvanceShot()
{
    ++m_nShotCount;
    if (m_nShotCount < kResultSlots)
        m_nCurrentSlot = m_nShotCount;
}

// Clearing m_nAutoShot1 for the capture keeps AutoShotReady false until EndCapture sets it back to
// 1.
void HostDouble::BeginCapture()
{
    m_bCapturePending = 1;
    m_nAutoShot1 = 0;
}

void HostDouble::EndCapture()
{
    m_bCapturePending = 0;
    m_nAutoShot1 = 1;
}

void HostDouble::PostRunEnding(DWORD command, LPARAM target)
{
    ::PostMessageW(g_frameWindow, WM_TARGET_COMMAND, command, target);
}

void HostDouble::PostResultView() { ::PostMessageW(g_frameWindow, WM_RECOGNITION_RESULT, 0, 0); }

void HostDouble::ShowPopup(int type) { Log("ScreenHost::ShowPopup(%d)", type); }

PopupFace HostDouble::Popup() const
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
        face.pressed[b] = PressedWord(b) != 0;
    }
    return face;
}

// Copies at most kDoublePopupTextLength - 1 characters and terminates explicitly, because wcsncpy
// adds no terminator when the text fills the count.
void HostDouble::ShortenPopupText(LPCWSTR text)
{
    std::wcsncpy(m_szPopupText1, text, kDoublePopupTextLength - 1);
    m_szPopupText1[kDoublePopupTextLength - 1] = 0;
}

void HostDouble::ActOnPopupButton(int button) { Log("ScreenHost::ActOnPopupButton(%d)", button); }

// Left and right map to their own words; any other button value, the centre included, maps to the
// centre word.
int& HostDouble::PressedWord(int button)
{
    switch (button) {
    case POPUP_BUTTON_LEFT: return m_bPopupLeftPressed;
    case POPUP_BUTTON_RIGHT: return m_bPopupRightPressed;
    default: return m_bPopupCenterPressed;
    }
}

}  // namespace screens_test
