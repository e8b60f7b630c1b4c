// Whole pictures moved about: copies, turns by quarters, warps and their
// bilinear resampling.
#include "TessPicture.h"

#include "plat/also_avx2.h"

#include <algorithm>
#include <cmath>

namespace plat::ocr::tess {

// Copies the area row by row from a view whose rows lie `stride` bytes apart into a packed picture
// `area.Width()` pixels wide, so the area must lie inside the view.
Grey Copy(const GreyView& view, const Box& area) {
    Grey g;
    g.width = area.Width();
    g.height = area.Height();
    g.px.resize(static_cast<std::size_t>(g.width) * g.height);
    for (int y = 0; y < g.height; ++y) {
        const std::uint8_t* row = view.pixels + static_cast<std::size_t>(area.top + y) * view.stride + area.left;
        std::copy(row, row + g.width, g.px.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
    }
    return g;
}

// The warp is affine, so the box around the four destination corners mapped back bounds the whole
// destination; floor and ceil widen it to whole pixels before `pad` is added.
Box SourceBox(const Warp& warp, int pad) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const double u : {0.0, static_cast<double>(warp.dstWidth)}) {
        for (const double v : {0.0, static_cast<double>(warp.dstHeight)}) {
            double x, y;
            warp.ToSource(u, v, x, y);
            x0 = std::min(x0, x); y0 = std::min(y0, y);
            x1 = std::max(x1, x); y1 = std::max(y1, y);
        }
    }
    return Box{static_cast<int>(std::floor(x0)) - pad, static_cast<int>(std::floor(y0)) - pad,
               static_cast<int>(std::ceil(x1)) + pad, static_cast<int>(std::ceil(y1)) + pad};
}

// Clamps each edge on its own, so a box wholly outside the picture comes out empty: left -5 and
// right -2 both become 0.
Box Within(const Box& box, const Grey& picture) {
    Box out{std::clamp(box.left, 0, picture.width), std::clamp(box.top, 0, picture.height),
            std::clamp(box.right, 0, picture.width), std::clamp(box.bottom, 0, picture.height)};
    return out;
}

Grey TurnQuarters(const Grey& src, int quarters) {
    // Brings any count into 0 to 3: -1 becomes 3, a counter-clockwise quarter.
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0) return src;
    Grey dst;
    // An odd number of quarters swaps width and height.
    dst.width = quarters == 2 ? src.width : src.height;
    dst.height = quarters == 2 ? src.height : src.width;
    dst.px.resize(src.px.size());
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            int nx = 0, ny = 0;
            // A clockwise quarter sends (x, y) to (height-1-y, x): in a 4x2 picture the top-left
            // pixel (0,0) lands at (1,0), the turned picture's top right.
            if (quarters == 1) { nx = src.height - 1 - y; ny = x; }
            else if (quarters == 2) { nx = src.width - 1 - x; ny = src.height - 1 - y; }
            else { nx = y; ny = src.width - 1 - x; }
            dst.px[static_cast<std::size_t>(ny) * dst.width + nx] = src.At(x, y);
        }
    }
    return dst;
}

// Inverts TurnQuarters for continuous points, so edges are height and width, not height-1;
// quarters is not normalised, and values other than 1 to 3 leave the point as it is.
void UnturnPoint(double& x, double& y, int quarters, int srcWidth, int srcHeight) {
    const double tx = x, ty = y;
    if (quarters == 1) { x = ty; y = srcHeight - tx; }
    else if (quarters == 2) { x = srcWidth - tx; y = srcHeight - ty; }
    else if (quarters == 3) { x = srcWidth - ty; y = tx; }
}


// The destination is the box around the rotated picture, scaled: 100x50 at 0 degrees and scale 2
// gives 200x100. The coefficients are the inverse rotation divided by the scale, and cx, cy make
// the destination's centre map to the source's centre.
Warp MakeWarp(int width, int height, double degrees, double scale) {
    Warp w;
    const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a);
    w.dstWidth = static_cast<int>(std::ceil(scale * (width * std::fabs(c) + height * std::fabs(s))));
    w.dstHeight = static_cast<int>(std::ceil(scale * (width * std::fabs(s) + height * std::fabs(c))));
    w.ax = c / scale;
    w.bx = -s / scale;
    w.ay = s / scale;
    w.by = c / scale;
    const double dcx = w.dstWidth / 2.0, dcy = w.dstHeight / 2.0;
    w.cx = width / 2.0 - w.ax * dcx - w.bx * dcy;
    w.cy = height / 2.0 - w.ay * dcx - w.by * dcy;
    return w;
}

