/*
 * Shows one entry of the image list full screen, taken either from the whole list or from a series
 * of shots, with a column of buttons at x 360 to 400. OnOpen scans the list, and ShowCurrent loads
 * the current picture fitted into the 400 by 240 view. Step, the arrow keys and horizontal swipes
 * move through entries, and a swipe slides the neighbour picture in beside the current one. Zoom
 * pushes a container on the stack and pans through CZoomViewRect. Video frames arrive from the
 * player in OnPlayerFrame under m_frameLock, and the details row is pushed for the information
 * panel. Pictures go straight to the primary surface while the layers add the panel, the zoom
 * navigator and the controls, and a return flag and series total are kept in step with the
 * thumbnail screen.
 */
#include "viewer_gui.h"

#include <algorithm>
#include <cmath>

#include "ViewRect.h"
#include "camera_control.h"
#include "ce_button.h"
#include "ce_container.h"
#include "common_control.h"
#include "debug_print.h"
#include "display.h"
#include "draw_context.h"
#include "font_manager.h"
#include "gui_screens.h"
#include "gui_stack.h"
#include "image_file_list.h"
#include "screen_host.h"
#include "player_control.h"
#include "settings.h"
#include "shot_control.h"

namespace {

constexpr RECT kView = {0, 0, 400, 240};
// Image and command for each button, in the same order as the ViewerButton indices used with
// m_pButtons.
constexpr UINT kButtonImages[kViewerButtons] = {11010, 11012, 11014, 11016, 11018, 11020};
constexpr DWORD kButtonCommands[kViewerButtons] = {CMD_SCREEN_BACK, CMD_VIEWER_DETAILS, CMD_MOVIE_PLAY,
                                                   CMD_MOVIE_PAUSE, CMD_VIEWER_PREV,  CMD_VIEWER_NEXT};
// The side band: leave, details, play and pause on one place, previous, next.
constexpr int kButtonTops[kViewerButtons] = {0, 48, 96, 96, 144, 192};
constexpr UINT kPanelImage = 11022;
constexpr UINT VK_ZOOM_IN = 118;   // VK_F7
constexpr UINT VK_ZOOM_OUT = 117;  // VK_F6
// Pixels panned per arrow key while zoomed.
constexpr int kPanStep = 200;
constexpr double kMaxZoom = 8.0;
// The navigator box is 150 by 56, set 9 pixels in from the view's bottom-left corner.
constexpr SIZE kNavigator = {150, 56};
constexpr int kNavigatorMargin = 9;
// Timer id and delay for the No Files notice before the viewer goes back.
constexpr UINT_PTR TM_VIEWER_NO_FILES = 7020;
constexpr UINT kNoFilesMs = 1500;

CSettings* Settings() { return CSettings::GetInstance(); }
CImageFileList* List() { return CImageFileList::GetInstance(); }

// The bitmap's layout rectangle fitted into the view and centred.
RECT Fitted(CRotBitmap* picture)
{
    RECT out = kView;
    // A null picture, or a fit CViewRect cannot make, gives the whole view.
    if (!picture)
        return out;
    const SIZE size = picture->GetSize();
    CViewRect view(kView);
    view.SetViewRect(0, 0, size.cx, size.cy);
    if (!view.GetFittedRect(&out, FALSE))
        out = kView;
    return out;
}

void Offset(RECT& r, int dx)
{
    r.left += dx;
    r.right += dx;
}

// The part of picture that lands in the view when the whole picture is
// stretched over place.
void DrawClipped(HDC dc, int W, int H, CRotBitmap* picture, const RECT& place)
{
    // Example: a 800 by 480 picture placed at {-200, 0, 200, 240} is cut to d {0, 0, 200, 240}.
    // With sx = sy = 2, the source starts at x (0 + 200) * 2 = 400 and is 400 by 480.
    if (!picture || place.right <= place.left || place.bottom <= place.top)
        return;
    const SIZE size = picture->GetSize();
    const RECT d{std::max(place.left, kView.left), std::max(place.top, kView.top), std::min(place.right, kView.right),
                 std::min(place.bottom, kView.bottom)};
    if (d.right <= d.left || d.bottom <= d.top)
        return;
    const double sx = static_cast<double>(size.cx) / (place.right - place.left);
    const double sy = static_cast<double>(size.cy) / (place.bottom - place.top);
    const int srcX = static_cast<int>((d.left - place.left) * sx), srcY = static_cast<int>((d.top - place.top) * sy);
    // At least one source pixel is read, and the source width and height are cut at the picture
    // edge.
    const int srcW = std::max(1, static_cast<int>((d.right - d.left) * sx));
    const int srcH = std::max(1, static_cast<int>((d.bottom - d.top) * sy));
    RotStretchBlt(dc, W, H, d.left, d.top, d.right - d.left, d.bottom - d.top, picture, srcX, srcY,
                  std::min(srcW, static_cast<int>(size.cx) - srcX), std::min(srcH, static_cast<int>(size.cy) - srcY),
                  SRCCOPY);
}

}  // namespace

