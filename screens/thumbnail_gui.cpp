/*
 * Shows the image list as a scrolling grid of up to nine thumbnails, three per row, on a 400 by
 * 240 surface with back and delete buttons on the right. OnOpen scans the list and loads the shown
 * thumbnails. Navigate and the scroll methods move a current cell and a first row, and every shown
 * cell maps to list index m_nFirstRow * kRows + cell. Opening a cell hands that index to the
 * viewer screen, which can bring the grid back as it was left. Delete first turns on select mode,
 * where touches toggle marks, and a second press deletes the marked entries.
 */
#include "thumbnail_gui.h"

#include <algorithm>

#include "camera_control.h"
#include "ce_button.h"
#include "ce_container.h"
#include "debug_print.h"
#include "draw_context.h"
#include "gui_screens.h"
#include "gui_stack.h"
#include "image_file_list.h"
#include "message_popup_gui.h"
#include "settings.h"
#include "sound_control.h"

namespace {

// Image resource identifiers. The two mark images are indexed by a cell's marked state: 0 for off
// and 1 for on.
constexpr UINT kMarkOff = 11000;
constexpr UINT kMarkOn = 11001;
constexpr UINT kVideoOverlay = 11002;
constexpr UINT kDeleteButton = 11003;  // normal, pressed
constexpr UINT kBackButton = 11005;
// The cells are 106 by 79, so the 36 by 27 overlay drawn at offset 35, 26 sits centred: (106 - 36)
// / 2 = 35 and (79 - 27) / 2 = 26.
constexpr SIZE kVideoOverlaySize = {36, 27};
// Used as the number of pictures per grid row: the first picture of grid row r has list index r *
// kRows.
constexpr int kRows = 3;
// In the Win32 key set, 118 is VK_F7 and 117 is VK_F6. F7 opens the current cell on key down, and
// on key up either key stops sound.
constexpr UINT VK_THUMB_OPEN = 118;
constexpr UINT VK_STOP_SOUND = 117;

// Three columns of 106 by 79 pixels run from x 40 to 360, in three rows from y 1 to 240. Cell i
// lies in row i / 3 and column i % 3, matching the order of list indices.
constexpr RECT kCells[kThumbCells] = {
    {40, 1, 146, 80},    {147, 1, 253, 80},    {254, 1, 360, 80},
    {40, 81, 146, 160},  {147, 81, 253, 160},  {254, 81, 360, 160},
    {40, 161, 146, 240}, {147, 161, 253, 240}, {254, 161, 360, 240},
};
// Each mark box is 26 by 26 pixels, 4 pixels in from the top-left corner of the cell with the same
// index.
constexpr RECT kMarks[kThumbCells] = {
    {44, 5, 70, 31},    {151, 5, 177, 31},    {258, 5, 284, 31},
    {44, 85, 70, 111},  {151, 85, 177, 111},  {258, 85, 284, 111},
    {44, 165, 70, 191}, {151, 165, 177, 191}, {258, 165, 284, 191},
};
// Pictures of exactly these sizes fill the whole cell; any other size keeps its aspect in
// FitInCell.
constexpr SIZE kStandardSizes[] = {{176, 144},  {320, 240},   {640, 480},  {1280, 960},
                                   {1600, 1200}, {2048, 1536}, {2560, 1920}};

void RedrawNow() { CDrawEvent::SendMessage(L"ThumbnailGUI", __LINE__); }

CSettings* Settings() { return CSettings::GetInstance(); }
CImageFileList* List() { return CImageFileList::GetInstance(); }

CeButton* MakeButton(DWORD command, UINT image, POINT at)
{
    return CeMakeImageButton(command, image, RECT{at.x, at.y, at.x + 40, at.y + 60});
}

}  // namespace

CThumbnailGUI::CThumbnailGUI() { LoadResource(); }

// Each button still holds the extra reference taken in LoadResource, which is dropped here.
CThumbnailGUI::~CThumbnailGUI()
{
    for (CeButton*& button : m_pButtons) {
        if (button)
            button->Release();
        button = nullptr;
    }
}

// Out-of-range cells are clamped, so -1 gives cell 0 and 12 gives cell 8.
const RECT& CThumbnailGUI::CellRect(int cell) { return kCells[std::clamp(cell, 0, kThumbCells - 1)]; }
const RECT& CThumbnailGUI::MarkRect(int cell) { return kMarks[std::clamp(cell, 0, kThumbCells - 1)]; }

