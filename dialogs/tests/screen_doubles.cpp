// Doubles of the screens and the display the shell calls: each call is
// written to the neighbours' log.
#include <cstdint>

#include "display.h"
#include "gui_screens.h"
#include "image_file_list.h"
#include "neighbour_doubles.h"

using doubles::Log;

// The list keeps nothing; each call only writes to the log, where tests read what was added.
CImageFileList::CImageFileList() = default;
CImageFileList::~CImageFileList() = default;
void CImageFileList::AddFile(CShot* shot)
{
    // Logs the pointer's distance from 0x1000 as an int, or -1 for null: a pointer of 0x1003 logs
    // AddFile(3).
    Log("CImageFileList::AddFile(%d)", shot ? static_cast<int>(reinterpret_cast<std::uintptr_t>(shot) - 0x1000) : -1);
}
void CImageFileList::Clear() { Log("CImageFileList::Clear()"); }

CDisplay::CDisplay() = default;
CDisplay::~CDisplay() = default;
// Logs the call, then returns the value a test put in doubles::State(), so a test chooses whether
// display setup succeeds.
int CDisplay::Init(HWND)
{
    Log("CDisplay::Init()");
    return doubles::State().displayInitResult;
}
// Hands back no device context and -1, so callers find no back buffer to draw into.
int CDisplay::GetBackBufferDC(HDC* dc)
{
    *dc = nullptr;
    return -1;
}
// No surfaces: the preview is not drawn.
HRESULT CDisplay::LockBackBuffer(void**, DDSURFACEDESC*) { return E_FAIL; }
// Unlocking and flipping fail like locking, so no frame is ever shown.
HRESULT CDisplay::UnlockBackBuffer() { return E_FAIL; }
HRESULT CDisplay::Flip() { return E_FAIL; }
// Logs first, then calls ReleaseInstance.
void CDisplay::DestroyInstance()
{
    Log("CDisplay::DestroyInstance()");
    ReleaseInstance();
}
// Draws nothing and returns 0 for every call, whatever text and rectangle it gets.
int RotDrawText(HDC, int, int, const RECT*, LPCWSTR, int, UINT) { return 0; }
CTitleLayout::CTitleLayout() = default;
CTitleLayout::~CTitleLayout() = default;


// The screens' base logs each call with the screen's name, so the tests see
// which screen the frame chose and what it handed over.
namespace {

// Maps a screen to the name its log lines use by comparing it with each screen class's current
// instance. The checks run in order and the first match wins, so an object that two peeks both
// return is logged under the earlier name, and one matching none is logged as Screen.
const char* ScreenName(const CBaseGUI* screen)
{
    if (screen == CPreviewCameraGUI::PeekInstance()) return "Preview";
    if (screen == CPreviewSettingGUI::PeekInstance()) return "SettingMenu";
    if (screen == CPreviewCamcorderGUI::PeekInstance()) return "Camcorder";
    if (screen == CReviewSingleGUI::PeekInstance()) return "ReviewSingle";
    if (screen == CReviewMovieGUI::PeekInstance()) return "ReviewMovie";
    if (screen == CThumbnailGUI::PeekInstance()) return "Thumbnail";
    if (screen == CViewerGUI::PeekInstance()) return "Viewer";
    if (screen == CReviewMultiCapturedGUI::PeekInstance()) return "ReviewMulti";
    if (screen == CMessagePopupGUI::PeekInstance()) return "MessagePopup";
    if (screen == CSinglePicBaseGUI::PeekInstance()) return "SinglePic";
    return "Screen";
}

}  // namespace

