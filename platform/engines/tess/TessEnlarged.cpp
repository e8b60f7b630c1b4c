// A picture enlarged by repeating its pixels: a photograph smaller than the
// frame it was fitted to. Its marks' edges lie on the photograph's own
// pixels, a few of the picture's apart, which measures must not take for a
// pattern of the print.
#include "TessPicture.h"

#include <algorithm>
#include <cstring>

namespace plat::ocr::tess {

namespace {

// A line of the picture's own ground (a band of one colour, a frame) is
// equal to its neighbour whether or not the picture was enlarged: only
// lines that show something count.
constexpr int kMinLineSpread = 16;

// Of the lines that show something, at least this share (one in so many)
// repeat the line before them: the photograph was enlarged by a fifth or
// more. Neighbouring lines of a photograph's own are never alike.
constexpr int kRepeatedShare = 6;

double RepeatOf(int showing, int repeated) {
    if (showing == 0 || kRepeatedShare * repeated < showing) return 1.0;
    return static_cast<double>(showing) / std::max(1, showing - repeated);
}

}  // namespace

double PixelRepeat(const Grey& g, bool rows) {
    const auto width = static_cast<std::size_t>(g.width);
    int showing = 0, repeated = 0;
    if (rows) {
        for (int y = 1; y < g.height; ++y) {
            const std::uint8_t* row = g.px.data() + static_cast<std::size_t>(y) * width;
            const auto [low, high] = std::minmax_element(row, row + width);
            if (*high - *low < kMinLineSpread) continue;
            ++showing;
            repeated += std::memcmp(row, row - width, width) == 0;
        }
        return RepeatOf(showing, repeated);
    }
    // Columns row by row, as the pixels lie.
    std::vector<std::uint8_t> same(width, 1), low(width, 255), high(width, 0);
    for (int y = 0; y < g.height; ++y) {
        const std::uint8_t* row = g.px.data() + static_cast<std::size_t>(y) * width;
        for (std::size_t x = 1; x < width; ++x) {
            same[x] &= row[x] == row[x - 1];
            low[x] = std::min(low[x], row[x]);
            high[x] = std::max(high[x], row[x]);
        }
    }
    for (std::size_t x = 1; x < width; ++x) {
        if (high[x] - low[x] < kMinLineSpread) continue;
        ++showing;
        repeated += same[x];
    }
    return RepeatOf(showing, repeated);
}

}  // namespace plat::ocr::tess
