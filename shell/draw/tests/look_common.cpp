/*
 * Test helpers that shoot one scene at landscape code DMDO_270 and at portrait code DMDO_0, then
 * compare the two screens point by point. ShootAt turns the display and empties the image pack
 * before each shot, so images reload turned for that code. Compare puts landscape back and empties
 * the pack again afterwards. PaintOnBitmap paints through PaintScene into a screen-size 16-bit DIB
 * and reads it back, showing Pattern wherever the magenta key is left. The display orientation,
 * the image pack and LUMOCR_IMAGE_DIR are process-wide state shared by every shot.
 */
#include "look_common.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ImagePack.h"
#include "ImageUtil.h"

namespace look {

const char* ProbeImageDir() { return LUM_BINARY_DIR "/resources/probe-images"; }

std::map<UINT, COLORREF> CentreColours()
{
    std::map<UINT, COLORREF> colours;
    // A missing manifest gives an empty map. A line such as "7 ..., centre 10,20,30" maps id 7,
    // the number the line starts with, to RGB(10, 20, 30). A later line for the same id replaces
    // an earlier one.
    std::ifstream manifest(std::string(ProbeImageDir()) + "/MANIFEST");
    std::string line;
    while (std::getline(manifest, line)) {
        const size_t at = line.find(", centre ");
        if (line.empty() || line[0] == '#' || at == std::string::npos)
            continue;
        unsigned r = 0, g = 0, b = 0;
        if (std::sscanf(line.c_str() + at, ", centre %u,%u,%u", &r, &g, &b) == 3)
            colours[static_cast<UINT>(std::stoul(line))] = RGB(r, g, b);
    }
    return colours;
}

bool Near(COLORREF a, COLORREF b)
{
    // 8 is one step of a 5-bit channel (256 / 32), so a colour rounded to five bits still matches.
    return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 8;
}


namespace {

void Turn(DWORD code)
{
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = code;
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
}

plat::ScreenImage ShootAt(DWORD code, const Shoot& shoot)
{
    Turn(code);
    CeImagePack::DeleteInstance();  // pictures load turned for the code they are drawn at
    return shoot(code);
}

// An RGB555 word as 8 bits a channel.
COLORREF FromRgb555(uint16_t word)
{
    // The top bits are repeated into the low three: 31 becomes 255, 16 becomes 132, and 0 stays 0.
    auto expand = [](unsigned v) { return static_cast<BYTE>((v << 3) | (v >> 2)); };
    return RGB(expand((word >> 10) & 31), expand((word >> 5) & 31), expand(word & 31));
}

plat::ScreenImage PaintOnBitmap(DWORD code, const std::function<void(CDrawContext&)>& paint)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    void* bits = nullptr;
    HBITMAP bitmap = CImageUtil::CreateDIB(width, height, 16, &bits, TRUE);
    if (!bitmap || !bits)
        return {};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PaintScene(dc, paint);
    SelectObject(dc, old);
    DeleteDC(dc);

    DIBSECTION ds{};
    plat::ScreenImage screen;
    if (GetObjectW(bitmap, sizeof(ds), &ds) == static_cast<int>(sizeof(ds))) {
        screen.width = width;
        screen.height = height;
        screen.pixels.resize(static_cast<size_t>(width) * height);
        // A positive biHeight marks a bottom-up DIB, whose first stored row is the bottom one.
        const bool bottomUp = ds.dsBmih.biHeight > 0;
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(
                static_cast<const uint8_t*>(ds.dsBm.bmBits) +
                static_cast<size_t>(bottomUp ? height - 1 - y : y) * ds.dsBm.bmWidthBytes);
            for (int x = 0; x < width; ++x) {
                // The key shows the pattern at the landscape point this pixel shows.
                const COLORREF c = row[x] == 0x7C1F ? (code == DMDO_0 ? Pattern(y, 239 - x) : Pattern(x, y))
                                                    : FromRgb555(row[x]);
                screen.pixels[static_cast<size_t>(y) * width + x] = c;
            }
        }
    }
    DeleteObject(bitmap);
    return screen;
}

}  // namespace

COLORREF Pattern(int x, int y)
{
    // Checks of 8 pixels in two colours that no scene uses, exact in 5-6-5.
    return ((x / 8 + y / 8) % 2) ? RGB(0, 255, 255) : RGB(255, 255, 0);
}

void PaintScene(HDC dc, const std::function<void(CDrawContext&)>& paint)
{
    CDrawContext context;
    context.Attach(dc);
    // The surface size follows the display as it is turned at the time of the call, while the key
    // fill below is given in layout terms, 400 x 240.
    context.m_nSurfaceWidth = GetSystemMetrics(SM_CXSCREEN);
    context.m_nSurfaceHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT all{0, 0, 400, 240};
    context.FillRect(&all, RGB(255, 0, 255));
    paint(context);
}

Result Compare(const std::string& name, const Shoot& shoot)
{
    Result r;
    // Landscape is shot first, then portrait. Turning back and emptying the pack again leave the
    // next test at landscape with a fresh pack.
    r.landscape = ShootAt(DMDO_270, shoot);
    r.portrait = ShootAt(DMDO_0, shoot);
    Turn(DMDO_270);
    CeImagePack::DeleteInstance();
    // A screen of the wrong width, or an empty one, marks the result -1 without comparing.
    if (r.landscape.width != 400 || r.portrait.width != 240) {
        r.farPixels = -1;
        return r;
    }
    // A landscape point passes when its code-0 pixel equals any code-4 pixel in the 3 x 3 block
    // around it, clipped at the screen edges, so a one-pixel shift is not counted.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 400; ++x) {
            const COLORREF p = r.At0(x, y);
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < 400 && ny < 240 && r.At4(nx, ny) == p;
                }
            if (!near) {
                // Only the first 20 far points are printed; the count goes on past them.
                if (std::getenv("LUMOCR_LOOK_DEBUG") && r.farPixels < 20)
                    std::fprintf(stderr, "far %d,%d: %06x\n", x, y, static_cast<unsigned>(p));
                ++r.farPixels;
            }
        }
    if (const char* dir = std::getenv("LUMOCR_LOOK_DIR"); dir && *dir) {
        // The screens a person looks at show the program's own images: a
        // scene drawn with the probed ones is drawn again for the files.
        plat::ScreenImage landscape = r.landscape, portrait = r.portrait;
        const char* images = std::getenv("LUMOCR_IMAGE_DIR");
        const std::string probed = images ? images : "";
        // The scene is shot again with the program's images only when the probe images were the
        // ones loaded. The variable and the landscape code are put back afterwards.
        if (probed == ProbeImageDir()) {
            setenv("LUMOCR_IMAGE_DIR", LUM_BINARY_DIR "/resources/images", 1);
            landscape = ShootAt(DMDO_270, shoot);
            portrait = ShootAt(DMDO_0, shoot);
            setenv("LUMOCR_IMAGE_DIR", probed.c_str(), 1);
            Turn(DMDO_270);
            CeImagePack::DeleteInstance();
        }
        std::filesystem::create_directories(dir);
        plat::WritePng(std::filesystem::path(dir) / (name + "-4.png"), landscape);
        plat::WritePng(std::filesystem::path(dir) / (name + "-0.png"), portrait);
    }
    return r;
}

Result RunOnBitmap(const std::string& name, const std::function<void(CDrawContext&)>& paint)
{
    return Compare(name, [&](DWORD code) { return PaintOnBitmap(code, paint); });
}

}  // namespace look
