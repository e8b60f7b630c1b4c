/*
 * Wraps a device context so screens can draw in landscape layout coordinates while the panel may
 * stand in its native orientation. The constructor and Attach set the layout size, which is the
 * surface size until SelectBitmap takes a selected bitmap's size. At orientation code 0, FillRect,
 * DrawBitmap and DrawText turn each coordinate with RotateRect or RotatePoint against the surface
 * width before calling GDI or the rotating bitmap helpers. At any other code, coordinates pass
 * through unchanged.
 */
#include "draw_context.h"

#include "rot_bitmap.h"
#include "system.h"

DWORD GetDisplayOrientationCode()
{
    DEVMODEW mode{};
    return CSystem::GetInstance()->GetDisplayOrientation(mode);
}

CDrawContext::CDrawContext(const SIZE* layoutSize)
{
    // A given layout size wins; without one, the current screen size is used.
    if (layoutSize) {
        m_nLayoutWidth = layoutSize->cx;
        m_nLayoutHeight = layoutSize->cy;
    } else {
        GetDisplayOrientationCode();
        m_nLayoutWidth = CSystem::GetInstance()->ScreenWidth();
        m_nLayoutHeight = CSystem::GetInstance()->ScreenHeight();
    }
}

void CDrawContext::Attach(HDC dc)
{
    *this = CDrawContext(nullptr);
    m_hDC = dc;
    // Until a bitmap is selected, the surface is assumed to be the layout size.
    m_nSurfaceWidth = m_nLayoutWidth;
    m_nSurfaceHeight = m_nLayoutHeight;
}

void CDrawContext::Destroy()
{
    // The DC is deleted and nulled, so a second Destroy does nothing.
    if (m_hDC) {
        DeleteDC(m_hDC);
        m_hDC = nullptr;
    }
}

HGDIOBJ CDrawContext::SelectBitmap(HBITMAP bitmap)
{
    // Only at code 0 does the selected bitmap's size become the surface size; a top-down bitmap's
    // negative height is made positive.
    if (GetDisplayOrientationCode() == DMDO_0) {
        BITMAP info{};
        if (GetObjectW(bitmap, sizeof(info), &info)) {
            m_nSurfaceWidth = info.bmWidth;
            m_nSurfaceHeight = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        }
    }
    return SelectObject(m_hDC, bitmap);
}

void CDrawContext::FillRect(const RECT* rect, COLORREF colour)
{
    if (!rect)
        return;
    RECT r = *rect;
    RotateRect(&r, m_nSurfaceWidth);
    COLORREF previous = SetBkColor(m_hDC, colour);
    // If the background colour cannot be set, nothing is drawn.
    if (previous == CLR_INVALID)
        return;
    // An opaque ExtTextOutW with no text fills the turned rectangle with the background colour,
    // which is then put back.
    ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(m_hDC, previous);
}

void CDrawContext::DrawBitmap(int x, int y, int w, int h, CRotBitmap* bitmap, int srcX, int srcY, int srcW,
                              int srcH, COLORREF key)
{
    if (!bitmap || !bitmap->Handle())
        return;
    RotTransparentImage(m_hDC, m_nSurfaceWidth, m_nSurfaceHeight, x, y, w, h, bitmap, srcX, srcY, srcW, srcH, key);
}

void CDrawContext::DrawText(int x, int y, LPCWSTR text, int length)
{
    // Only the width matters at code 0, because at other codes RotatePoint leaves the point
    // unchanged.
    int W = GetDisplayOrientationCode() == DMDO_0 ? m_nSurfaceWidth : m_nSurfaceHeight;
    RotTextOut(m_hDC, W, POINT{x, y}, text, length);
}

void CDrawContext::RotateRect(RECT* rect, int W)
{
    if (!rect || GetDisplayOrientationCode() != DMDO_0)
        return;
    // With W 480, (10, 20, 110, 70) becomes (410, 10, 460, 110); the 100 by 50 rectangle turns
    // into 50 by 100.
    RECT r = *rect;
    *rect = RECT{W - r.bottom, r.left, W - r.top, r.right};
}

void CDrawContext::RotatePoint(POINT* point, int W)
{
    if (!point || GetDisplayOrientationCode() != DMDO_0)
        return;
    // With W 480, point (10, 20) becomes (460, 10).
    POINT p = *point;
    *point = POINT{W - p.y, p.x};
}