// Each edge is multiplied and truncated by the cast: {10, 20, 30, 40} with factor 1.5 becomes {15,
// 30, 45, 60}.
void ScaleRect(RECT* rect, double factor)
{
    if (!rect)
        return;
    rect->left = static_cast<LONG>(rect->left * factor);
    rect->top = static_cast<LONG>(rect->top * factor);
    rect->right = static_cast<LONG>(rect->right * factor);
    rect->bottom = static_cast<LONG>(rect->bottom * factor);
}

const RECT& CViewerGUI::ViewRect() { return kView; }

// The normal row is the root itself. The zoom and details rows are separate containers with a
// reference held here; they are pushed on the stack when needed and released in the destructor.
CViewerGUI::CViewerGUI() : m_pZoom(new CZoomViewRect(kView.right - kView.left, kView.bottom - kView.top))
{
    CBaseGUI::LoadResource();
    m_pNormalRow = m_pRoot;
    m_pZoomRow = new CeContainer;
    m_pZoomRow->AddRef();
    m_pZoomRow->SetTarget(GetHwnd());
    m_pDetailsRow = new CeContainer;
    m_pDetailsRow->AddRef();
    m_pDetailsRow->SetTarget(GetHwnd());
    CreateRotatedFont(&m_hTitleFont, 20, FW_BOLD, L"Tahoma");
    CreateRotatedFont(&m_hTextFont, 15, FW_BOLD, L"Tahoma");
    m_spPanel = CeLoadImage(kPanelImage);
    CreateControls();
}

CViewerGUI::~CViewerGUI()
{
    // The timer is stopped and the frame sink detached before the objects they use are freed.
    KillTimer(GetHwnd(), TM_VIEWER_NO_FILES);
    if (m_pPlayer)
        StopFrames();
    for (HFONT* font : {&m_hTitleFont, &m_hTextFont}) {
        // A deletion that fails once (the font still selected) is tried again.
        if (*font && !DeleteObject(*font))
            DeleteObject(*font);
        *font = nullptr;
    }
    m_spPanel = nullptr;
    m_spPicture = nullptr;
    m_spNeighbour = nullptr;
    delete m_pZoom;
    m_pZoom = nullptr;
    m_pRoot->RemoveAll();
    for (CeButton*& button : m_pButtons) {
        if (button)
            button->Release();
        button = nullptr;
    }
    m_pZoomRow->RemoveAll();
    m_pZoomRow->Release();
    m_pZoomRow = nullptr;
    m_pDetailsRow->RemoveAll();
    m_pDetailsRow->Release();
    m_pDetailsRow = nullptr;
}

// The pictures are held turned for the display they were made for: after a
// turn they are made again, and the list forgets the ones it kept.
int CViewerGUI::LoadResource()
{
    CBaseGUI::LoadResource();
    // With no picture or neighbour held, nothing is rebuilt. Otherwise every thumbnail the list
    // kept is released, and the held pictures are made again, the neighbour for the same drag
    // direction.
    if (!m_spPicture && !m_spNeighbour)
        return 0;
    CImageFileList* list = List();
    for (int i = 0; i < list->GetCount(); ++i)
        list->ReleaseThumbnail(i);
    if (m_spPicture)
        m_spPicture = list->MakeCurrentThumbnail();
    if (m_spNeighbour)
        LoadNeighbour(m_nDragDirection);
    return 0;
}

void CViewerGUI::CreateControls()
{
    m_pRoot->m_dwFlags |= CE_VISIBLE;
    // Six buttons stand in a column at x 360 to 400, each 48 pixels tall. Play and pause share the
    // slot at y 96, and UpdateButtons decides which of them shows.
    for (int i = 0; i < kViewerButtons; ++i) {
        CeButton* button =
            CeMakeImageButton(kButtonCommands[i], kButtonImages[i], RECT{360, kButtonTops[i], 400, kButtonTops[i] + 48});
        button->AddRef();
        m_pRoot->AddControl(button);
        m_pButtons[i] = button;
    }
    // Over the details panel only the way out stays.
    m_pDetailsRow->m_dwFlags |= CE_VISIBLE;
    // This leave button lives only in the details row and is not in m_pButtons, so UpdateButtons
    // leaves it alone.
    m_pDetailsRow->AddControl(CeMakeImageButton(kButtonCommands[kViewerLeave], kButtonImages[kViewerLeave],
                                                RECT{360, kButtonTops[kViewerLeave], 400, kButtonTops[kViewerLeave] + 48}));
}

CeContainer* CViewerGUI::FrontRow() const
{
    CeContainer* top = m_pStack->Top();
    return top ? top : m_pRoot;
}

int CViewerGUI::OpenSeriesReview()
{
    // Only the first call reads the shot count; later calls return it unchanged until OnClose
    // clears m_bFromSeries. For example, 5 shots with 3 list entries give 3.
    if (!m_bFromSeries) {
        m_bFromSeries = TRUE;
        m_nShotCount = std::min(CShotControl::GetInstance()->GetShotCount(), List()->GetCount());
        m_nShotIndex = 0;
    }
    return m_nShotCount;
}

