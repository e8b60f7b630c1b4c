/*
 * Shows a recorded clip for review. A first frame decoded from the file fills the view until the
 * player's thread delivers frames. Those frames are copied under a lock, drawn straight to the
 * display's back buffer and flipped. OnOpen registers the screen as the player's frame sink and
 * opens the file. OnClose and the destructor clear the shown flag under the same lock before
 * unregistering, so a late frame is dropped. Commands from the player and the buttons switch the
 * play button between its play, played and stopped looks, and a side indicator shows whether the
 * file is under the message size limit.
 */
#include <algorithm>

#include "ImageDecoder.h"
#include "ce_button.h"
#include "ce_container.h"
#include "common_control.h"
#include "debug_print.h"
#include "display.h"
#include "draw_context.h"
#include "gui_stack.h"
#include "screen_host.h"
#include "review_gui.h"
#include "settings.h"
#include "system.h"
#include "utility.h"

namespace {

// kView is the 320 x 240 area between the button columns; kFrame176 centres 176 x 144 in it, 40 +
// (320 - 176) / 2 = 112 and (240 - 144) / 2 = 48.
constexpr RECT kView = {40, 0, 360, 240};
constexpr RECT kFrame176 = {112, 48, 288, 192};  // a 176 x 144 clip at its own size
constexpr LONG kSmallWidth = 176;
constexpr SIZE kFirstFrameSize = {320, 240};
// Each look takes its id as normal and disabled image and the next id as pressed, as the calls in
// CreateControls show.
constexpr UINT kPlayImages[3] = {11030, 11032, 11034};  // play, played, stopped
constexpr UINT kStopImage = 11036;
constexpr UINT kMmsImage = 11038;  // fits, too large
// The third button has no command; it only shows the size state.
constexpr DWORD kButtonCommands[kMovieButtons] = {CMD_MOVIE_PLAY, CMD_SCREEN_BACK, 0};
// Buttons are 48 high, so the three fill the right column from 0 to 240.
constexpr int kButtonTops[kMovieButtons] = {0, 96, 192};

CeCtrlAttrib* Look(UINT normal, UINT pressed, UINT disabled)
{
    auto* look = new CeCtrlAttrib();
    // The normal image fills the first two image places.
    look->SetImages(normal, normal, pressed, disabled);
    return look;
}

}  // namespace

CReviewMovieGUI::CReviewMovieGUI()
{
    CBaseGUI::LoadResource();
    CreateControls();
}

// Clearing m_bFramesShown under the lock first makes a frame callback waiting on it return without
// drawing, before the sink is unregistered and the buttons released.
CReviewMovieGUI::~CReviewMovieGUI()
{
    {
        std::lock_guard lock(m_frameLock);
        m_bFramesShown = FALSE;
    }
    CPlayerControl::GetInstance()->SetFrameSink(nullptr);
    m_pRoot->RemoveAll();
    // Each Release balances the AddRef in CreateControls; the pointer is nulled so ButtonState
    // reports CE_HIDDEN afterwards.
    for (CeButton*& button : m_pButtons) {
        if (button)
            button->Release();
        button = nullptr;
    }
}

// Only a clip exactly 176 wide is drawn at its own size; any other width, including 0 before the
// first frame, stretches over the whole view.
const RECT& CReviewMovieGUI::FrameRect(LONG width) { return width == kSmallWidth ? kFrame176 : kView; }

