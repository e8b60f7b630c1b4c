// A double of the main frame for the screens' tests: its words are the real
// frame's (main_frame.h); its operations write what they were asked into the
// shell doubles' log.
#include <cstdlib>
#include <mutex>

#include "main_frame.h"
#include "neighbour_doubles.h"
#include "result_records.h"

// Globals the screens refer to, defined here empty: no window, no gallery path, no thumbnail
// dialog, cancel flag 0.
HWND g_hMainWnd = nullptr;
WCHAR g_szGalleryPath[MAX_PATH] = {};
std::atomic<ThumbNailDialog*> g_pThumbNailDialog{nullptr};
std::atomic<int> g_bCancelOnSwitch{0};

using doubles::Log;

CMainFrame::CMainFrame()
{
    InitializeCriticalSection(&m_cs);
    // Draw events go through this frame's gate from construction on; the destructor removes the
    // gate before anything else.
    CDrawEvent::InstallGate(this);
}

CMainFrame::~CMainFrame()
{
    CDrawEvent::InstallGate(nullptr);
    // Every slot is freed, whatever it holds.
    for (int i = 0; i < kResultSlots; ++i)
        FreeSlot(i);
    DeleteCriticalSection(&m_cs);
}

// No window is made; callers get null.
HWND CMainFrame::CreateEx() { return nullptr; }
std::wstring CMainFrame::GetWndClassName() const { return L"LUMOCR"; }
BOOL CMainFrame::PreTranslateMessage(MSG*) { return FALSE; }

void CMainFrame::SetSurfaceDrawBlocked(int value)
{
    Log("CMainFrame::SetSurfaceDrawBlocked(%d)", value);
    // Logged first, then stored so later reads of the flag see the value.
    m_bSurfaceDrawBlocked = value;
}

int CMainFrame::GetPictureCount() const
{
    int count = 0;
    for (const ResultSlot& slot : m_slots)
        count += slot.pictureName != nullptr;
    return count;
}

void CMainFrame::FreeSlot(int slot)
{
    // Indices outside 0 to kResultSlots - 1 are ignored.
    if (slot < 0 || slot >= kResultSlots)
        return;
    ResultSlot& s = m_slots[slot];
    std::free(s.items);
    std::free(s.text);
    std::free(s.subItems);
    std::free(s.pictureName);
    // Pointers are cleared after freeing, so freeing the slot again passes only null to free,
    // which does nothing.
    s.items = nullptr;
    s.text = nullptr;
    s.subItems = nullptr;
    s.pictureName = nullptr;
}

void CMainFrame::FillOutBlack() { Log("CMainFrame::FillOutBlack()"); }
void CMainFrame::HoldRotationMutex(BOOL, int) {}
void CMainFrame::ShowPopup(int type) { Log("CMainFrame::ShowPopup(%d)", type); }
void CMainFrame::HideDialogBoxEx(int type) { Log("CMainFrame::HideDialogBoxEx(%d)", type); }
void CMainFrame::RemovePopup(int type) { Log("CMainFrame::RemovePopup(%d)", type); }
void CMainFrame::ReshowPopup() { Log("CMainFrame::ReshowPopup()"); }
void CMainFrame::ProcessPopupLBtn() { Log("CMainFrame::ProcessPopupLBtn()"); }
void CMainFrame::ProcessPopupRBtn() { Log("CMainFrame::ProcessPopupRBtn()"); }
void CMainFrame::ProcessPopupOkBtn() { Log("CMainFrame::ProcessPopupOkBtn()"); }
// Takes the picture but neither keeps nor logs anything.
void CMainFrame::SetOcrPicture(LPCWSTR, LPCWSTR) {}

// Each handler made here returns 0 and leaves bHandled as it was.
#define LUM_FRAME_HANDLER(Name) \
    LRESULT CMainFrame::Name(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
LUM_FRAME_HANDLER(OnCreate)
LUM_FRAME_HANDLER(OnClose)
LUM_FRAME_HANDLER(OnDestroy)
LUM_FRAME_HANDLER(OnDrawScreen)
LUM_FRAME_HANDLER(OnActivate)
LUM_FRAME_HANDLER(OnMainCommand)
LUM_FRAME_HANDLER(OnTargetCommand)
LUM_FRAME_HANDLER(OnKeyDown)
LUM_FRAME_HANDLER(OnKeyUp)
LUM_FRAME_HANDLER(OnLButtonDown)
LUM_FRAME_HANDLER(OnLButtonUp)
LUM_FRAME_HANDLER(OnMouseMove)
LUM_FRAME_HANDLER(OnSingleShot)
LUM_FRAME_HANDLER(OnMultiShotDone)
LUM_FRAME_HANDLER(OnPanoramaFrame)
LUM_FRAME_HANDLER(OnWaveOutDone)
LUM_FRAME_HANDLER(OnTimer)
LUM_FRAME_HANDLER(OnGraphNotify)
LUM_FRAME_HANDLER(OnFileChangeInfo)
LUM_FRAME_HANDLER(OnStartRecognition)
LUM_FRAME_HANDLER(OnResult)
LUM_FRAME_HANDLER(OnShowSettingView)
LUM_FRAME_HANDLER(OnShowThumbnailView)
LUM_FRAME_HANDLER(OnOtherAppActive)
LUM_FRAME_HANDLER(OnSize)
LUM_FRAME_HANDLER(OnSettingChange)
LUM_FRAME_HANDLER(OnPopupRequest)
LUM_FRAME_HANDLER(OnEndRequest)
#undef LUM_FRAME_HANDLER