void CViewerGUI::SetShotCount(int count)
{
    // Negative counts become 0, and the index is pulled into range: count 2 with index 4 gives
    // index 1, and count 0 gives index 0.
    m_nShotCount = std::max(0, count);
    m_nShotIndex = std::clamp(m_nShotIndex, 0, std::max(0, m_nShotCount - 1));
}

double CViewerGUI::ZoomFactor() const { return m_nZoomMode ? m_pZoom->zoom : 1.0; }

BOOL CViewerGUI::IsButtonShown(ViewerButton which) const
{
    return m_pButtons[which] && m_pButtons[which]->IsShown();
}

void CViewerGUI::Redraw() { CDrawEvent::SendMessage(L"ViewerGUI", __LINE__); }

void CViewerGUI::ClearPressed()
{
    // Both rows lose their pressed button, whichever one is on screen.
    m_pNormalRow->ResetFocus(0);
    m_pZoomRow->ResetFocus(0);
}

BOOL CViewerGUI::PlayerPlays() const
{
    return m_pPlayer && (m_pPlayer->GetState() & PLAYER_STATE_PLAYING) != 0;
}

// ---- Opening and closing ----

int CViewerGUI::OnOpen()
{
    CSettings* settings = Settings();
    m_bFromSeries = settings->IsGUIStatus(GUI_STATUS_REVIEW_MULTI);
    if (m_bFromSeries) {
        m_nShotCount = CShotControl::GetInstance()->GetShotCount();
        m_nShotIndex = 0;
    }
    m_nZoomMode = 0;
    m_bZoomValid = FALSE;
    m_pPlayer = nullptr;
    m_bDetails = FALSE;
    m_bDragging = FALSE;
    m_pStack->PopAll(FALSE);
    CCameraControl::GetInstance()->StopPreview();
    settings->RemoveGUIStatus(GUI_STATUS_NOTICE);
    // Series review or the camera status sets the return screen to the camera, and the camcorder
    // status sets it to the camcorder; otherwise the earlier value stays.
    if (settings->IsGUIStatus(GUI_STATUS_CAMERA) || m_bFromSeries)
        m_nReturnScreen = GUI_STATUS_CAMERA;
    else if (settings->IsGUIStatus(GUI_STATUS_CAMCORDER))
        m_nReturnScreen = GUI_STATUS_CAMCORDER;
    if (m_nReturnScreen == GUI_STATUS_CAMERA || m_nReturnScreen == GUI_STATUS_CAMCORDER)
        settings->ChangeGUIStatus(GUI_STATUS_VIEWER, static_cast<DWORD>(m_nReturnScreen));
    m_bOpen = TRUE;
    CImageFileList* list = List();
    // The current index is saved across Scan and set again, so the entry picked on the thumbnail
    // screen stays shown.
    const int current = list->GetCurrentIndex();
    list->Scan();
    // A picture chosen on the thumbnail screen stays the one shown.
    list->SetCurrent(current);
    // In series review the count is capped to the scanned list, and the shot index follows the
    // current entry.
    if (m_bFromSeries) {
        m_nShotCount = std::min(m_nShotCount, list->GetCount());
        m_nShotIndex = std::clamp(current, 0, std::max(0, m_nShotCount - 1));
    }
    UpdateButtons();
    ShowCurrent();
    Redraw();
    return 0;
}

int CViewerGUI::OnPaint()
{
    const int result = CBaseGUI::OnPaint();
    // What a scenario waits for before it looks at the screen.
    DebugPrint(L"VIEWER PAINTED: %ls\n", m_bNoFiles ? L"no files"
                                       : m_bDetails  ? L"details"
                                       : m_nZoomMode ? L"zoom"
                                       : m_pPlayer   ? L"video"
                                       : m_spPicture ? L"picture"
                                                     : L"nothing yet");
    return result;
}