// (ox, oy) is the source point of destination (0,0); each destination pixel along the strip steps
// 1/scale source pixels in the line's direction.
Warp MakeStrip(double ox, double oy, double radians, double scale, int width, int height) {
    Warp w;
    const double c = std::cos(radians), s = std::sin(radians);
    w.ax = c / scale;
    w.bx = -s / scale;
    w.ay = s / scale;
    w.by = c / scale;
    w.cx = ox;
    w.cy = oy;
    w.dstWidth = width;
    w.dstHeight = height;
    return w;
}

LUM_ALSO_AVX2
Grey Apply(const Grey& src, const Warp& w) {
    Grey dst;
    dst.width = w.dstWidth;
    dst.height = w.dstHeight;
    dst.px.resize(static_cast<std::size_t>(dst.width) * dst.height);
    // The source's pixels and size in locals: a byte written through `out`
    // could otherwise be any of them, to be read again at every pixel.
    const std::uint8_t* const in = src.px.data();
    const int width = src.width, height = src.height;
    // The fast path reads the pixels right of and below (x0, y0), so it needs x < width-1 and y <
    // height-1.
    const double right = width - 1.0, bottom = height - 1.0;
    const auto at = [&](int x, int y) { return in[static_cast<std::size_t>(y) * width + x]; };
    for (int v = 0; v < dst.height; ++v) {
        // Pixel centres: (u + 0.5, v + 0.5) maps to the source centre + 0.5.
        double x = w.ax * 0.5 + w.bx * (v + 0.5) + w.cx - 0.5;
        // Later columns step x and y by ax and ay instead of recomputing the product.
        double y = w.ay * 0.5 + w.by * (v + 0.5) + w.cy - 0.5;
        std::uint8_t* out = &dst.px[static_cast<std::size_t>(v) * dst.width];
        const double ax = w.ax, ay = w.ay;
        const int columns = dst.width;
        for (int u = 0; u < columns; ++u, x += ax, y += ay) {
            if (x >= 0.0 && y >= 0.0 && x < right && y < bottom) {
                // Inside the picture: nothing to clamp, and the pixels right
                // of and below the point are there.
                const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
                const double fx = x - x0, fy = y - y0;
                const std::uint8_t* p = in + static_cast<std::size_t>(y0) * width + x0;
                const double top = p[0] * (1 - fx) + p[1] * fx;
                const double low = p[width] * (1 - fx) + p[width + 1] * fx;
                // Adding 0.5 before truncating rounds to nearest; a blend of bytes never exceeds
                // 255.
                out[u] = static_cast<std::uint8_t>(top * (1 - fy) + low * fy + 0.5);
                continue;
            }
            // Outside, the point is clamped to the edge: x = -3 gives cx 0 and fx 0, so the edge
            // pixel repeats; x1 and y1 stay in range at the last column and row.
            const double cx = std::clamp(x, 0.0, right), cy = std::clamp(y, 0.0, bottom);
            const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
            const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
            const double fx = cx - x0, fy = cy - y0;
            const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
            const double low = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
            out[u] = static_cast<std::uint8_t>(top * (1 - fy) + low * fy + 0.5);
        }
    }
    return dst;
}

// Sums the histogram from 255 downwards and returns the first level at which the lighter pixels
// reach total/parts: with total 1000 and parts 4, the highest level that at least 250 pixels reach
// or exceed. Level 0 is never summed and is the fallback.
int LightestPartLevel(std::span<const int> histogram, int total, int parts) {
    int seen = 0;
    for (int level = 255; level > 0; --level) {
        seen += histogram[static_cast<std::size_t>(level)];
        if (seen * parts >= total) return level;
    }
    return 0;
}

}  // namespace plat::ocr::tess
