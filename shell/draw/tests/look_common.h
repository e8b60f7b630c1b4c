// Draws one scene the way the program does, at orientation code 4 and again
// at code 0 (images load at the orientation they are drawn in), and compares
// the two screens. With LUMOCR_LOOK_DIR set the two screens are written there
// as NAME-4.png and NAME-0.png.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "draw_context.h"
#include "plat/screen.h"

namespace look {

// The images as the look tests load them: the program's images drawn with a
// flat square of a colour of its own at the centre of each state image
// (imagegen --probes, at build time); the program's own images carry none.
const char* ProbeImageDir();
// Those centre colours, from that build's manifest.
std::map<UINT, COLORREF> CentreColours();
// The overlay keeps five bits a channel.
bool Near(COLORREF a, COLORREF b);

// The primary's pattern at a landscape point.
COLORREF Pattern(int x, int y);

struct Result {
    plat::ScreenImage landscape;  // code 4, 400 x 240
    plat::ScreenImage portrait;   // code 0, 240 x 400
    // Landscape points whose code-0 pixel differs from every code-4 pixel
    // within one pixel of it.
    int farPixels = 0;
    COLORREF At4(int x, int y) const { return landscape.At(x, y); }
    // The code-0 screen read at a landscape point.
    COLORREF At0(int x, int y) const { return portrait.At(239 - y, x); }
};

// paint with a context on dc, a panel-size draw bitmap's DC (layout
// 400 x 240, turned at code 0), cleared to the key colour first.
void PaintScene(HDC dc, const std::function<void(CDrawContext&)>& paint);

// The screen of one drawing, the display already turned to the code given.
using Shoot = std::function<plat::ScreenImage(DWORD code)>;

// The scene shot at both codes, each with the image pack emptied first, and compared.
Result Compare(const std::string& name, const Shoot& shoot);

// The scene painted on a panel-size 16-bit bitmap; where it leaves the key
// colour, the pattern shows, as the display's overlay shows its primary.
Result RunOnBitmap(const std::string& name, const std::function<void(CDrawContext&)>& paint);

}  // namespace look