// The null checks let repeated calls load the images and build the buttons only once. AddRef keeps
// this screen's own reference besides the one the root container holds.
int CThumbnailGUI::LoadResource()
{
    CBaseGUI::LoadResource();
    if (!m_spMark[0]) {
        m_spMark[0] = CeLoadImage(kMarkOff);
        m_spMark[1] = CeLoadImage(kMarkOn);
        m_spVideo = CeLoadImage(kVideoOverlay);
    }
    if (!m_pButtons[0]) {
        m_pButtons[0] = MakeButton(CMD_SCREEN_BACK, kBackButton, POINT{360, 0});
        m_pButtons[1] = MakeButton(CMD_THUMBNAIL_DELETE, kDeleteButton, POINT{360, 180});
        m_pRoot->m_dwFlags |= CE_VISIBLE;
        for (CeButton* button : m_pButtons) {
            button->AddRef();
            m_pRoot->AddControl(button);
        }
    }
    return 0;
}

bool CThumbnailGUI::IsStandardSize(SIZE picture)
{
    return std::any_of(std::begin(kStandardSizes), std::end(kStandardSizes),
                       [picture](SIZE s) { return s.cx == picture.cx && s.cy == picture.cy; });
}

// Example: cell 0 is 106 by 79. A 300 by 100 picture gets w 106 and h 106 * 100 / 300 = 35,
// centred at y 1 + (79 - 35) / 2 = 23, which gives {40, 23, 146, 58}.
RECT CThumbnailGUI::FitInCell(const RECT& cell, SIZE picture)
{
    const int cw = cell.right - cell.left, ch = cell.bottom - cell.top;
    // Zero or negative sizes return the whole cell, so they never reach the divisions below.
    if (IsStandardSize(picture) || picture.cx <= 0 || picture.cy <= 0)
        return cell;
    // Fitted by aspect either way, so a wide picture is not stretched tall.
    int w = cw, h = static_cast<int>(static_cast<long long>(cw) * picture.cy / picture.cx);
    // A picture too tall for the cell gets its height capped and its width scaled. For 100 by 300
    // this gives h 79, w 79 * 100 / 300 = 26 and left 40 + (106 - 26) / 2 = 80. The long long
    // products keep large picture sizes from overflowing int.
    if (h > ch) {
        h = ch;
        w = static_cast<int>(static_cast<long long>(ch) * picture.cx / picture.cy);
    }
    const int x = cell.left + (cw - w) / 2, y = cell.top + (ch - h) / 2;
    return RECT{x, y, x + w, y + h};
}

// ---- Opening and closing ----

int CThumbnailGUI::OnOpen()
{
    CSettings* settings = Settings();
    CViewerGUI* viewer = CViewerGUI::GetInstance();
    // Back from the viewer, nothing is rescanned or reloaded; otherwise the grid starts over from
    // the first row with a fresh list and total.
    if (viewer->ReturnsToThumbnails()) {
        // Back from the viewer: the grid is shown as it was left.
        viewer->SetReturnToThumbnails(FALSE);
        settings->ChangeGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA, GUI_STATUS_CAMERA);
        m_bMultiReview = 1;
        RedrawNow();
        return 0;
    }
    m_bMultiReview = settings->IsGUIStatus(GUI_STATUS_REVIEW_MULTI) ? 1 : 0;
    // The list is read afresh: pictures come and go while the camera runs.
    List()->Scan();
    // In series review the total is the shot count from the viewer, capped there to the list size;
    // otherwise every list entry gets a cell.
    m_nTotal = m_bMultiReview ? viewer->OpenSeriesReview() : List()->GetCount();
    m_bSelectMode = 0;
    m_nFirstRow = 0;
    m_nCurrent = 0;
    m_nLoading = 0;
    List()->ResetCurrent();
    // At most nine cells show. With 4 pictures m_nVisible is 4, and cells 4 to 8 stay empty.
    m_nVisible = std::min(m_nTotal, kThumbCells);
    for (auto& thumb : m_spThumbs)
        thumb = nullptr;
    // With pictures, the camera preview stops before loading. With none, a no-picture message is
    // shown and the grid stays empty.
    if (m_nTotal > 0) {
        CCameraControl::GetInstance()->StopPreview();
        settings->ChangeGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA, GUI_STATUS_CAMERA);
        LoadThumbnails();
    } else {
        CMessagePopupGUI::GetInstance()->ShowMessage(MSG_NO_PICTURE, 1000);
    }
    return 0;
}