void CReviewMovieGUI::CreateControls()
{
    m_pRoot->m_dwFlags |= CE_VISIBLE;
    for (int i = 0; i < kMovieButtons; ++i) {
        auto* button = new CeButton();
        button->AddRef();
        const POINT at{360, kButtonTops[i]};
        if (i == kMoviePlay) {
            // The play button's three looks, one attribute each.
            CeCtrlAttrib* const looks[] = {Look(kPlayImages[0], kPlayImages[0] + 1, kPlayImages[0]),
                                           Look(kPlayImages[1], kPlayImages[1] + 1, kPlayImages[1]),
                                           Look(kPlayImages[2], kPlayImages[2] + 1, kPlayImages[2]), nullptr};
            // The play button gets a look list ended by nullptr, chosen later by SetAttribute with
            // the kMovieLook values.
            button->Init(kButtonCommands[i], 0, at, looks);
        } else if (i == kMovieStop) {
            button->Init(kButtonCommands[i], Look(kStopImage, kStopImage + 1, kStopImage), 0, at);
        } else {
            // Shows whether the clip fits a message; nothing to press.
            button->Init(kButtonCommands[i], Look(kMmsImage, kMmsImage, kMmsImage + 1), 0, at);
        }
        // Each button is 40 by 48, in the column at x 360.
        button->SetRect(RECT{at.x, at.y, at.x + 40, at.y + 48});
        // The indicator is shown but takes no input.
        button->m_dwFlags = i == kMovieMms ? CE_VISIBLE : CE_VISIBLE | CE_TAKES_INPUT | CE_RELAUNCH;
        m_pRoot->AddControl(button);
        m_pButtons[i] = button;
    }
    // The buttons stay hidden until the player reports the file opened.
    ShowButtons(FALSE);
}

int CReviewMovieGUI::ButtonState(MovieButton which) const { return m_pButtons[which] ? m_pButtons[which]->m_nState : CE_HIDDEN; }

void CReviewMovieGUI::ShowButtons(BOOL shown)
{
    // Showing leaves the indicator to SetMmsState; hiding hides all three.
    m_pButtons[kMoviePlay]->SetState(shown ? CE_NORMAL : CE_HIDDEN);
    m_pButtons[kMovieStop]->SetState(shown ? CE_NORMAL : CE_HIDDEN);
    if (!shown)
        m_pButtons[kMovieMms]->SetState(CE_HIDDEN);
}

void CReviewMovieGUI::SetMmsState()
{
    const DWORD size = CUtility::GetInstance()->GetFileSize(CSettings::GetInstance()->CurrentOcrPicturePath());
    // The size is rounded down to a multiple of 1024 before the comparison, so 1500 bytes counts
    // as 1024.
    m_pButtons[kMovieMms]->SetState((size & ~0x3FFu) < kMmsSizeLimit ? CE_NORMAL : CE_DISABLED);
}

void CReviewMovieGUI::Redraw() { CDrawEvent::SendMessage(L"ReviewMovieGUI", __LINE__); }

// ---- Opening and closing ----

int CReviewMovieGUI::OnOpen()
{
    {
        // The frame flags are reset under the lock before the sink is set, so the first callback
        // finds frames shown and none held.
        std::lock_guard lock(m_frameLock);
        m_bHasFrame = FALSE;
        m_bFramesShown = TRUE;
        m_bFrameTold = FALSE;
    }
    m_nPlayLook = kMovieLookPlay;
    m_pButtons[kMoviePlay]->SetAttribute(kMovieLookPlay);
    CPlayerControl* player = CPlayerControl::GetInstance();
    player->SetFrameSink(this);
    player->OpenFile(CSettings::GetInstance()->CurrentOcrPicturePath());
    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_REVIEW_MOVIE, GUI_STATUS_CAMCORDER);
    m_bActive = TRUE;
    return 0;
}

int CReviewMovieGUI::OnClose()
{
    {
        // The player's thread may be in the frame slot: once this is done,
        // no frame is drawn any more.
        std::lock_guard lock(m_frameLock);
        m_bFramesShown = FALSE;
        m_bHasFrame = FALSE;
        m_nFrameWidth = m_nFrameHeight = 0;
        m_dwFrameBytes = 0;
    }
    // Unregistered only after the flags above are cleared.
    CPlayerControl::GetInstance()->SetFrameSink(nullptr);
    m_bActive = FALSE;
    m_pRoot->ResetFocus(0);
    // The first frame is dropped, so the next open decodes it again.
    m_spFirstFrame = nullptr;
    m_dwDuration = 0;
    ShowButtons(FALSE);
    CSystem::GetInstance()->MarkInputFlushStopped();
    CCommonControl::GetInstance()->SetGraphMode(1);
    return 0;
}

void CReviewMovieGUI::LoadFirstFrame()
{
    CPlayerControl* player = CPlayerControl::GetInstance();
    // Decoded once per open, and only once the player is ready or stopped; the duration is read at
    // the same time.
    if (m_spFirstFrame || !(player->GetState() & (PLAYER_STATE_READY | PLAYER_STATE_STOPPED)))
        return;
    MakeFirstFrame();
    m_dwDuration = player->GetDuration();
}