int CViewerGUI::OnClose()
{
    // The thumbnail screen closes the viewer as it closes itself: once is enough.
    if (!m_bOpen)
        return 0;
    // Everything opening and playback set up is undone: the timer, the player with its frames
    // stopped first, pressed buttons, stacked rows, the neighbour, the drag, details and zoom.
    m_bOpen = FALSE;
    m_bReturnToThumbnails = FALSE;
    KillTimer(GetHwnd(), TM_VIEWER_NO_FILES);
    m_bNoFiles = FALSE;
    if (m_pPlayer) {
        StopFrames();
        m_pPlayer->Close();
        m_pPlayer = nullptr;
    }
    ClearPressed();
    m_pStack->PopAll(FALSE);
    DropNeighbour();
    m_bDragging = FALSE;
    m_bDetails = FALSE;
    m_nZoomMode = 0;
    m_bZoomValid = FALSE;
    CSettings* settings = Settings();
    if (m_nReturnScreen == GUI_STATUS_CAMERA || m_nReturnScreen == GUI_STATUS_CAMCORDER)
        settings->ChangeGUIStatus(static_cast<DWORD>(m_nReturnScreen), GUI_STATUS_VIEWER | GUI_STATUS_POPUP);
    settings->SetNoticeStatus(TRUE);
    CCommonControl* common = CCommonControl::GetInstance();
    // The graph mode follows the screen being returned to; with neither camera nor camcorder, the
    // preview is reset instead.
    if (m_nReturnScreen == GUI_STATUS_CAMCORDER)
        common->SetGraphMode(1);
    else if (m_nReturnScreen == GUI_STATUS_CAMERA)
        common->SetGraphMode(0);
    else
        CCameraControl::GetInstance()->ResetPreview(1);
    // A still camera that has stopped gets a command posted to apply the preview resolution, which
    // is handled after this call returns.
    if (m_nReturnScreen == GUI_STATUS_CAMERA &&
        CCameraControl::GetInstance()->GetState() == CAPTURE_STATE_STILL_STOPPED)
        PostMessageW(GetHwnd(), WM_TARGET_COMMAND, CMD_APPLY_PREVIEW_RESOLUTION, 0);
    // Series shots are released and the series status cleared, so the next OpenSeriesReview reads
    // the count again.
    if (m_bFromSeries) {
        CShotControl::GetInstance()->ReleaseShots();
        settings->RemoveGUIStatus(GUI_STATUS_REVIEW_MULTI);
        m_bFromSeries = FALSE;
    }
    m_spPicture = nullptr;
    return 0;
}

// ---- Entries ----

void CViewerGUI::UpdateButtons()
{
    CImageFileList* list = List();
    auto show = [this](ViewerButton which, bool on) {
        if (m_pButtons[which])
            m_pButtons[which]->SetState(on ? CE_NORMAL : CE_HIDDEN);
    };
    // Without a player, play shows only for a video entry, pause is hidden, and previous and next
    // show only with more than one entry.
    if (!m_pPlayer) {
        const bool video = list->GetKind(list->GetCurrentIndex()) == IMAGE_KIND_VIDEO;
        const int entries = m_bFromSeries ? m_nShotCount : list->GetCount();
        show(kViewerPlay, video);
        show(kViewerPause, false);
        show(kViewerLeave, true);
        show(kViewerDetailsButton, true);
        show(kViewerPrev, entries > 1);
        show(kViewerNext, entries > 1);
        return;
    }
    // With a player open, leave stays shown, details and stepping are hidden, and the player's
    // state bits decide play and pause.
    const DWORD state = m_pPlayer->GetState();
    show(kViewerLeave, true);
    show(kViewerDetailsButton, false);
    show(kViewerPrev, false);
    show(kViewerNext, false);
    show(kViewerPlay, (state & 0x104) != 0);
    show(kViewerPause, (state & 0x440) != 0);
}

void CViewerGUI::ShowCurrent()
{
    CImageFileList* list = List();
    DropNeighbour();
    // An empty list, or a series with no shots left, shows No Files with the root disabled until
    // the 1.5 second timer fires.
    if (list->GetCount() == 0 || (m_bFromSeries && m_nShotCount == 0)) {
        // "No Files" for a while, then the viewer closes; the GUI thread
        // keeps pumping meanwhile.
        m_spPicture = nullptr;
        m_bNoFiles = TRUE;
        m_pRoot->SetState(CE_DISABLED);
        Redraw();
        SetTimer(GetHwnd(), TM_VIEWER_NO_FILES, kNoFilesMs, &CViewerGUI::NoFilesOver);
        return;
    }
    // In a series, the shot index is used as the list index.
    if (m_bFromSeries)
        list->SetCurrent(m_nShotIndex);
    m_spPicture = list->MakeCurrentThumbnail();
    m_rcPicture = Fitted(m_spPicture.get());
    // A new picture leaves zoom, because the zoom view was set from the old picture's rectangle.
    if (m_nZoomMode)
        LeaveZoom();
}

// Timer callback: the timer is killed so it fires once. Nothing happens if the viewer is gone or
// OnClose has already cleared the notice; otherwise the root is enabled and a back command is
// posted.
void CALLBACK CViewerGUI::NoFilesOver(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    KillTimer(hwnd, id);
    CViewerGUI* viewer = CViewerGUI::PeekInstance();
    if (!viewer || !viewer->m_bNoFiles)
        return;
    viewer->m_bNoFiles = FALSE;
    viewer->m_pRoot->SetState(CE_NORMAL);
    PostMessageW(hwnd, WM_MAIN_COMMAND, CMD_SCREEN_BACK, 0);
}

void CViewerGUI::Step(int direction)
{
    CImageFileList* list = List();
    BOOL changed = FALSE;
    if (m_bFromSeries) {
        if (m_nShotCount > 1) {
            // Series indices wrap: with 4 shots, index 0 and direction -1 give (0 - 1 + 4) % 4 =
            // 3. A series of one shot does not move.
            m_nShotIndex = (m_nShotIndex + direction + m_nShotCount) % m_nShotCount;
            changed = TRUE;
        }
    } else {
        // Outside a series, the list's MoveNext or MovePrev reports whether the entry changed.
        changed = direction > 0 ? list->MoveNext() : list->MovePrev();
    }
    // The picture is reloaded only when the entry changed, but pressed buttons are cleared and a
    // redraw requested on every call.
    if (changed) {
        UpdateButtons();
        ShowCurrent();
    }
    ClearPressed();
    Redraw();
}