// Drops the stacked containers, the loaded thumbnails and the thumbnail status, then closes the
// viewer too, which returns at once if it is already closed.
int CThumbnailGUI::OnClose()
{
    m_pRoot->ResetFocus(0);
    m_pStack->PopAll(FALSE);
    m_bMultiReview = 0;
    Settings()->RemoveGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA);
    for (auto& thumb : m_spThumbs)
        thumb = nullptr;
    CViewerGUI::GetInstance()->OnClose();
    return 0;
}

// ---- Loading and navigation ----

void CThumbnailGUI::LoadThumbnails()
{
    CImageFileList* list = List();
    // The cells to fill are the pictures from the first shown index on, at most m_nVisible. With
    // 10 pictures and first row 2, 10 - 6 = 4 cells load.
    const int count = std::min(m_nVisible, std::max(0, m_nTotal - m_nFirstRow * kRows));
    // Every slot is cleared first, so cells past count draw nothing.
    for (int i = 0; i < kThumbCells; ++i)
        m_spThumbs[i] = nullptr;
    for (int i = 0; i < count; ++i) {
        m_nLoading = i;
        m_spThumbs[i] = list->MakeThumbnail(m_nFirstRow * kRows + i);
        // A redraw is requested after each thumbnail, so the grid is redrawn as each one arrives.
        RedrawNow();
    }
}

void CThumbnailGUI::ScrollUp()
{
    // Callers check for m_nFirstRow > 0 first. Every entry from row m_nFirstRow + 4 onward is
    // released: moving from row 2 to row 1 frees index 15 onward.
    --m_nFirstRow;
    CImageFileList* list = List();
    for (int index = (m_nFirstRow + 4) * kRows; index < list->GetCount(); ++index)
        list->ReleaseThumbnail(index);
    m_nVisible = std::min(kThumbCells, m_nTotal - m_nFirstRow * kRows);
    LoadThumbnails();
}

void CThumbnailGUI::ScrollDown()
{
    ++m_nFirstRow;
    // Thumbnails two rows above the new first row are released. Reaching row 2 frees indices 0 to
    // 2, which keeps one row above the grid loaded.
    if (m_nFirstRow >= 2)
        for (int i = 0; i < kRows; ++i)
            List()->ReleaseThumbnail((m_nFirstRow - 2) * kRows + i);
    // With 10 pictures and first row 1, 10 - 3 = 7 cells show.
    m_nVisible = std::min(m_nTotal - m_nFirstRow * kRows, kThumbCells);
    // The last row may be short: the frame stays on a picture.
    m_nCurrent = std::min(m_nCurrent, m_nVisible - 1);
    LoadThumbnails();
}

void CThumbnailGUI::Navigate(UINT key)
{
    // Cells run 0 to 8 row by row. These values are read before any scroll changes the members.
    const int c = m_nCurrent, r = m_nFirstRow, n = m_nTotal, v = m_nVisible;
    switch (key) {
    case VK_LEFT:
        if (c > 0) {
            m_nCurrent = c - 1;
        } else if (r > 0) {
            // Left from the first cell goes to the last cell of the row scrolled in above.
            m_nCurrent = 8;
            ScrollUp();
        }
        break;
    case VK_RIGHT:
        if (c < v - 1) {
            m_nCurrent = c + 1;
        } else if ((r + 3) * kRows < n) {
            m_nCurrent = 0;
            ScrollDown();
        }
        break;
    case VK_UP:
        // Up from the top row scrolls without changing the cell, so the frame keeps its column in
        // the new top row.
        if (c > 2)
            m_nCurrent = c - 3;
        else if (r >= 1)
            ScrollUp();
        break;
    case VK_DOWN:
        // From the bottom row, down scrolls if more pictures follow; otherwise the frame moves to
        // the last shown picture.
        if (c > 5) {
            if ((r + 3) * kRows < n)
                ScrollDown();
            else
                m_nCurrent = v - 1;
        } else if ((r + 1) * kRows + c < n) {
            m_nCurrent = c + 3;
        }
        break;
    default: return;
    }
    RedrawNow();
}