void CReviewMovieGUI::MakeFirstFrame()
{
    HDC screen = GetDC(nullptr);
    // Decoded at 320 x 240 against the screen's DC, which is released right after.
    HBITMAP bitmap = CImageDecoder::GetInstance()->DecodeFileToDIB(
        screen, CSettings::GetInstance()->CurrentOcrPicturePath(), kFirstFrameSize.cx, kFirstFrameSize.cy);
    ReleaseDC(nullptr, screen);
    if (bitmap) {
        CeRefPtr<CRotBitmap> first;
        CRotBitmap::CreateInstance(first);
        if (first && first->Attach(bitmap, TRUE))
            m_spFirstFrame = first;
        else if (!first)
            DeleteObject(bitmap);
    }
}

// The first frame and the last played one are held turned for the display
// they were made for: after a turn the first is made again and the played one
// let go, so the view shows the first until the next frame comes.
int CReviewMovieGUI::LoadResource()
{
    CBaseGUI::LoadResource();
    {
        std::lock_guard lock(m_frameLock);
        // With m_bHasFrame clear, DrawLayer0 paints the first frame again instead of leaving the
        // view keyed.
        m_bHasFrame = FALSE;
    }
    // Remade only if one was already loaded; otherwise LoadFirstFrame makes it on the next draw.
    if (m_spFirstFrame) {
        m_spFirstFrame = nullptr;
        MakeFirstFrame();
    }
    return 0;
}

// ---- Commands and keys ----

int CReviewMovieGUI::OnEvent(UINT, WPARAM, LPARAM) { return 0; }

int CReviewMovieGUI::OnCommand(DWORD command, DWORD)
{
    CPlayerControl* player = CPlayerControl::GetInstance();
    switch (command) {
    case CMD_PREVIEW_STARTED:
        CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_CAMCORDER, GUI_STATUS_REVIEW_MOVIE | GUI_STATUS_POPUP);
        return 0;
    case CMD_SCREEN_BACK:
        // Back pauses a playing clip and then closes the screen itself.
        if (player->GetState() & PLAYER_STATE_PLAYING)
            player->Pause();
        m_pRoot->ResetFocus(0);
        OnClose();
        return 0;
    case CMD_MOVIE_OPENED:
        // The opened file gets its first frame, the buttons, the size indicator and then a redraw.
        LoadFirstFrame();
        ShowButtons(TRUE);
        SetMmsState();
        Redraw();
        return 0;
    case CMD_MOVIE_PLAY:
        // The played look is set at once here; CMD_MOVIE_PLAYED sets the same look when the player
        // reports it.
        player->Play();
        m_nPlayLook = kMovieLookPlayed;
        m_pButtons[kMoviePlay]->SetAttribute(kMovieLookPlayed);
        Redraw();
        return 0;
    case CMD_MOVIE_PLAYED:
        m_nPlayLook = kMovieLookPlayed;
        m_pButtons[kMoviePlay]->SetAttribute(kMovieLookPlayed);
        Redraw();
        return 0;
    case CMD_MOVIE_PAUSE:
        if (player->GetState() & PLAYER_STATE_PLAYING)
            player->Pause();
        Redraw();
        return 0;
    case CMD_MOVIE_STOPED:
        // A stop puts back the stopped look and checks the size indicator again.
        m_nPlayLook = kMovieLookStopped;
        m_pButtons[kMoviePlay]->SetAttribute(kMovieLookStopped);
        SetMmsState();
        Redraw();
        return 0;
    case CMD_MOVIE_PAUSE_RESUME:
        // Pause and play by the player's current state, so one command toggles.
        if (player->GetState() & PLAYER_STATE_PLAYING)
            player->Pause();
        else
            player->Play();
        Redraw();
        return 0;
    default: return 0;
    }
}

int CReviewMovieGUI::OnKeyUp(HWND, UINT virtualKey, LPARAM)
{
    const DWORD state = CPlayerControl::GetInstance()->GetState();
    switch (virtualKey) {
    case VK_RETURN:
        // Enter pauses while playing and plays from ready, stopped or paused; in any other state
        // it does nothing.
        if (state & PLAYER_STATE_PLAYING)
            OnCommand(CMD_MOVIE_PAUSE, 0);
        else if (state & (PLAYER_STATE_READY | PLAYER_STATE_STOPPED | PLAYER_STATE_PAUSED))
            OnCommand(CMD_MOVIE_PLAY, 0);
        return 0;
    case VK_F4:
        ScreenHost().CloseProgram();
        return 0;
    default: return 0;
    }
}

