// The main frame as the screens' host: the frame's words the screens read
// and write, its popup and its result store.
#pragma once

#include "screen_host.h"

// Every override forwards to CMainFrame::GetInstance() at the moment of the call and keeps nothing
// between calls. That is why one shared instance, installed by the frame's constructor through
// SetScreenHost, can serve all the screens.
class CFrameScreenHost : public CScreenHost {
public:
    OcrOptions Options() const override;
    DWORD SwitchCardDocument() override;
    DWORD SwitchSingleSeries() override;

    void EnterView(int view) override;
    void EnableInput() override;
    void SetSurfaceDrawBlocked(int value) override;
    bool IsClosing() const override;
    void CloseProgram() override;
    void NoteShotStart(DWORD tick) override;

    int ShotCount() const override;
    void SetShotCount(int count) override;
    int CurrentSlot() const override;
    void AdvanceShot() override;
    void RewindShots(int slot) override;
    bool SeriesComplete() const override;
    void SetSeriesComplete(bool complete) override;
    bool SetReadAsked() const override;
    void AskSetRead(bool asked) override;
    bool StorageFull() const override;
    int FocusIndicator() const override;
    void SetFocusIndicator(int value) override;

    // BeginCapture clears m_nAutoShot1, EndCapture sets it, and ArmAutoShot sets m_nAutoShot2.
    // AutoShotReady is true only while both words are 1, so it cannot be true while a capture is
    // under way.
    bool CaptureUnderWay() const override;
    void BeginCapture() override;
    void EndCapture() override;
    void SetShutterPressed(bool pressed) override;
    void ArmAutoShot(bool armed) override;
    bool AutoShotReady() const override;

    void SetRecognitionRunning(bool running) override;
    void SetCancelRequested(bool requested) override;
    void SetResultCount(int count) override;
    void NoteLayerDrawn() override;
    bool LayerDrawn() const override;
    // Both post to the main window and return before the frame acts, so the effect comes later on
    // the window's thread, after the caller's current message finishes.
    void PostRunEnding(DWORD command, LPARAM target) override;
    void PostResultView() override;

    bool PopupShown() const override;
    int TopPopup() const override;
    void ShowPopup(int type) override;
    PopupFace Popup() const override;
    void ShortenPopupText(LPCWSTR text) override;
    void SetPopupButtonPressed(int button, bool pressed) override;
    void ActOnPopupButton(int button) override;

    // The same store the frame locks in SetOcrPicture; a caller that writes it from another thread
    // needs that lock too.
    CResultStore& Results() override;
};

// The program's one host, installed by the frame.
CFrameScreenHost& FrameScreenHost();