void CThumbnailGUI::OpenCurrent()
{
    // The viewer opens on the current cell's list index and is told to return here. The thumbnail
    // status is dropped while the viewer shows.
    List()->SetCurrent(m_nFirstRow * kRows + m_nCurrent);
    CViewerGUI* viewer = CViewerGUI::GetInstance();
    viewer->OnOpen();
    viewer->SetReturnToThumbnails(TRUE);
    Settings()->RemoveGUIStatus(GUI_STATUS_THUMBNAIL_FROM_CAMERA);
    m_bMultiReview = 0;
    RedrawNow();
}

void CThumbnailGUI::DeleteMarked()
{
    CImageFileList* list = List();
    int deleted = 0;
    // After a deletion the index is not advanced, so the entry now at that index is tested next.
    // In series review, the bound m_nTotal - deleted keeps the loop within the series entries
    // still left.
    for (int index = 0; index < list->GetCount() && (!m_bMultiReview || index < m_nTotal - deleted);) {
        if (!list->IsMarked(index)) {
            ++index;
            continue;
        }
        list->DeleteAt(index);
        ++deleted;
    }
    m_bSelectMode = 0;
    // Any deletion restarts the grid at the first row and cell. If the deletion empties a series,
    // this screen closes.
    if (deleted > 0) {
        list->ResetCurrent();
        m_nFirstRow = 0;
        m_nCurrent = 0;
        m_nLoading = 0;
        if (m_bMultiReview) {
            m_nTotal -= deleted;
            if (m_nTotal <= 0) {
                OnClose();
                return;
            }
            CViewerGUI::GetInstance()->SetShotCount(m_nTotal);
        } else {
            m_nTotal = list->GetCount();
        }
        m_nVisible = std::min(m_nTotal, kThumbCells);
        m_pRoot->ResetFocus(0);
        LoadThumbnails();
    }
    m_pRoot->ResetFocus(0);
    RedrawNow();
}

int CThumbnailGUI::CellAt(POINT p) const
{
    // Only shown cells are hit; a point outside them, such as on a button, gives -1.
    for (int cell = 0; cell < m_nVisible; ++cell) {
        const RECT& r = kCells[cell];
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return cell;
    }
    return -1;
}

// ---- Input ----

int CThumbnailGUI::OnKeyDown(HWND, UINT virtualKey, LPARAM keyData)
{
    // A stacked container gets the key first. While one remains, or while a capture runs, keys do
    // not move the grid.
    if (m_pStack->ForwardKey(virtualKey, static_cast<int>(keyData)))
        return 0;
    if (!m_pStack->IsEmpty() || Settings()->IsGUIStatus(GUI_STATUS_CAPTURING))
        return 0;
    // VK_LEFT, VK_UP, VK_RIGHT and VK_DOWN are consecutive Win32 key codes, so this range holds
    // just the four arrows.
    if (virtualKey >= VK_LEFT && virtualKey <= VK_DOWN) {
        Navigate(virtualKey);
    } else if ((virtualKey == VK_RETURN || virtualKey == VK_THUMB_OPEN) && m_nVisible > 0) {
        OpenCurrent();
    }
    return 0;
}

int CThumbnailGUI::OnKeyUp(HWND, UINT virtualKey, LPARAM)
{
    // F7 both opens a cell on key down and stops sound when it is released.
    if (virtualKey == VK_F4)
        m_pRoot->Launch(0x10007, FALSE);
    else if (virtualKey == VK_STOP_SOUND || virtualKey == VK_THUMB_OPEN)
        CSoundControl::GetInstance()->Stop();
    return 0;
}

int CThumbnailGUI::OnLButtonDown(POINT point, WPARAM flags)
{
    const int cell = CellAt(point);
    // Touches outside the shown cells go to the base screen, which handles the buttons.
    if (cell < 0)
        return CBaseGUI::OnLButtonDown(point, flags);
    // In select mode a touch toggles the cell's mark; otherwise it opens that cell at once.
    if (m_bSelectMode) {
        const int index = m_nFirstRow * kRows + cell;
        List()->SetMarked(index, !List()->IsMarked(index));
        RedrawNow();
    } else {
        m_nCurrent = cell;
        OpenCurrent();
    }
    return 0;
}