void CViewerGUI::LoadNeighbour(int direction)
{
    // The direction is stored even when no neighbour is made, so the drag still moves the current
    // picture and DrawClipped skips the null neighbour.
    m_nDragDirection = direction;
    CImageFileList* list = List();
    if (m_bFromSeries) {
        if (m_nShotCount < 2)
            return;
        const int index = (m_nShotIndex + direction + m_nShotCount) % m_nShotCount;
        m_spNeighbour = list->MakeThumbnail(index);
    } else {
        m_spNeighbour = direction > 0 ? list->PrepareNextThumbnail() : list->PreparePrevThumbnail();
    }
    m_rcNeighbour = Fitted(m_spNeighbour.get());
    // The next picture waits on the right, the previous one on the left.
    Offset(m_rcNeighbour, direction > 0 ? kView.right - kView.left : kView.left - kView.right);
}

void CViewerGUI::DropNeighbour()
{
    m_spNeighbour = nullptr;
    m_nDragDirection = 0;
}

// ---- Commands ----

int CViewerGUI::OnCommand(DWORD command, DWORD argument)
{
    CImageFileList* list = List();
    switch (command) {
    case CMD_VIEWER_DELETE:
        // Delete does nothing while No Files shows or the list is empty.
        if (m_bNoFiles || list->GetCount() == 0)
            return 0;
        list->DeleteCurrent();
        // The thumbnail grid shows the picture gone: going back reads the list again.
        m_bReturnToThumbnails = FALSE;
        if (m_bFromSeries) {
            // A series loses one shot and the thumbnail screen gets the new total; deleting the
            // last shot closes both screens.
            --m_nShotCount;
            CThumbnailGUI::GetInstance()->SetTotal(m_nShotCount);
            if (m_nShotCount <= 0) {
                CThumbnailGUI::GetInstance()->OnClose();
                OnClose();
                return 0;
            }
            // The index stays on the last shot when the deleted one was last: 3 shots at index 2
            // become 2 shots at index 1.
            m_nShotIndex = std::min(m_nShotIndex, m_nShotCount - 1);
        }
        UpdateButtons();
        ShowCurrent();
        Redraw();
        return 0;
    case CMD_VIEWER_PREV: Step(-1); return 0;
    case CMD_VIEWER_NEXT: Step(1); return 0;
    case CMD_MOVIE_PLAY: {
        CPlayerControl* player = CPlayerControl::GetInstance();
        // Playback starts only with no player open, a player state that allows play, and a video
        // as the current entry. A failed open returns with nothing changed.
        if (m_pPlayer || !(player->GetState() & 0x104) || list->GetKind(list->GetCurrentIndex()) != IMAGE_KIND_VIDEO)
            return 0;
        if (FAILED(player->OpenFile(list->GetPath(list->GetCurrentIndex()).c_str())))
            return 0;
        m_pPlayer = player;
        {
            std::lock_guard lock(m_frameLock);
            m_bFrames = TRUE;
        }
        player->SetFrameSink(this);
        player->Play();
        UpdateButtons();
        Redraw();
        return 0;
    }
    case CMD_MOVIE_PLAYED:
        if (m_pPlayer)
            Redraw();
        return 0;
    case CMD_MOVIE_PAUSE:
        PausePlaying();
        UpdateButtons();
        Redraw();
        return 0;
    case CMD_MOVIE_STOPED:
        if (m_pPlayer) {
            // StopFrames comes before Close, so OnPlayerFrame draws nothing more once the player
            // is closing.
            StopFrames();
            m_pPlayer->Close();
            m_pPlayer = nullptr;
        }
        UpdateButtons();
        Redraw();
        return 0;
    case CMD_MOVIE_PAUSE_RESUME:
        if (m_pPlayer) {
            // The playing bit chooses between pause and play, so one command toggles the two.
            if (m_pPlayer->GetState() & PLAYER_STATE_PLAYING)
                m_pPlayer->Pause();
            else
                m_pPlayer->Play();
            UpdateButtons();
        }
        Redraw();
        return 0;
    case CMD_VIEWER_DETAILS:
        if (m_bNoFiles || list->GetCount() == 0)
            return 0;
        m_bDetails = TRUE;
        // The details row is pushed once; a second press leaves the stack as it is.
        if (m_pStack->Top() != m_pDetailsRow) {
            m_pDetailsRow->ResetFocus(0);
            m_pStack->Push(m_pDetailsRow, FALSE);
        }
        Redraw();
        return 0;
    case CMD_SCREEN_BACK:
    case CMD_PREVIEW_EXIT_OTHER:
        // Back also takes down the details row before closing; both exits pause any playing video
        // first.
        HideDetails();
        PausePlaying();
        OnClose();
        return 0;
    case CMD_PREVIEW_EXIT_KEY:
        PausePlaying();
        OnClose();
        return 0;
    case CMD_TOUCH_EMPTY:
        // Touching empty space starts a swipe unless details or a video are showing.
        if (m_bDetails || m_pPlayer)
            return 0;
        // The point arrives packed, with x in the low 16 bits and y in the high 16, each read as
        // signed: 0x00500064 gives x 100 and y 80.
        m_ptDragStart = POINT{static_cast<SHORT>(argument & 0xFFFF), static_cast<SHORT>(argument >> 16)};
        m_ptDrag = m_ptDragStart;
        m_bDragging = TRUE;
        m_nDragDirection = 0;
        return 0;
    case CMD_TOUCH_CONTAINER:
        // A touch on a container clears the pressed button of whichever row is in front.
        if (CeContainer* top = m_pStack->Top())
            top->ResetFocus(0);
        else
            m_pRoot->ResetFocus(0);
        Redraw();
        return 0;
    default: return 0;
    }
}