CBaseGUI::CBaseGUI() = default;
CBaseGUI::~CBaseGUI() = default;
// Each base handler writes Name::Call(...) with the name from ScreenName(this); since this is the
// derived object, a screen that forwards here is still logged under its own name.
void CBaseGUI::ShowContainer(CeContainer*) { Log("%s::ShowContainer()", ScreenName(this)); }
int CBaseGUI::LoadResource() { Log("%s::LoadResource()", ScreenName(this)); return 0; }
int CBaseGUI::OnOpen() { Log("%s::OnOpen()", ScreenName(this)); return 0; }
int CBaseGUI::OnPaint() { Log("%s::OnPaint()", ScreenName(this)); return 0; }
int CBaseGUI::OnEvent(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message is shown in hex; wParam and lParam are cast to long to match %ld.
    Log("%s::OnEvent(0x%x, %ld, %ld)", ScreenName(this), message, static_cast<long>(wParam), static_cast<long>(lParam));
    return 0;
}
int CBaseGUI::OnCommand(DWORD command, DWORD argument)
{
    // The text comes from doubles::CommandCall, so command lines share one format; unlike the
    // other handlers, which return 0, this one returns 7.
    Log("%s", doubles::CommandCall(ScreenName(this), command, argument).c_str());
    return 7;
}
int CBaseGUI::OnKeyDown(HWND, UINT vk, LPARAM)
{
    // Keys are logged as hex virtual-key codes.
    Log("%s::OnKeyDown(0x%x)", ScreenName(this), vk);
    return 0;
}
int CBaseGUI::OnKeyUp(HWND, UINT vk, LPARAM)
{
    Log("%s::OnKeyUp(0x%x)", ScreenName(this), vk);
    return 0;
}
int CBaseGUI::OnLButtonDown(POINT p, WPARAM)
{
    // Pen handlers log the point's coordinates, cast to long for %ld.
    Log("%s::OnLButtonDown(%ld, %ld)", ScreenName(this), static_cast<long>(p.x), static_cast<long>(p.y));
    return 0;
}
int CBaseGUI::OnLButtonUp(POINT p, WPARAM)
{
    Log("%s::OnLButtonUp(%ld, %ld)", ScreenName(this), static_cast<long>(p.x), static_cast<long>(p.y));
    return 0;
}
int CBaseGUI::OnMouseMove(POINT p, WPARAM)
{
    Log("%s::OnMouseMove(%ld, %ld)", ScreenName(this), static_cast<long>(p.x), static_cast<long>(p.y));
    return 0;
}

// Defines a default constructor and destructor for the named screen; the semicolon at each use
// ends the second definition.
#define LUM_DEFINE_SCREEN(Name) \
    Name::Name() = default;     \
    Name::~Name() = default

LUM_DEFINE_SCREEN(CThumbnailGUI);
LUM_DEFINE_SCREEN(CMessagePopupGUI);
LUM_DEFINE_SCREEN(CPreviewCameraGUI);

// These calls log under a literal MessagePopup prefix rather than through ScreenName.
void CMessagePopupGUI::ShowPending() { Log("MessagePopup::ShowPending()"); }
void CMessagePopupGUI::Hide() { Log("MessagePopup::Hide()"); }
void CMessagePopupGUI::ShowMessage(DWORD code, UINT milliseconds)
{
    // Logs the code in hex and the duration in milliseconds as given.
    Log("MessagePopup::ShowMessage(0x%x, %u)", static_cast<unsigned>(code), milliseconds);
}
// The overrides forward to the base so their calls are logged; the draw layers return 1 and draw
// nothing.
int CMessagePopupGUI::LoadResource() { return CBaseGUI::LoadResource(); }
int CMessagePopupGUI::DrawLayer0(CDrawContext*) { return 1; }
int CMessagePopupGUI::DrawLayer2(CDrawContext*) { return 1; }
int CMessagePopupGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
int CMessagePopupGUI::OnKeyDown(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyDown(hwnd, key, data); }
int CMessagePopupGUI::OnKeyUp(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyUp(hwnd, key, data); }
// Preview-only operations log under the Preview prefix.
void CPreviewCameraGUI::SetModeNotice(BOOL on) { Log("Preview::SetModeNotice(%d)", on); }
void CPreviewCameraGUI::ResetCaptureState() { Log("Preview::ResetCaptureState()"); }
void CPreviewCameraGUI::OnCaptureFailed() { Log("Preview::OnCaptureFailed()"); }

