// The frame's words that the program changes only in the middle of a run (a
// close under way, a dialog's way in, a recognition's thread), opened for the
// tests to set a scene with and read back. Tests only.
#pragma once

#include <atomic>

#include "main_frame.h"

class MainFramePeer {
public:
    explicit MainFramePeer(CMainFrame* frame) : frame_(*frame) {}

    OcrOptions& Options() const { return frame_.m_options; }
    std::atomic<int>& Closing() const { return frame_.m_bClosing; }
    BYTE& WindowCreated() const { return frame_.m_bWindowCreated; }
    std::atomic<int>& InputEnabled() const { return frame_.m_bInputEnabled; }
    std::atomic<int>& Recognizing() const { return frame_.m_bRecognizing; }
    std::atomic<int>& SurfaceDrawBlocked() const { return frame_.m_bSurfaceDrawBlocked; }
    std::atomic<int>& PopupShown() const { return frame_.m_bPopupShown; }
    WCHAR* PopupButton(int button) const { return frame_.m_szPopupButton[button]; }
    int& ResultCount() const { return frame_.m_nResultCount; }
    int& CurrentSlot() const { return frame_.m_nCurrentSlot; }
    int& KeepPictures() const { return frame_.m_bKeepPictures; }
    DWORD& SavedShotMode() const { return frame_.m_nSavedShotMode; }
    HANDLE& RecognitionThread() const { return frame_.m_hRecognitionThread; }
    int& FromResults() const { return frame_.m_bFromResults; }

private:
    CMainFrame& frame_;
};