void CViewerGUI::PausePlaying()
{
    if (PlayerPlays())
        m_pPlayer->Pause();
}

void CViewerGUI::HideDetails()
{
    m_bDetails = FALSE;
    // The stack is popped only when the details row is on top.
    if (m_pStack->Top() == m_pDetailsRow)
        m_pStack->Pop(FALSE);
}

void CViewerGUI::StopFrames()
{
    {
        // Clearing m_bFrames under the lock waits for any frame being drawn, and every later frame
        // sees the flag off and returns.
        std::lock_guard lock(m_frameLock);
        m_bFrames = FALSE;
    }
    if (m_pPlayer)
        m_pPlayer->SetFrameSink(nullptr);
}

void CViewerGUI::OnPlayerFrame(const WORD* pixels, DWORD bytes, LONG width, LONG height)
{
    // Frames carry 2 bytes per pixel: 320 by 240 needs at least 153600 bytes, and anything shorter
    // is dropped.
    if (!pixels || width <= 0 || height <= 0 || bytes < static_cast<DWORD>(width) * static_cast<DWORD>(height) * 2)
        return;
    // The copy and draw run wholly under m_frameLock, so StopFrames cannot return while a frame is
    // half drawn.
    std::lock_guard lock(m_frameLock);
    if (!m_bFrames)
        return;
    // The buffer is sized to the frame and filled by CopyFrameForPanel. The frame is then fitted
    // into the view and drawn straight on the primary surface.
    m_turned.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!CopyFrameForPanel(pixels, width, height, m_turned.data()))
        return;
    CViewRect view(kView);
    view.SetViewRect(0, 0, width, height);
    RECT r = kView;
    view.GetFittedRect(&r, TRUE);
    CDisplay* display = CDisplay::GetInstance();
    HDC dc = nullptr;
    if (FAILED(display->GetPrimaryDC(&dc)) || !dc)
        return;
    DrawFrameForPanel(dc, GetSystemMetrics(SM_CXSCREEN), r, m_turned.data(), width, height);
    display->ReleasePrimaryDC(&dc);
}

// ---- Keys ----

int CViewerGUI::OnKeyDown(HWND, UINT virtualKey, LPARAM keyData)
{
    if (m_pStack->ForwardKey(virtualKey, static_cast<int>(keyData)))
        return 0;
    if (Settings()->IsGUIStatus(GUI_STATUS_CAPTURING))
        return 0;
    // Only the zoom keys act on key down; arrows and other keys are handled on key up.
    if (virtualKey != VK_ZOOM_IN && virtualKey != VK_ZOOM_OUT)
        return 0;
    // The details panel is hidden before any zoom step.
    HideDetails();
    if (virtualKey == VK_ZOOM_IN)
        ZoomIn();
    else
        ZoomOut();
    return 0;
}

void CViewerGUI::ZoomIn()
{
    // The first zoom needs a still picture and no player. The view starts from the fitted picture
    // at 1 and jumps to 2, the navigator box is placed at {9, 175, 159, 231}, and the zoom row is
    // pushed.
    if (m_nZoomMode == 0) {
        if (m_pPlayer || !m_spPicture) {
            DebugPrint(L"Error:%d-line(%ls||%ls)\r\n    ->Can't init zoom info...\r\n", __LINE__,
                       L"CViewerGUI::OnKeyDown", L"ViewerGUI");
            return;
        }
        m_pZoom->SetView(&m_rcPicture, 1.0);
        m_pZoom->ZoomTo(2.0);
        m_bZoomValid = TRUE;
        m_rcNavigator = RECT{kNavigatorMargin, kView.bottom - kNavigatorMargin - kNavigator.cy,
                             kNavigatorMargin + kNavigator.cx, kView.bottom - kNavigatorMargin};
        m_nZoomMode = 1;
        m_pStack->Push(m_pZoomRow, FALSE);
    } else if (m_bZoomValid) {
        // Past 8 the picture's pixels are all one sees.
        if (m_pZoom->zoom + 1.0 > kMaxZoom)
            return;
        // Each later press adds 1, from 2 up to 8.
        m_pZoom->ZoomTo(m_pZoom->zoom + 1.0);
    } else {
        return;
    }
    Redraw();
}

