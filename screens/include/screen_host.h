// What the screens ask of the program's main frame: the reading options, the
// shot counters of a shot or a series, the camera's capture words, the popup
// the frame shows, the result store a recognition fills, and the frame's own
// ways on (its result view, the end of the program). The application
// installs the frame's host; the screens' tests install a double.
#pragma once

#include <string>

#include "plat/windows.h"
#include "result_store.h"
#include "settings.h"

// The views of the main frame.
inline constexpr int VIEW_STARTUP = 0;
inline constexpr int VIEW_PREVIEW = 1;
inline constexpr int VIEW_SINGLE_PICTURE = 2;
inline constexpr int VIEW_OCR_SETTINGS = 3;
inline constexpr int VIEW_GALLERY = 4;
inline constexpr int VIEW_UNUSED = 5;
inline constexpr int VIEW_CARD_RESULT = 6;
inline constexpr int VIEW_DOCUMENT_RESULT = 7;

// Popup types, in the order of their table.
inline constexpr int POPUP_CALL = 1;
inline constexpr int POPUP_SMS = 2;
inline constexpr int POPUP_ALARM = 3;
inline constexpr int POPUP_LOW_BATTERY = 4;
inline constexpr int POPUP_LOW_STORAGE = 5;
inline constexpr int POPUP_LOW_LIGHT = 6;
inline constexpr int POPUP_RECOG_FAIL = 7;
inline constexpr int POPUP_BT_PAIRING = 8;

// A popup's buttons: the one centre button, or the two soft keys.
inline constexpr int POPUP_BUTTON_CENTRE = 0;
inline constexpr int POPUP_BUTTON_LEFT = 1;
inline constexpr int POPUP_BUTTON_RIGHT = 2;
inline constexpr int kPopupButtons = 3;

// What a screen draws of the frame's popup. The texts are the frame's and
// stay valid until the popup changes (on the GUI thread).
struct PopupFace {
    int type = 0;
    int buttonStyle = 1;  // 1 one centre button, 2 two soft keys
    int multiLine = 0;    // 1: text1 holds lines split by "\n"
    const WCHAR* title = L"";
    const WCHAR* text1 = L"";
    const WCHAR* text2 = L"";
    const WCHAR* buttons[kPopupButtons] = {L"", L"", L""};  // by POPUP_BUTTON_*
    bool pressed[kPopupButtons] = {};
};

class CScreenHost {
public:
    virtual ~CScreenHost() = default;

    // ---- The reading options ----
    virtual OcrOptions Options() const { return {}; }
    // The camera screen's bar turns card/document and single/series; each
    // gives the new mode (1 card, 1 single).
    virtual DWORD SwitchCardDocument() { return 0; }
    virtual DWORD SwitchSingleSeries() { return 0; }

    // ---- The frame ----
    virtual void EnterView(int /*view*/) {}
    // The preview takes keys and touches again.
    virtual void EnableInput() {}
    virtual void SetSurfaceDrawBlocked(int /*value*/) {}
    virtual bool IsClosing() const { return false; }
    // Ends the program as the end key does.
    virtual void CloseProgram() {}
    // The shutter's start of a shot (logged by the still capture).
    virtual void NoteShotStart(DWORD /*tick*/) {}

    // ---- Shots of a single shot or a series ----
    virtual int ShotCount() const { return 0; }
    virtual void SetShotCount(int /*count*/) {}
    // The slot the next shot is stored in.
    virtual int CurrentSlot() const { return 0; }
    // The next shot of a series: the count goes up and names the next slot.
    virtual void AdvanceShot() {}
    // Count and current slot back to `slot` (the shots from there were dropped).
    virtual void RewindShots(int /*slot*/) {}
    virtual bool SeriesComplete() const { return false; }
    virtual void SetSeriesComplete(bool /*complete*/) {}
    // The series bar asked for the set to be read as it is.
    virtual bool SetReadAsked() const { return false; }
    virtual void AskSetRead(bool /*asked*/) {}
    virtual bool StorageFull() const { return false; }
    // The half-pressed shutter's indicator: 0 none, 1 focusing, 2 focused, 3 failed.
    virtual int FocusIndicator() const { return 0; }
    virtual void SetFocusIndicator(int /*value*/) {}

    // ---- The camera's capture words ----
    virtual bool CaptureUnderWay() const { return false; }
    // A capture starts (the automatic shot waits) or is over (it may go again).
    virtual void BeginCapture() {}
    virtual void EndCapture() {}
    virtual void SetShutterPressed(bool /*pressed*/) {}
    // The automatic shot's mode word: the preview shows a card with focus.
    virtual void ArmAutoShot(bool /*armed*/) {}
    // Armed and no capture under way.
    virtual bool AutoShotReady() const { return false; }

    // ---- A recognition run (its thread calls these too) ----
    virtual void SetRecognitionRunning(bool /*running*/) {}
    virtual void SetCancelRequested(bool /*requested*/) {}
    virtual void SetResultCount(int /*count*/) {}
    // The single-picture screen has drawn its top layer; the progress may be drawn.
    virtual void NoteLayerDrawn() {}
    virtual bool LayerDrawn() const { return false; }
    // The run's ending for the screen `target` (0: the active one), posted.
    virtual void PostRunEnding(DWORD /*command*/, LPARAM /*target*/) {}
    // The frame opens the result view of the store (posted).
    virtual void PostResultView() {}

    // ---- The popup (callable from any thread; shown on the GUI thread) ----
    virtual bool PopupShown() const { return false; }
    // The type of the popup in front, 0 for none.
    virtual int TopPopup() const { return 0; }
    virtual void ShowPopup(int /*type*/) {}
    virtual PopupFace Popup() const { return {}; }
    // The first text cut to what fits, kept for the popup's next drawing.
    virtual void ShortenPopupText(LPCWSTR /*text*/) {}
    virtual void SetPopupButtonPressed(int /*button*/, bool /*pressed*/) {}
    // What the popup's button does (OK, answer, dismiss ...).
    virtual void ActOnPopupButton(int /*button*/) {}

    // ---- The result store (see CResultAccess) ----
    // Without a frame, an empty store of its own.
    virtual CResultStore& Results();
};

// The installed host, or a plain one without a frame. Install from the GUI
// thread before any screen runs; null puts the plain host back.
CScreenHost& ScreenHost();
void SetScreenHost(CScreenHost* host);

// The host's result store under its lock while this lives.
class CResultAccess : public CResultLock {
public:
    explicit CResultAccess(CScreenHost& host = ScreenHost()) : CResultLock(host.Results()) {}

    const std::wstring& Folder() const { return Store().Folder(); }
    // The slot's picture in the store's folder; empty for a slot without one.
    std::wstring PicturePath(int slot) const { return Store().PicturePath(slot); }
    void Free(int slot) const { Store().Release(slot); }
};
