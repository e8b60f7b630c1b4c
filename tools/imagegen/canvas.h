// What the image descriptions draw with: the colours, the probe marks of
// the look tests' build, a drawing surface, the touch bars' icons and the
// description of one image.
#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "plat/screen.h"
#include "plat/windows.h"

namespace imagegen {

inline constexpr COLORREF kKey = RGB(255, 0, 255);
inline constexpr COLORREF kInk = RGB(32, 32, 40);
inline constexpr COLORREF kPaper = RGB(240, 240, 236);
inline constexpr COLORREF kBlue = RGB(24, 96, 176);
inline constexpr COLORREF kDark = RGB(48, 56, 64);
inline constexpr COLORREF kGrey = RGB(176, 184, 192);
inline constexpr COLORREF kDisabled = RGB(208, 208, 208);

// Whether the probe squares are drawn (the look tests' build of the images).
inline bool g_probes = false;

// The flat 6 x 6 fill at the centre of a state image, one colour per image,
// exact in 5-6-5 so a probe of the screen finds it again.
inline COLORREF ProbeColour(unsigned id)
{
    return RGB(((id * 37) % 29 + 1) * 8, ((id * 53) % 61 + 2) * 4, ((id * 17) % 29 + 1) * 8);
}

// A part of an image drawn in its own colour, or in the probe colour in the
// tests' build.
inline COLORREF Marked(unsigned id, COLORREF design) { return g_probes ? ProbeColour(id) : design; }

inline std::string ProbeWhat(unsigned id)
{
    if (!g_probes)
        return {};
    char text[32];
    const COLORREF c = ProbeColour(id);
    std::snprintf(text, sizeof text, ", centre %u,%u,%u", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// A 32-bit drawing surface for one image.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h)
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
        Fill(RECT{0, 0, w, h}, kKey);
    }
    ~Canvas()
    {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    int w() const { return w_; }
    int h() const { return h_; }

    void Fill(RECT r, COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }
    void Frame(RECT r, int width, COLORREF c)
    {
        Fill(RECT{r.left, r.top, r.right, r.top + width}, c);
        Fill(RECT{r.left, r.bottom - width, r.right, r.bottom}, c);
        Fill(RECT{r.left, r.top, r.left + width, r.bottom}, c);
        Fill(RECT{r.right - width, r.top, r.right, r.bottom}, c);
    }
    // A panel with its corners cut, so the key shows there.
    void Panel(RECT r, COLORREF face, COLORREF border)
    {
        Fill(RECT{r.left + 2, r.top, r.right - 2, r.bottom}, face);
        Fill(RECT{r.left, r.top + 2, r.right, r.bottom - 2}, face);
        Frame(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 1, border);
    }
    void Disc(int cx, int cy, int radius, COLORREF c)
    {
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x)
                if (x * x + y * y <= radius * radius)
                    SetPixel(dc_, cx + x, cy + y, c);
    }
    void Ring(int cx, int cy, int radius, int width, COLORREF c)
    {
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x) {
                int d = x * x + y * y;
                if (d <= radius * radius && d > (radius - width) * (radius - width))
                    SetPixel(dc_, cx + x, cy + y, c);
            }
    }
    // A filled triangle pointing left (dir -1) or right (1), up (-2) or down (2).
    void Arrow(int cx, int cy, int size, int dir, COLORREF c)
    {
        for (int i = 0; i <= size; ++i) {
            int half = i * size / (2 * size) + i / 2;
            for (int j = -half; j <= half; ++j) {
                int along = (dir > 0 ? i - size / 2 : size / 2 - i);
                if (dir == 1 || dir == -1)
                    SetPixel(dc_, cx + along, cy + j, c);
                else
                    SetPixel(dc_, cx + j, cy + (dir == 2 ? i - size / 2 : size / 2 - i), c);
            }
        }
    }
    void Text(const wchar_t* text, RECT r, int height, COLORREF c)
    {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = FW_BOLD;
        std::wcscpy(lf.lfFaceName, L"Tahoma");
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc_, font);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, c);
        DrawTextW(dc_, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc_, old);
        DeleteObject(font);
    }

    // The probe square at the centre.
    void Probe(unsigned id)
    {
        if (g_probes)
            Fill(RECT{w_ / 2 - 3, h_ / 2 - 3, w_ / 2 + 3, h_ / 2 + 3}, ProbeColour(id));
    }

    plat::ScreenImage Image() const
    {
        plat::ScreenImage image{w_, h_, {}};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                image.pixels.push_back(GetPixel(dc_, x, y));
        return image;
    }