void CViewerGUI::ZoomOut()
{
    // Zooming out of an unzoomed picture opens the thumbnail screen.
    if (m_nZoomMode == 0) {
        CThumbnailGUI::GetInstance()->OnOpen();
        return;
    }
    // Each press takes 1 off down to 2, and from 2 the zoom is left: 3 goes to 2, and the next
    // press leaves zoom.
    if (m_bZoomValid && m_pZoom->zoom > 2.0)
        m_pZoom->ZoomTo(m_pZoom->zoom - 1.0);
    else
        LeaveZoom();
    Redraw();
}

void CViewerGUI::LeaveZoom()
{
    m_nZoomMode = 0;
    m_bZoomValid = FALSE;
    // PopAll removes every stacked row, the zoom row among them.
    m_pStack->PopAll(FALSE);
}

void CViewerGUI::Pan(POINT delta)
{
    if (!m_nZoomMode || !m_bZoomValid)
        return;
    // The primary surface is redrawn only when the zoom view reports that it moved.
    if (m_pZoom->Pan(&delta))
        DrawToPrimary();
}

int CViewerGUI::OnKeyUp(HWND, UINT virtualKey, LPARAM)
{
    switch (virtualKey) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
        // Arrows pan 200 pixels when zoomed. Unzoomed, left steps forward and right steps back,
        // matching a swipe; up and down do nothing, and a playing video blocks stepping.
        const int dx = virtualKey == VK_LEFT ? -kPanStep : virtualKey == VK_RIGHT ? kPanStep : 0;
        const int dy = virtualKey == VK_UP ? -kPanStep : virtualKey == VK_DOWN ? kPanStep : 0;
        if (m_nZoomMode) {
            Pan(POINT{dx, dy});
        } else if (!PlayerPlays() && dx != 0) {
            Step(dx < 0 ? 1 : -1);
        }
        return 0;
    }
    case VK_RETURN:
        // Enter posts play or pause, whichever button shows, to run through OnCommand after this
        // key is handled.
        if (IsButtonShown(kViewerPlay))
            PostMessageW(GetHwnd(), WM_MAIN_COMMAND, CMD_MOVIE_PLAY, 0);
        else if (IsButtonShown(kViewerPause))
            PostMessageW(GetHwnd(), WM_MAIN_COMMAND, CMD_MOVIE_PAUSE, 0);
        return 0;
    case VK_HALF_SHUTTER: OnCommand(CMD_PREVIEW_EXIT_OTHER, 0); return 0;
    case VK_F4:
        ScreenHost().CloseProgram();
        return 0;
    default: return 0;
    }
}

// ---- Touch ----

int CViewerGUI::OnLButtonDown(POINT point, WPARAM flags)
{
    if (m_nZoomMode) {
        // The zoomed picture takes every touch: it is panned.
        m_ptDragStart = m_ptDrag = point;
        m_bDragging = TRUE;
        return 0;
    }
    if (m_bDetails) {
        // The normal row lies hidden under the panel: only the details row takes a touch.
        if (m_pStack->ForwardTouch(point, TRUE))
            OnCommand(CMD_TOUCH_CONTAINER, 0);
        return 0;
    }
    return CBaseGUI::OnLButtonDown(point, flags);
}

int CViewerGUI::OnMouseMove(POINT point, WPARAM)
{
    if (!m_bDragging)
        return 0;
    if (m_nZoomMode) {
        const POINT delta{point.x - m_ptDrag.x, point.y - m_ptDrag.y};
        m_ptDrag = point;
        Pan(delta);
        return 0;
    }
    // The first horizontal move picks the neighbour: moving left loads the next picture and moving
    // right the previous one. The play button stays hidden until the drag ends, when Step or
    // UpdateButtons sets it again.
    if (m_nDragDirection == 0 && point.x != m_ptDragStart.x) {
        LoadNeighbour(point.x < m_ptDragStart.x ? 1 : -1);
        if (m_pButtons[kViewerPlay])
            m_pButtons[kViewerPlay]->SetState(CE_HIDDEN);
    }
    m_ptDrag = point;
    // Drag frames go straight to the primary surface instead of through a full redraw.
    DrawToPrimary();
    return 0;
}

int CViewerGUI::OnLButtonUp(POINT point, WPARAM)
{
    if (!m_bDragging)
        return 0;
    m_bDragging = FALSE;
    if (m_nZoomMode) {
        // The last stretch of movement is panned as the finger lifts.
        Pan(POINT{point.x - m_ptDrag.x, point.y - m_ptDrag.y});
        return 0;
    }
    EndDrag(point);
    return 0;
}