// The preview screens forward to the base's logging operations.
CPreviewGUI::CPreviewGUI() = default;
CPreviewGUI::~CPreviewGUI() = default;
// The shared preview draw helpers return 1 and draw nothing.
int CPreviewGUI::DrawLayer2(CDrawContext*) { return 1; }
int CPreviewGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
int CPreviewGUI::OnKeyDown(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyDown(hwnd, key, data); }
int CPreviewGUI::OnKeyUp(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyUp(hwnd, key, data); }
int CPreviewGUI::DrawInfoText(CDrawContext*) { return 1; }
int CPreviewGUI::DrawGuideLines(CDrawContext*) { return 1; }
int CPreviewGUI::DrawOverlayAreas(CDrawContext*) { return 1; }
// The camera preview forwards loading and input to the base, so they are logged, while unloading
// and closing just return 0 and write no log line.
int CPreviewCameraGUI::LoadResource() { return CBaseGUI::LoadResource(); }
int CPreviewCameraGUI::UnloadResource() { return 0; }
int CPreviewCameraGUI::OnClose() { return 0; }
int CPreviewCameraGUI::DrawLayer0(CDrawContext*) { return 1; }
int CPreviewCameraGUI::DrawLayer1(CDrawContext*) { return 1; }
int CPreviewCameraGUI::DrawLayer2(CDrawContext*) { return 1; }
int CPreviewCameraGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
int CPreviewCameraGUI::OnKeyDown(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyDown(hwnd, key, data); }
int CPreviewCameraGUI::OnKeyUp(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyUp(hwnd, key, data); }
int CPreviewCameraGUI::OnLButtonDown(POINT point, WPARAM flags) { return CBaseGUI::OnLButtonDown(point, flags); }
int CPreviewCameraGUI::OnLButtonUp(POINT point, WPARAM flags) { return CBaseGUI::OnLButtonUp(point, flags); }
int CPreviewCameraGUI::OnMouseMove(POINT point, WPARAM flags) { return CBaseGUI::OnMouseMove(point, flags); }
// The settings menu forwards its open, close, command, key-up and pen-down calls to the base.
CPreviewSettingGUI::CPreviewSettingGUI() = default;
CPreviewSettingGUI::~CPreviewSettingGUI() = default;
int CPreviewSettingGUI::LoadResource() { return CBaseGUI::LoadResource(); }
int CPreviewSettingGUI::OnOpen() { return CBaseGUI::OnOpen(); }
int CPreviewSettingGUI::OnClose() { return CBaseGUI::OnClose(); }
int CPreviewSettingGUI::DrawLayer1(CDrawContext*) { return 1; }
int CPreviewSettingGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
int CPreviewSettingGUI::OnKeyUp(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyUp(hwnd, key, data); }
int CPreviewSettingGUI::OnLButtonDown(POINT point, WPARAM flags) { return CBaseGUI::OnLButtonDown(point, flags); }
// Loading is forwarded, so it is logged under Thumbnail.
int CThumbnailGUI::LoadResource() { return CBaseGUI::LoadResource(); }
// The multi-capture review forwards the calls it overrides; its draw layers return 1.
CReviewMultiCapturedGUI::CReviewMultiCapturedGUI() = default;
CReviewMultiCapturedGUI::~CReviewMultiCapturedGUI() = default;
int CReviewMultiCapturedGUI::OnOpen() { return CBaseGUI::OnOpen(); }
int CReviewMultiCapturedGUI::LoadResource() { return CBaseGUI::LoadResource(); }
int CReviewMultiCapturedGUI::OnClose() { return CBaseGUI::OnClose(); }
int CReviewMultiCapturedGUI::DrawLayer0(CDrawContext*) { return 1; }
int CReviewMultiCapturedGUI::DrawLayer1(CDrawContext*) { return 1; }
int CReviewMultiCapturedGUI::OnKeyUp(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyUp(hwnd, key, data); }
int CReviewMultiCapturedGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
// The movie review also forwards OnEvent, so events reach the log with their parameters.
CReviewMovieGUI::CReviewMovieGUI() = default;
CReviewMovieGUI::~CReviewMovieGUI() = default;
int CReviewMovieGUI::OnOpen() { return CBaseGUI::OnOpen(); }
int CReviewMovieGUI::OnClose() { return CBaseGUI::OnClose(); }
int CReviewMovieGUI::LoadResource() { return CBaseGUI::LoadResource(); }
int CReviewMovieGUI::DrawLayer0(CDrawContext*) { return 1; }
int CReviewMovieGUI::DrawLayer2(CDrawContext*) { return 1; }
int CReviewMovieGUI::OnEvent(UINT message, WPARAM wParam, LPARAM lParam) { return CBaseGUI::OnEvent(message, wParam, lParam); }
int CReviewMovieGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
int CReviewMovieGUI::OnKeyUp(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyUp(hwnd, key, data); }
// Player frames are accepted and ignored.
void CReviewMovieGUI::OnPlayerFrame(const WORD*, DWORD, LONG, LONG) {}
CPreviewCamcorderGUI::CPreviewCamcorderGUI() = default;
CPreviewCamcorderGUI::~CPreviewCamcorderGUI() = default;
// The camcorder preview forwards every call it overrides except its draw layer.
int CPreviewCamcorderGUI::LoadResource() { return CBaseGUI::LoadResource(); }
int CPreviewCamcorderGUI::OnClose() { return CBaseGUI::OnClose(); }
int CPreviewCamcorderGUI::DrawLayer2(CDrawContext*) { return 1; }
int CPreviewCamcorderGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
int CPreviewCamcorderGUI::OnKeyDown(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyDown(hwnd, key, data); }
int CPreviewCamcorderGUI::OnKeyUp(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyUp(hwnd, key, data); }
int CPreviewCamcorderGUI::OnLButtonUp(POINT point, WPARAM flags) { return CBaseGUI::OnLButtonUp(point, flags); }
CViewerGUI::CViewerGUI() = default;
// As with the movie review, player frames are ignored.
void CViewerGUI::OnPlayerFrame(const WORD*, DWORD, LONG, LONG) {}
CViewerGUI::~CViewerGUI() = default;
int CViewerGUI::OnOpen() { return CBaseGUI::OnOpen(); }
int CViewerGUI::OnClose() { return CBaseGUI::OnClose(); }
int CViewerGUI::LoadResource() { return CBaseGUI::LoadResource(); }
// Paints are forwarded, so each viewer paint is logged.
int CViewerGUI::OnPaint() { return CBaseGUI::OnPaint(); }
int CViewerGUI::DrawLayer0(CDrawContext*) { return 1; }
int CViewerGUI::DrawLayer1(CDrawContext*) { return 1; }
int CViewerGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
int CViewerGUI::OnKeyDown(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyDown(hwnd, key, data); }
int CViewerGUI::OnKeyUp(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyUp(hwnd, key, data); }
int CViewerGUI::OnLButtonDown(POINT point, WPARAM flags) { return CBaseGUI::OnLButtonDown(point, flags); }
int CViewerGUI::OnLButtonUp(POINT point, WPARAM flags) { return CBaseGUI::OnLButtonUp(point, flags); }
int CViewerGUI::OnMouseMove(POINT point, WPARAM flags) { return CBaseGUI::OnMouseMove(point, flags); }
// The rest of the thumbnail screen's handlers forward to the base as well.
int CThumbnailGUI::OnOpen() { return CBaseGUI::OnOpen(); }
int CThumbnailGUI::OnClose() { return CBaseGUI::OnClose(); }
int CThumbnailGUI::DrawLayer1(CDrawContext*) { return 1; }
int CThumbnailGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
int CThumbnailGUI::OnKeyDown(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyDown(hwnd, key, data); }
int CThumbnailGUI::OnKeyUp(HWND hwnd, UINT key, LPARAM data) { return CBaseGUI::OnKeyUp(hwnd, key, data); }
int CThumbnailGUI::OnLButtonDown(POINT point, WPARAM flags) { return CBaseGUI::OnLButtonDown(point, flags); }
// The single-picture screens: every operation the base's double.
CSinglePicBaseGUI::CSinglePicBaseGUI() = default;
CSinglePicBaseGUI::~CSinglePicBaseGUI() = default;
// The single-review screen forwards its own open, close and command calls too.
CReviewSingleGUI::CReviewSingleGUI() = default;
CReviewSingleGUI::~CReviewSingleGUI() = default;
int CSinglePicBaseGUI::LoadResource() { return CBaseGUI::LoadResource(); }
int CSinglePicBaseGUI::UnloadResource() { return CBaseGUI::UnloadResource(); }
int CSinglePicBaseGUI::OnOpen() { return CBaseGUI::OnOpen(); }
int CSinglePicBaseGUI::OnClose() { return CBaseGUI::OnClose(); }
// Draw layers go to the base's layers here, where the other screens return 1 directly.
int CSinglePicBaseGUI::DrawLayer0(CDrawContext* dc) { return CBaseGUI::DrawLayer0(dc); }
int CSinglePicBaseGUI::DrawLayer1(CDrawContext* dc) { return CBaseGUI::DrawLayer1(dc); }
int CSinglePicBaseGUI::DrawLayer2(CDrawContext* dc) { return CBaseGUI::DrawLayer2(dc); }
int CSinglePicBaseGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
int CSinglePicBaseGUI::OnKeyDown(HWND hwnd, UINT vk, LPARAM data) { return CBaseGUI::OnKeyDown(hwnd, vk, data); }
int CSinglePicBaseGUI::OnKeyUp(HWND hwnd, UINT vk, LPARAM data) { return CBaseGUI::OnKeyUp(hwnd, vk, data); }
int CSinglePicBaseGUI::OnLButtonDown(POINT p, WPARAM flags) { return CBaseGUI::OnLButtonDown(p, flags); }
int CSinglePicBaseGUI::OnLButtonUp(POINT p, WPARAM flags) { return CBaseGUI::OnLButtonUp(p, flags); }
int CSinglePicBaseGUI::OnMouseMove(POINT p, WPARAM flags) { return CBaseGUI::OnMouseMove(p, flags); }
// Only logs; no switch back to the preview takes place.
void CSinglePicBaseGUI::BackToPreview() { Log("SinglePic::BackToPreview()"); }
// Returns 0 at once; no recognition runs.
DWORD CSinglePicBaseGUI::RecognitionThread(LPVOID) { return 0; }
// Only logs; nothing is running to cancel.
void CSinglePicBaseGUI::CancelRecognition() { Log("SinglePic::CancelRecognition()"); }
int CReviewSingleGUI::OnOpen() { return CBaseGUI::OnOpen(); }
int CReviewSingleGUI::OnClose() { return CBaseGUI::OnClose(); }
int CReviewSingleGUI::OnCommand(DWORD command, DWORD argument) { return CBaseGUI::OnCommand(command, argument); }
