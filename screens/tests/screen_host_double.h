// A double of the screens' host for the screens' tests: it keeps the words
// the main frame keeps, under the frame's names, so a test sets and reads
// them directly; its actions write what they were asked into the shell
// doubles' log ("ScreenHost::ShowPopup(7)").
#pragma once

#include <atomic>

#include "draw_event.h"
#include "frame_application.h"
#include "screen_host.h"

namespace screens_test {

inline constexpr int kDoublePopupTextLength = 260;

// It is also the draw requests' gate, as the frame is.
class HostDouble : public CScreenHost, public CDrawGate {
public:
    HostDouble();
    ~HostDouble() override;
    HostDouble(const HostDouble&) = delete;
    HostDouble& operator=(const HostDouble&) = delete;

    OcrOptions Options() const override { return m_options; }
    DWORD SwitchCardDocument() override;
    DWORD SwitchSingleSeries() override;

    void EnterView(int view) override { m_nView = view; }
    void EnableInput() override { m_bInputEnabled = 1; }
    void SetSurfaceDrawBlocked(int value) override;
    bool IsClosing() const override { return m_bClosing.load() != 0; }
    bool IsDrawBlocked() const override { return m_bSurfaceDrawBlocked.load() != 0; }
    void CloseProgram() override;
    void NoteShotStart(DWORD tick) override;

    int ShotCount() const override { return m_nShotCount; }
    void SetShotCount(int count) override { m_nShotCount = count; }
    int CurrentSlot() const override { return m_nCurrentSlot; }
    void AdvanceShot() override;
    void RewindShots(int slot) override { m_nCurrentSlot = m_nShotCount = slot; }
    bool SeriesComplete() const override { return m_bSeriesComplete.load() != 0; }
    void SetSeriesComplete(bool complete) override { m_bSeriesComplete = complete ? 1 : 0; }
    bool SetReadAsked() const override { return m_bPreRecognition != 0; }
    void AskSetRead(bool asked) override { m_bPreRecognition = asked ? 1 : 0; }
    bool StorageFull() const override { return m_bStorageFull != 0; }
    int FocusIndicator() const override { return m_nFocusIndicator; }
    void SetFocusIndicator(int value) override { m_nFocusIndicator = value; }

    bool CaptureUnderWay() const override { return m_bCapturePending != 0; }
    void BeginCapture() override;
    void EndCapture() override;
    void SetShutterPressed(bool pressed) override { m_bShutterPressed = pressed ? 1 : 0; }
    void ArmAutoShot(bool armed) override { m_nAutoShot2 = armed ? 1 : 0; }
    bool AutoShotReady() const override { return m_nAutoShot1.load() == 1 && m_nAutoShot2.load() == 1; }

    void SetRecognitionRunning(bool running) override { m_bRecognitionRunning = running ? 1 : 0; }
    void SetCancelRequested(bool requested) override { m_bCancelRequested = requested ? 1 : 0; }
    void SetResultCount(int count) override { m_nResultCount = count; }
    void NoteLayerDrawn() override { m_bLayerDrawn = 1; }
    bool LayerDrawn() const override { return m_bLayerDrawn.load() != 0; }
    void PostRunEnding(DWORD command, LPARAM target) override;
    void PostResultView() override;

    bool PopupShown() const override { return m_bPopupShown.load() != 0; }
    int TopPopup() const override { return m_nPopupType.load(); }
    void ShowPopup(int type) override;
    PopupFace Popup() const override;
    void ShortenPopupText(LPCWSTR text) override;
    void SetPopupButtonPressed(int button, bool pressed) override { PressedWord(button) = pressed ? 1 : 0; }
    void ActOnPopupButton(int button) override;

    CResultStore& Results() override { return m_results; }
    ResultSlot& Slot(int i) { return m_results.Slots()[static_cast<std::size_t>(i)]; }

    // The application object the program's end goes to (none: nothing ends).
    void SetApplication(CFrameApplication* app) { m_pApp = app; }

    // The words, as the main frame names them.
    OcrOptions m_options;
    std::atomic<int> m_nView{VIEW_STARTUP};
    std::atomic<int> m_bInputEnabled{0};
    std::atomic<int> m_bSurfaceDrawBlocked{0};
    std::atomic<int> m_bClosing{0};
    int m_nShotCount = 0;
    int m_nCurrentSlot = 0;
    std::atomic<int> m_bSeriesComplete{0};
    int m_bPreRecognition = 0;
    int m_bStorageFull = 0;
    int m_nFocusIndicator = 0;
    int m_bCapturePending = 0;
    std::atomic<int> m_nAutoShot1{0};
    std::atomic<int> m_nAutoShot2{0};
    int m_bShutterPressed = 0;
    std::atomic<int> m_bRecognitionRunning{0};
    std::atomic<int> m_bCancelRequested{0};
    int m_nResultCount = 0;
    std::atomic<int> m_bLayerDrawn{0};
    std::atomic<int> m_bPopupShown{0};
    std::atomic<int> m_nPopupType{0};
    int m_nPopupButtonStyle = 1;
    int m_nPopupMultiLine = 0;
    int m_bPopupCenterPressed = 0;
    int m_bPopupLeftPressed = 0;
    int m_bPopupRightPressed = 0;
    WCHAR m_szPopupTitle[kDoublePopupTextLength] = {};
    WCHAR m_szPopupText1[kDoublePopupTextLength] = {};
    WCHAR m_szPopupText2[kDoublePopupTextLength] = {};
    WCHAR m_szPopupButton[kPopupButtons][kDoublePopupTextLength] = {};  // by POPUP_BUTTON_*
    CResultStore m_results;

private:
    int& PressedWord(int button);
    const int& PressedWord(int button) const { return const_cast<HostDouble*>(this)->PressedWord(button); }

    CFrameApplication* m_pApp = nullptr;
};

// The double installed for the whole suite; ResetHost puts a fresh one in
// its place (a test's words do not reach the next test).
HostDouble& Host();
void ResetHost();

// The window the double posts the frame's messages to (null: none posted).
extern HWND g_frameWindow;

}  // namespace screens_test