void CViewerGUI::EndDrag(POINT point)
{
    // A swipe longer than a third of the view, 400 / 3 = 133 pixels, steps: a move of -150 steps
    // to the next picture, while -100 snaps back and restores the buttons.
    const int moved = point.x - m_ptDragStart.x;
    const int direction = m_nDragDirection;
    DropNeighbour();
    if (direction != 0 && std::abs(moved) > (kView.right - kView.left) / 3)
        Step(moved < 0 ? 1 : -1);
    else {
        UpdateButtons();
        Redraw();
    }
}

// ---- Drawing ----

void CViewerGUI::DrawPicture(HDC dc, int W, int H)
{
    CDrawContext context;
    context.Attach(dc);
    context.m_nSurfaceWidth = W;
    context.m_nSurfaceHeight = H;
    // The view is cleared to black first, so areas the picture does not cover stay black.
    context.FillRect(&kView, RGB(0, 0, 0));
    if (!m_spPicture)
        return;
    if (m_nZoomMode && m_bZoomValid) {
        // While zoomed, the whole picture is stretched over the zoom rectangle and only the part
        // inside the view is drawn.
        DrawClipped(dc, W, H, m_spPicture.get(), m_pZoom->zoomRect);
        return;
    }
    RECT current = m_rcPicture;
    // While dragging, both pictures move by the drag distance. The neighbour is drawn first, so
    // the current picture covers any overlap.
    if (m_bDragging && m_nDragDirection != 0) {
        const int dx = m_ptDrag.x - m_ptDragStart.x;
        Offset(current, dx);
        RECT neighbour = m_rcNeighbour;
        Offset(neighbour, dx);
        DrawClipped(dc, W, H, m_spNeighbour.get(), neighbour);
    }
    DrawClipped(dc, W, H, m_spPicture.get(), current);
}

void CViewerGUI::DrawToPrimary()
{
    CDisplay* display = CDisplay::GetInstance();
    HDC dc = nullptr;
    if (FAILED(display->GetPrimaryDC(&dc)) || !dc)
        return;
    // Drawn straight on the primary surface, bypassing the layers; a failed DC request draws
    // nothing.
    DrawPicture(dc, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    display->ReleasePrimaryDC(&dc);
}

int CViewerGUI::DrawLayer0(CDrawContext* dc)
{
    if (m_pPlayer) {
        // The player's picture shows through the key.
        dc->FillRect(&kView, CE_KEY_COLOUR);
        return 1;
    }
    // The picture goes to the primary surface here rather than into the layer.
    DrawToPrimary();
    // The panel is blended over the picture, so the picture is also drawn
    // under it here; otherwise the layers leave the view to the shown surface.
    if (m_bDetails)
        DrawPicture(dc->m_hDC, dc->m_nSurfaceWidth, dc->m_nSurfaceHeight);
    return 1;
}

int CViewerGUI::DrawLayer1(CDrawContext* dc)
{
    if (m_bDetails)
        DrawFileInformation(dc);
    if (m_nZoomMode && m_bZoomValid) {
        // The navigator: the whole picture and, inside, the part in view.
        const RECT& box = m_rcNavigator;
        RotDrawFrame(dc->m_hDC, dc->m_nSurfaceWidth, &box, 1, RGB(255, 255, 255));
        const RECT& z = m_pZoom->zoomRect;
        // Sizes of at least 1 keep the divisions below from dividing by zero.
        const double zw = std::max<LONG>(1, z.right - z.left), zh = std::max<LONG>(1, z.bottom - z.top);
        const int bw = box.right - box.left, bh = box.bottom - box.top;
        // Example: with box {9, 175, 159, 231} and zoomRect {-200, -120, 600, 360}, left is 9 +
        // 200 * 150 / 800 = 46, top 175 + 120 * 56 / 480 = 189, right 121 and bottom 217, half the
        // box wide.
        RECT seen{box.left + static_cast<int>((kView.left - z.left) * bw / zw),
                  box.top + static_cast<int>((kView.top - z.top) * bh / zh),
                  box.left + static_cast<int>((kView.right - z.left) * bw / zw),
                  box.top + static_cast<int>((kView.bottom - z.top) * bh / zh)};
        // The seen box is clipped to the navigator, so a view reaching past the picture edge stays
        // inside it.
        seen = RECT{std::max(seen.left, box.left), std::max(seen.top, box.top), std::min(seen.right, box.right),
                    std::min(seen.bottom, box.bottom)};
        RotDrawFrame(dc->m_hDC, dc->m_nSurfaceWidth, &seen, 2, RGB(255, 200, 0));
    }
    if (m_bNoFiles) {
        SetTextColor(dc->m_hDC, RGB(255, 255, 255));
        SetBkMode(dc->m_hDC, TRANSPARENT);
        // The title font is selected for the text, and the previous font is put back afterwards.
        const HGDIOBJ old = SelectObject(dc->m_hDC, m_hTitleFont);
        RotDrawText(dc->m_hDC, dc->m_nSurfaceWidth, &kView, L"No Files", -1, 5);
        SelectObject(dc->m_hDC, old);
    }
    // When a row is stacked, it is drawn instead of the normal row.
    if (CeContainer* top = m_pStack->Top())
        top->Draw(dc);
    else
        m_pRoot->Draw(dc);
    return 1;
}
