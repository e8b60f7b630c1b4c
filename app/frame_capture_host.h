// The main frame as the camera controls' host: the frame's words the
// capture reads and writes.
#pragma once

#include "capture_host.h"

class CFrameCaptureHost : public CCaptureHost {
public:
    void ResetPreviewScreen() override;
    void EnterPreviewView() override;
    void ClearCaptureBusy() override;
    void OnMultishotFrame() override;
    void OpenShotReview() override;
    void SetStillSize(int width, int height) override;
    void SetFocusIndicator(int value) override;
    DWORD ShutterTick() const override;
    void NoteFocusStart(DWORD tick) override;
    void OnPictureSaved() override;
    void OnPictureNotSaved() override;
    int RecognizeNow() const override;
    int ShotCounter() const override;
    void SetShotCounter(int count) override;
    void SetSeriesComplete() override;
    void ClearCapturePending() override;
    bool IsPopupShown() const override;
    bool AutoShotAllowed() const override;
    int GuideMode() const override;
    void SetAutoShotFound() override;
    CPreviewSurface* PreviewSurface() override;
    void ShowMessage(DWORD message, UINT milliseconds) override;
};

// The program's one host, installed at start-up.
CFrameCaptureHost& FrameCaptureHost();
