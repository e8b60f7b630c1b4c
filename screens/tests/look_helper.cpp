/*
 * Paints one look scene through a freshly made CDisplay and returns the composed screen to
 * Compare. The display is initialised, the back buffer is filled with a pattern and flipped twice,
 * the scene is painted on the draw DC and flipped, and the display is destroyed again.
 */
#include "look_helper.h"

#include <cstdint>
#include <future>

#include "display.h"
#include "plat/clock.h"

namespace look {

namespace {

HRESULT InitDisplay(HWND window)
{
    // Destroyed first so each run initialises a new display.
    CDisplay::DestroyInstance();
    if (!plat::ClockIsVirtual())
        return CDisplay::GetInstance()->Init(window);
    // Under the virtual clock time moves only when advanced, so Init runs on another thread while
    // this one polls every millisecond and advances the clock 500 ms whenever a deadline is
    // pending.
    auto result = std::async(std::launch::async, [window] { return CDisplay::GetInstance()->Init(window); });
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        if (plat::NextVirtualDeadline())
            plat::AdvanceClock(500);
    return result.get();
}

uint16_t To565(COLORREF c)
{
    // COLORREF is 0x00BBGGRR; the top 5 red, 6 green and 5 blue bits go to bits 15-11, 10-5 and
    // 4-0, e.g. pure red 0x0000FF becomes 0xF800.
    return static_cast<uint16_t>(((c & 0xF8) << 8) | (((c >> 8) & 0xFC) << 3) | (((c >> 16) & 0xF8) >> 3));
}

// The back buffer holds the pattern in the panel's physical layout, then flips.
void FillPrimary(CDisplay* display)
{
    // Each pass fills the current back buffer and flips it, so two surfaces swapped by Flip both
    // end up holding the pattern.
    for (int pass = 0; pass < 2; ++pass) {
        void* bits = nullptr;
        DDSURFACEDESC desc{};
        if (display->LockBackBuffer(&bits, &desc) != S_OK || !bits)
            return;
        for (DWORD row = 0; row < desc.dwHeight; ++row) {
            // lPitch counts bytes, so the row start is found on a byte pointer before it is read
            // as 16-bit pixels.
            auto* out = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) + static_cast<size_t>(row) * desc.lPitch);
            for (DWORD c = 0; c < desc.dwWidth; ++c) {
                // Physical row r, word c shows landscape (r, 239 - c).
                out[c] = To565(Pattern(static_cast<int>(row), 239 - static_cast<int>(c)));
            }
        }
        display->UnlockBackBuffer();
        display->Flip();
    }
}

plat::ScreenImage PaintAt(HWND window, const std::function<void(CDrawContext&)>& paint)
{
    if (InitDisplay(window) != S_OK)
        return {};
    CDisplay* display = CDisplay::GetInstance();
    FillPrimary(display);
    HDC dc = display->GetDrawDC();
    if (!dc)
        return {};
    PaintScene(dc, paint);
    display->FlipBackbuffer(dc);
    plat::ScreenImage screen = plat::ComposeScreen();
    CDisplay::DestroyInstance();
    return screen;
}

}  // namespace

Result Run(const std::string& name, HWND window, const std::function<void(CDrawContext&)>& paint)
{
    // The DWORD Compare passes is ignored; each call paints afresh.
    return Compare(name, [&](DWORD) { return PaintAt(window, paint); });
}

}  // namespace look