// ---- Drawing ----

int CReviewMovieGUI::DrawLayer0(CDrawContext* dc)
{
    // Picks up the first frame if the player became ready since the last draw, then takes the lock
    // the frame thread uses.
    LoadFirstFrame();
    std::lock_guard lock(m_frameLock);
    // Once frames are played they are in the shown surface: the view stays
    // in the key so that they show through.
    if (m_bHasFrame)
        return 1;
    dc->FillRect(&kView, RGB(0, 0, 0));
    if (m_spFirstFrame) {
        // m_nFrameWidth is 0 before the first played frame, so until then the first frame fills
        // the whole view.
        const RECT& r = FrameRect(m_nFrameWidth);
        const SIZE size = m_spFirstFrame->GetSize();
        RotStretchBlt(dc->m_hDC, dc->m_nSurfaceWidth, dc->m_nSurfaceHeight, r.left, r.top, r.right - r.left,
                      r.bottom - r.top, m_spFirstFrame.get(), 0, 0, size.cx, size.cy, SRCCOPY);
    }
    return 1;
}

int CReviewMovieGUI::DrawLayer2(CDrawContext* dc)
{
    if (CeContainer* top = m_pStack->Top())
        top->Draw(dc);
    m_pRoot->Draw(dc);
    return 1;
}

void CReviewMovieGUI::OnPlayerFrame(const WORD* pixels, DWORD bytes, LONG width, LONG height)
{
    // Rejects a null buffer, a nonpositive size, or fewer than 2 bytes per pixel: 176 x 144 needs
    // at least 50688 bytes.
    if (!pixels || width <= 0 || height <= 0 || bytes < static_cast<DWORD>(width) * static_cast<DWORD>(height) * 2)
        return;
    std::lock_guard lock(m_frameLock);
    // After OnClose or destruction this returns before touching the buffer.
    if (!m_bFramesShown)
        return;
    m_nFrameWidth = width;
    m_nFrameHeight = height;
    // The buffer is reallocated only on the first frame or a new byte count, with 100 bytes to
    // spare; m_nAllocations counts these.
    if (m_frame.empty() || bytes != m_dwFrameBytes) {
        m_frame.assign(static_cast<size_t>(bytes) + 100, 0);
        ++m_nAllocations;
    }
    m_dwFrameBytes = bytes;
    // A failed copy leaves m_bHasFrame as it was and draws nothing.
    if (!CopyFrameForPanel(pixels, width, height, reinterpret_cast<WORD*>(m_frame.data())))
        return;
    // Set before drawing, so DrawLayer0 leaves the view alone from here on, even when the back
    // buffer can't be had.
    m_bHasFrame = TRUE;
    CDisplay* display = CDisplay::GetInstance();
    HDC dc = nullptr;
    if (FAILED(display->GetBackBufferDC(&dc)) || !dc)
        return;
    // The draw and flip run with the lock held, so OnClose waits for them to finish.
    DrawFrame(dc, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // Logged once per open, after the first successful flip.
    if (SUCCEEDED(display->FlipWithDC(dc)) && !m_bFrameTold) {
        m_bFrameTold = TRUE;
        DebugPrint(L"[ReviewMovieGUI] played frame shown (%ld x %ld)\n", static_cast<long>(width),
                   static_cast<long>(height));
    }
}

void CReviewMovieGUI::DrawFrame(HDC dc, int W, int H)
{
    CDrawContext context;
    context.Attach(dc);
    context.m_nSurfaceWidth = W;
    context.m_nSurfaceHeight = H;
    // Black first, so a 176-wide clip gets a black border inside the view.
    context.FillRect(&kView, RGB(0, 0, 0));
    DrawFrameForPanel(dc, W, FrameRect(m_nFrameWidth), reinterpret_cast<const WORD*>(m_frame.data()), m_nFrameWidth,
                      m_nFrameHeight);
}