private:
    int w_, h_;
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ old_;
};

// The icons of the touch bars, one shape each.
inline void Icon(Canvas& c, int kind, COLORREF ink)
{
    int cx = c.w() / 2, cy = c.h() / 2;
    switch (kind) {
    case 0:  // camera
        c.Fill(RECT{cx - 14, cy - 8, cx + 14, cy + 10}, ink);
        c.Fill(RECT{cx - 5, cy - 12, cx + 5, cy - 8}, ink);
        c.Ring(cx, cy + 1, 6, 2, kPaper);
        break;
    case 1:  // gallery: a picture with a hill
        c.Frame(RECT{cx - 14, cy - 10, cx + 14, cy + 10}, 2, ink);
        c.Arrow(cx - 3, cy + 3, 10, -2, ink);
        c.Disc(cx + 7, cy - 4, 2, ink);
        break;
    case 2:  // settings: a wheel
        c.Ring(cx, cy, 11, 4, ink);
        c.Disc(cx, cy, 3, ink);
        break;
    case 3:  // back
        c.Arrow(cx, cy, 16, -1, ink);
        break;
    case 4:  // forward
        c.Arrow(cx, cy, 16, 1, ink);
        break;
    case 5:  // document: a page with lines
        c.Fill(RECT{cx - 9, cy - 12, cx + 9, cy + 12}, ink);
        for (int i = 0; i < 4; ++i)
            c.Fill(RECT{cx - 6, cy - 8 + 5 * i, cx + 6, cy - 6 + 5 * i}, kPaper);
        break;
    case 6:  // card: a wide rectangle with a name line
        c.Frame(RECT{cx - 15, cy - 9, cx + 15, cy + 9}, 2, ink);
        c.Fill(RECT{cx - 10, cy - 4, cx + 4, cy - 1}, ink);
        c.Fill(RECT{cx - 10, cy + 2, cx + 10, cy + 4}, ink);
        break;
    case 8:  // a series: three cards stacked
        for (int i = 2; i >= 0; --i) {
            c.Fill(RECT{cx - 12 + 4 * i, cy - 10 + 4 * i, cx + 8 + 4 * i, cy + 4 + 4 * i}, ink);
            c.Fill(RECT{cx - 10 + 4 * i, cy - 8 + 4 * i, cx + 6 + 4 * i, cy + 2 + 4 * i}, kPaper);
        }
        break;
    case 9:  // delete: a cross
        for (int i = -10; i <= 10; ++i) {
            c.Fill(RECT{cx + i - 2, cy + i - 2, cx + i + 2, cy + i + 2}, ink);
            c.Fill(RECT{cx + i - 2, cy - i - 2, cx + i + 2, cy - i + 2}, ink);
        }
        break;
    default:  // video
        c.Fill(RECT{cx - 14, cy - 8, cx + 4, cy + 8}, ink);
        c.Arrow(cx + 9, cy, 10, -1, ink);
        break;
    }
}

struct Description {
    unsigned id;
    int w, h;
    std::string what;
    std::function<void(Canvas&)> draw;
};

// The images of the camera's other screens (periphery_images.cpp).
void PeripheryDescriptions(std::vector<Description>& d);
void SettingMenuDescriptions(std::vector<Description>& d);
void PanoramaDescriptions(std::vector<Description>& d);

}  // namespace imagegen
