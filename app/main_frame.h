// The program's one top-level window: it receives every key, touch, timer
// and private message and routes it to the active screen, shows the
// notification popups, and holds the program-wide state words and the
// per-picture result store that the other subsystems read.
#pragma once

#include <atomic>
#include <cstdint>

#include "base_gui.h"
#include "draw_event.h"
#include "file_control.h"
#include "frame_application.h"
#include "gallery_host.h"
#include "plat/windows.h"
#include "program_resources.h"
#include "app_messages.h"
#include "screen_host.h"
#include "settings.h"
#include "singleton.h"


// The camera control's busy bits: capturing, saving, recording.
inline constexpr DWORD CAMERA_BUSY_BITS = 0x550;

inline constexpr int kPopupListSize = 5;
inline constexpr int kPreviousInstanceAttempts = 25;
inline constexpr int kPopupTextLength = 260;

class CMainFrame : public CFrameWindowImpl,
                   public CMessageFilter,
                   public CIdleHandler,
                   public CDrawGate,
                   public COcrPictureOwner,
                   private CGalleryHost,
                   public CSingleton<CMainFrame> {
public:
    using CSingleton<CMainFrame>::GetInstance;
    // The frame if it exists, without creating it.
    using CSingleton<CMainFrame>::PeekInstance;
    // Deletes the frame under its lock; the next GetInstance makes a new one.
    static void DestroyInstance() { ReleaseInstance(); }

    // Registers the class (string 1059), creates the full-screen window.
    HWND CreateEx();

    // The application object; none installed means ending the program and
    // the notification options are left alone (tests install a double).
    void SetApplication(CFrameApplication* app) { m_pApp = app; }
    CFrameApplication* GetApplication() const { return m_pApp; }

    void SetSurfaceDrawBlocked(int value);
    int IsSurfaceDrawBlocked() const { return m_bSurfaceDrawBlocked.load(); }
    // The per-picture results of the last recognition request.
    CResultStore& Results() { return m_results; }
    // The pictures the result store holds.
    int GetPictureCount() const { return m_results.PictureCount(); }
    // The display's orientation at start, given back at the end; and the
    // user's automatic turning, which the end leaves alone when on.
    void SetFirstOrientation(DWORD orientation) { m_nFirstOrientation = orientation; }
    DWORD FirstOrientation() const { return m_nFirstOrientation; }
    void SetAutoOrientation(DWORD value) { m_nAutoOrientation = value; }
    void FillOutBlack();

    // The ":::RotationWorking:::" guard around every screen rotation.
    void HoldRotationMutex(BOOL take, int retries);
    // The third single-instance guard: 0 when this is the only instance (the
    // guard is kept), 1 when an earlier one was brought forward, E_FAIL or
    // E_INVALIDARG when the guard cannot be made.
    int FindPreviousInstance(HINSTANCE instance);

    // Popups: callable from any thread; the work is done on the GUI thread.
    void ShowPopup(int type);
    void HideDialogBoxEx(int type);
    void RemovePopup(int type);
    // Re-shows the popup in front with its texts loaded again.
    void ReshowPopup();
    void ProcessPopupLBtn();
    void ProcessPopupRBtn();
    void ProcessPopupOkBtn();
    int GetTopPopup() const { return m_nPopupType.load(); }
    int GetPopupEntry(int index) const { return m_nPopupList[index]; }
    bool IsPopupShown() const { return m_bPopupShown.load() != 0; }
    // What a screen draws of the popup in front (GUI thread).
    PopupFace Popup() const;
    // The first text cut to what fits, kept for the popup's next drawing.
    void ShortenPopupText(LPCWSTR text);
    void SetPopupButtonPressed(int button, bool pressed);

    // The view in front (VIEW_*): the key filter, the notifications and the
    // popups go by it.
    int View() const { return m_nView.load(); }
    void EnterView(int view) { m_nView = view; }
    // Keys and touches reach the screens again; a dialog's way in stops them.
    void EnableInput() { m_bInputEnabled = 1; }
    bool InputEnabled() const { return m_bInputEnabled.load() != 0; }

    // The reading options: read at start, turned by the camera screen's bar,
    // written back at the end.
    OcrOptions Options() const { return m_options; }
    void UseOptions(const OcrOptions& options) { m_options = options; }
    // Card/document and single/series turned over; each gives the new mode
    // (1 card, 1 single).
    DWORD SwitchCardDocument();
    DWORD SwitchSingleSeries();

    // The shots of a single shot or a series, and the slot the next one is
    // stored in.
    int ShotCount() const { return m_nShotCount; }
    void SetShotCount(int count) { m_nShotCount = count; }
    int CurrentSlot() const { return m_nCurrentSlot; }
    // The next shot of a series: the count goes up and names the next slot.
    void AdvanceShot();
    // Count and current slot back to `slot` (the shots from there were dropped).
    void RewindShots(int slot);

    // A recognition run (its thread, the gallery's and the shutdown read it).
    bool IsRecognitionRunning() const { return m_bRecognitionRunning.load() != 0; }
    void SetRecognitionRunning(bool running) override { m_bRecognitionRunning = running ? 1 : 0; }
    // The pictures of the last run, for the failure popup's count.
    void SetResultCount(int count) { m_nResultCount = count; }

    // The phone's words, set from the notification thread: a video call
    // (the end turns the display back behind a black window), and drawing
    // stopped for good (the gallery's way back shows no preview).
    void NoteVideoCall() { m_bVideoCall = 1; }
    void StopDrawing() { m_bNoDrawing = 1; }
    bool IsSendingResult() const { return m_bSendingResult.load() != 0; }

    // CDrawGate
    bool IsClosing() const override { return m_bClosing.load() != 0; }
    bool IsDrawBlocked() const override { return m_bSurfaceDrawBlocked.load() != 0; }
    // COcrPictureOwner
    int GetBcrOcrMode() const override { return static_cast<int>(m_options.bcrOcrMode); }
    void SetOcrPicture(LPCWSTR folder, LPCWSTR name) override;

    // CMessageFilter, CIdleHandler
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnIdle() override { return FALSE; }

    std::wstring GetWndClassName() const override;

    BEGIN_MSG_MAP(CMainFrame)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_DRAW_SCREEN, OnDrawScreen)
        MESSAGE_HANDLER(WM_ACTIVATE, OnActivate)
        MESSAGE_HANDLER(WM_COMMAND, OnConsumed)
        MESSAGE_HANDLER(WM_MAIN_COMMAND, OnMainCommand)
        MESSAGE_HANDLER(WM_TARGET_COMMAND, OnTargetCommand)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnConsumed)
        MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
        MESSAGE_HANDLER(WM_HOTKEY, OnConsumed)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_SINGLE_SHOT, OnSingleShot)
        MESSAGE_HANDLER(WM_MULTI_SHOT_DONE, OnMultiShotDone)
        MESSAGE_HANDLER(WM_PANORAMA_FRAME, OnPanoramaFrame)
        MESSAGE_HANDLER(WM_SHOT_MOSAIC, OnConsumed)
        MESSAGE_HANDLER(WM_WAVE_OUT_DONE, OnWaveOutDone)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_GRAPH_NOTIFY, OnGraphNotify)
        MESSAGE_HANDLER(WM_FILECHANGEINFO, OnFileChangeInfo)
        MESSAGE_HANDLER(WM_START_RECOGNITION, OnStartRecognition)
        MESSAGE_HANDLER(WM_RECOGNITION_RESULT, OnResult)
        MESSAGE_HANDLER(WM_SHOW_SETTING_VIEW, OnShowSettingView)
        MESSAGE_HANDLER(WM_SHOW_THUMBNAIL_VIEW, OnShowThumbnailView)
        MESSAGE_HANDLER(WM_OTHER_APP_ACTIVE, OnOtherAppActive)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_SETTINGCHANGE, OnSettingChange)
        MESSAGE_HANDLER(WM_POPUP_REQUEST, OnPopupRequest)
        MESSAGE_HANDLER(WM_END_REQUEST, OnEndRequest)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDrawScreen(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnActivate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnConsumed(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnMainCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTargetCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKeyDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKeyUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSingleShot(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMultiShotDone(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPanoramaFrame(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnWaveOutDone(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGraphNotify(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFileChangeInfo(UINT, WPARAM, LPARAM, BOOL&);
    // The recognition, settings and gallery hand-offs (main_frame_results.cpp).
    LRESULT OnStartRecognition(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnResult(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnShowSettingView(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnShowThumbnailView(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnOtherAppActive(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSettingChange(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPopupRequest(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEndRequest(UINT, WPARAM, LPARAM, BOOL&);

    ~CMainFrame() override;

private:
    friend class CSingleton<CMainFrame>;
    // The frame's implementations of the screens' and the capture's host
    // interfaces.
    friend class CFrameScreenHost;
    friend class CFrameCaptureHost;
    // The tests' way to set a scene the program reaches only through a run.
    friend class MainFramePeer;
    CMainFrame();

    // CGalleryHost: the gallery's words land in the frame's.
    void SetNextAction(int next) override { m_nNextAction = next; }
    void NoteRunStarted() override { m_bGalleryRunStarted = 1; }
    void SetSingleResult(bool single) override { m_bSingleResult = single ? 1 : 0; }
    void SetLastPicture(int index) override { m_nGalleryLast = index; }

    // A touch, after the gates, to the active screen.
    enum class PenKind : int;
    LRESULT RoutePen(PenKind kind, WPARAM wParam, LPARAM lParam);

    // Popup work on the GUI thread.
    bool OnGuiThread() const;
    void DoShowPopup(int type);
    void DoHideDialogBoxEx(int type);
    bool DoRemovePopup(int type);
    void LoadPopupTexts(int type);
    void StartPopupTimer(int type);
    void StopPopupTimer(int type);
    void ReloadAutoOff();
    void EndApplication(LPCWSTR source, int line);
    void ClearPopupTexts();
    CBaseGUI* ActiveScreen() const;
    bool CameraBusy() const;
    bool InputFlushRunning() const;
    LPCWSTR LoadMuiString(UINT id, LPWSTR buffer, int length) const;
    // Before a dialog over the camera: options back to the user, black
    // window, screen turned upright, input off, task bar shown.
    void PrepareDialog(DWORD taskBarFlags);
    void HideTaskBar();
    // Back to the camera preview after a dialog, the display set up again.
    void ReturnToPreview();
    // Frees every slot and gives the shot mode back; deletes the pictures
    // unless they are kept.
    void ReleaseResultStore(bool deletePictures);
    INT_PTR RunResultView();
    // Runs one of the frame's dialogs modally over the active window.
    template <class Dialog>
    INT_PTR RunDialog(Dialog& dialog)
    {
        // The program is ending: no dialog opens any more.
        if (m_bClosing || m_bCloseAfterDialog)
            return -1;
        ++m_nDialogDepth;
        INT_PTR result = dialog.DoModal(::GetActiveWindow());
        --m_nDialogDepth;
        return result;
    }
    // True when the program is ending: the caller of a dialog that has just
    // gone returns at once; a close that waited for the dialog is made now.
    bool EndingAfterDialog();
    // Ends every dialog of the frame, the innermost too, and the gallery's run.
    void EndDialogs();
    // The close's first waits: the capture, then the recognition told to
    // stop. True when the recognition ended (its thread joined).
    bool EndCaptureAndRecognition();
    // The close's release of the screens, the devices and the GUI's services.
    void ReleaseScreensAndDevices();
    // The shared picture list: rebuilt afresh, or rescanned with the marks
    // and the current picture carried over.
    void PrepareGalleryList();

    CFrameApplication* m_pApp = nullptr;
    HANDLE m_hInstanceMutex = nullptr;
    HANDLE m_hRotationMutex = nullptr;

    // ---- The frame's state words. ----
    std::atomic<int> m_bClosing{0};
    std::atomic<int> m_bRecognitionRunning{0};
    OcrOptions m_options;  // SINGLEMULTI_MODE, BCROCR_MODE, EnableAutoFocus, SelectedLanguage, EnableAutoSave
    std::atomic<int> m_bRecognizing{0};
    std::atomic<int> m_bInputEnabled{0};
    std::atomic<int> m_nView{VIEW_STARTUP};
    BYTE m_bWindowCreated = 0;
    std::atomic<int> m_bSurfaceDrawBlocked{0};

    // Popups.
    std::atomic<int> m_bPopupShown{0};
    std::atomic<int> m_nPopupType{0};  // the shown one: the list's first entry
    int m_nPopupList[kPopupListSize] = {};
    int m_nPopupButtonStyle = 1;  // 1 one centre button, 2 two soft keys
    int m_nPopupMultiLine = 0;    // 1: the first message holds lines split by "\n"
    int m_bPopupPressed[kPopupButtons] = {};  // by POPUP_BUTTON_*
    WCHAR m_szPopupTitle[kPopupTextLength] = {};
    WCHAR m_szPopupText1[kPopupTextLength] = {};
    WCHAR m_szPopupText2[kPopupTextLength] = {};
    WCHAR m_szPopupButton[kPopupButtons][kPopupTextLength] = {};

    // Shots and the camera screens' words.
    int m_nShotCount = 0;
    int m_nResultCount = 0;
    // The slot the next shot is stored in, and the pictures kept after a view.
    int m_nCurrentSlot = 0;
    int m_bKeepPictures = 0;
    DWORD m_nSavedShotMode = 0;
    HANDLE m_hRecognitionThread = nullptr;

    // The gallery opens again after a result view.
    int m_bFromResults = 0;

    // Phone and shutdown words.
    std::atomic<int> m_bVideoCall{0};
    std::atomic<int> m_bNoDrawing{0};
    std::atomic<int> m_bSendingResult{0};
    DWORD m_nAutoOrientation = 0;
    DWORD m_nFirstOrientation = 0;

    // ---- The camera's words the frame's hosts read and write for the
    // screens and the capture. ----
    std::atomic<int> m_bSeriesComplete{0};  // the still thread sets it
    std::atomic<int> m_bCancelRequested{0};
    std::atomic<int> m_bLayerDrawn{0};  // the recognition thread reads it
    int m_bCapturePending = 0;
    int m_bShutterPressed = 0;
    // The auto-shot worker reads these three while the GUI thread sets them.
    std::atomic<int> m_nAutoShot1{0};
    std::atomic<int> m_nAutoShot2{0};
    std::atomic<int> m_bBusy{0};
    int m_nFocusIndicator = 0;  // 0 none, 1 focusing, 2 focused, 3 failed
    int m_nStillWidth = 0;
    int m_nStillHeight = 0;
    int m_bStorageFull = 0;
    int m_bPreRecognition = 0;

    // ---- Words only the frame reads and writes. ----
    HACCEL m_hAccel = nullptr;
    HWND m_hWndCommandBar = nullptr;
    std::atomic<int> m_bCallAnswered{0};
    int m_bClosingFocus = 0;
    // The frame's dialogs running now, and a close that came while one ran:
    // the dialog ends first, the shutdown follows once it is gone.
    int m_nDialogDepth = 0;
    int m_bCloseAfterDialog = 0;
    CResultStore m_results;
    std::atomic<int> m_bRecognitionFailed{0};
    DWORD m_dwRecognitionThreadId = 0;
    // The gallery's words: what follows it, and its run's.
    std::int32_t m_nNextAction = 0;  // 0 preview, 1 card results, 2 document results
    std::int32_t m_bSingleResult = 0;
    std::int32_t m_nGalleryLast = 0;  // index of the last picture of the gallery's run
    std::int32_t m_bGalleryRunStarted = 0;
    std::int32_t m_nGalleryExtra = 0;
};

extern HWND g_hMainWnd;
class ThumbNailDialog;
// The gallery's folder, and the gallery while it runs (null otherwise).
extern WCHAR g_szGalleryPath[MAX_PATH];
extern std::atomic<ThumbNailDialog*> g_pThumbNailDialog;
// The cancel-on-switch flag: cleared by the frame, tested on WM_OTHER_APP_ACTIVE.
extern std::atomic<int> g_bCancelOnSwitch;