int CThumbnailGUI::OnCommand(DWORD command, DWORD)
{
    switch (command) {
    case CMD_PREVIEW_STARTED:
        Settings()->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_THUMBNAIL_FROM_CAMERA | GUI_STATUS_POPUP);
        RedrawNow();
        return 0;
    // The delete button works in two steps: the first press enters select mode, and the second
    // deletes what was marked and leaves select mode.
    case CMD_THUMBNAIL_DELETE:
        if (m_bSelectMode) {
            DeleteMarked();
        } else {
            m_bSelectMode = 1;
            m_pRoot->ResetFocus(0);
            RedrawNow();
        }
        return 0;
    case CMD_SCREEN_BACK:
        // Back in select mode clears every mark and leaves select mode without closing; otherwise
        // it closes the screen.
        if (m_bSelectMode) {
            for (int i = 0; i < List()->GetCount(); ++i)
                List()->SetMarked(i, FALSE);
            m_bSelectMode = 0;
            m_pRoot->ResetFocus(0);
            RedrawNow();
        } else {
            OnClose();
        }
        return 0;
    case CMD_PREVIEW_EXIT_OTHER:
    case CMD_THUMBNAIL_CLOSE: OnClose(); return 0;
    case CMD_TOUCH_EMPTY:
    case CMD_TOUCH_CONTAINER: RedrawNow(); return 0;
    default: return 0;
    }
}

// ---- Drawing ----

void CThumbnailGUI::DrawThumbnails(CDrawContext* dc)
{
    DebugPrint(L"[Camera] DrawThumbnailPictures() start");
    CImageFileList* list = List();
    // Each shown cell with a loaded thumbnail is stretched into its fitted rectangle; cells whose
    // thumbnail is still null are skipped.
    for (int cell = 0; cell < m_nVisible; ++cell) {
        CRotBitmap* thumb = m_spThumbs[cell].get();
        if (!thumb)
            continue;
        const SIZE size = thumb->GetSize();
        const RECT r = FitInCell(kCells[cell], size);
        RotStretchBlt(dc->m_hDC, dc->m_nSurfaceWidth, dc->m_nSurfaceHeight, r.left, r.top, r.right - r.left,
                      r.bottom - r.top, thumb, 0, 0, size.cx, size.cy, SRCCOPY);
        // Video entries get the overlay drawn on the cell, with CE_KEY_COLOUR as its key.
        if (list->GetKind(m_nFirstRow * kRows + cell) == IMAGE_KIND_VIDEO && m_spVideo)
            dc->DrawBitmap(kCells[cell].left + 35, kCells[cell].top + 26, kVideoOverlaySize.cx, kVideoOverlaySize.cy,
                           m_spVideo.get(), 0, 0, kVideoOverlaySize.cx, kVideoOverlaySize.cy, CE_KEY_COLOUR);
    }
    DebugPrint(L"[Camera] DrawThumbnailPictures() end");
}

int CThumbnailGUI::DrawLayer1(CDrawContext* dc)
{
    // The surface is cleared to black, then thumbnails, the frame, the marks and the controls go
    // on top in that order.
    const RECT all{0, 0, 400, 240};
    dc->FillRect(&all, RGB(0, 0, 0));
    DrawThumbnails(dc);
    if (m_nVisible > 0) {
        // The 2-pixel frame surrounds the current cell, with the cell clamped into the nine.
        const RECT& frame = kCells[std::clamp(m_nCurrent, 0, kThumbCells - 1)];
        RotDrawFrame(dc->m_hDC, dc->m_nSurfaceWidth, &frame, 2, kThumbFrameColour);
    }
    if (m_bSelectMode) {
        for (int cell = 0; cell < m_nVisible; ++cell) {
            // Marks are drawn only in select mode: image 1 for a marked entry and image 0 for an
            // unmarked one.
            CRotBitmap* mark = m_spMark[List()->IsMarked(m_nFirstRow * kRows + cell) ? 1 : 0].get();
            const RECT& r = kMarks[cell];
            if (mark)
                dc->DrawBitmap(r.left, r.top, r.right - r.left, r.bottom - r.top, mark, 0, 0, r.right - r.left,
                               r.bottom - r.top, CE_KEY_COLOUR);
        }
    }
    // When a container is stacked, it is drawn instead of the root and its buttons.
    if (CeContainer* top = m_pStack->Top())
        top->Draw(dc);
    else
        m_pRoot->Draw(dc);
    return 1;
}
