// A picture enlarged by repeating its pixels: a photograph smaller than the
// frame it was fitted to. Its marks' edges lie on the photograph's own
// pixels, a few of the picture's apart, which measures must not take for a
// pattern of the print; and enlarged by a fraction, its strokes come out of
// uneven widths, which the recogniser reads as other letters.
#include "TessPicture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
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

// A run of like lines longer than this is ground, not one pixel enlarged.
constexpr int kMaxRepeat = 3;
// A photograph enlarged by a whole number of times repeats each of its
// lines alike, its strokes as even as they were; by a fraction, some lines
// once more than others, and a stroke's width varies with where it falls.
// Uneven: at least this share (one in so many) of the runs is not of the
// commonest length.
constexpr int kUnevenShare = 5;

double RepeatOf(int showing, int repeated) {
    if (showing == 0 || kRepeatedShare * repeated < showing) return 1.0;
    return static_cast<double>(showing) / std::max(1, showing - repeated);
}

// A line of pixels (a row or a column) as a picture's axis sees it.
struct Axis {
    int count;   // lines along the axis
    int length;  // pixels in each line
    int step;    // from one pixel of a line to the next
    int stride;  // from one line to the next
};

// Per line of the axis, whether it is the same as the line before it (the
// first is not). Rows are compared whole; columns (side by side, a row
// holding a pixel of each) a row at a time across the picture, as the
// pixels lie, not each column down the picture.
std::vector<std::uint8_t> SameAsBefore(const Grey& g, const Axis& axis) {
    std::vector<std::uint8_t> same(static_cast<std::size_t>(axis.count), 0);
    if (axis.step == 1) {
        for (int line = 1; line < axis.count; ++line) {
            const std::uint8_t* p = g.px.data() + static_cast<std::size_t>(line) * axis.stride;
            same[static_cast<std::size_t>(line)] = std::memcmp(p, p - axis.stride, static_cast<std::size_t>(axis.length)) == 0;
        }
        return same;
    }
    std::fill(same.begin() + (axis.count > 0), same.end(), 1);
    for (int i = 0; i < axis.length; ++i) {
        const std::uint8_t* p = g.px.data() + static_cast<std::size_t>(i) * axis.step;
        for (int line = 1; line < axis.count; ++line) same[static_cast<std::size_t>(line)] &= p[line] == p[line - 1];
    }
    return same;
}

// Where each line of an axis is taken from: between the middles of the runs
// of repeated lines about it, `weight` (in 256ths) of the way from `from`
// to `to`. Empty when the axis was not enlarged unevenly.
struct Blend {
    int from, to, weight;
};

std::vector<Blend> BlendsAlong(const Grey& g, const Axis& axis) {
    std::vector<int> runStart{0};
    const std::vector<std::uint8_t> same = SameAsBefore(g, axis);
    for (int line = 1; line < axis.count; ++line) {
        if (!same[static_cast<std::size_t>(line)]) runStart.push_back(line);
    }
    runStart.push_back(axis.count);
    const std::size_t runs = runStart.size() - 1;
    auto length = [&](std::size_t r) { return runStart[r + 1] - runStart[r]; };
    std::array<int, kMaxRepeat + 1> lengths{};
    for (std::size_t r = 0; r < runs; ++r) {
        if (length(r) <= kMaxRepeat) ++lengths[static_cast<std::size_t>(length(r))];
    }
    int all = 0;
    for (const int n : lengths) all += n;
    if (all == 0 || kUnevenShare * (all - *std::max_element(lengths.begin(), lengths.end())) < all) return {};
    // Each run's middle, twice over (to stay in whole numbers); a long run
    // stays as it is.
    std::vector<Blend> blends(static_cast<std::size_t>(axis.count));
    auto middle2 = [&](std::size_t r) { return runStart[r] + runStart[r + 1] - 1; };
    auto enlarged = [&](std::size_t r) { return length(r) <= kMaxRepeat; };
    for (std::size_t r = 0; r < runs; ++r) {
        for (int line = runStart[r]; line < runStart[r + 1]; ++line) {
            Blend& b = blends[static_cast<std::size_t>(line)];
            b = {runStart[r], runStart[r], 0};
            if (!enlarged(r)) continue;
            std::size_t other = r;
            if (2 * line < middle2(r) && r > 0 && enlarged(r - 1)) other = r - 1;
            if (2 * line > middle2(r) && r + 1 < runs && enlarged(r + 1)) other = r + 1;
            if (other == r) continue;
            b.to = runStart[other];
            b.weight = 256 * std::abs(2 * line - middle2(r)) / std::abs(middle2(other) - middle2(r));
        }
    }
    return blends;
}

void BlendAlong(Grey& g, const Axis& axis, const std::vector<Blend>& blends) {
    const Grey in = g;
    for (int line = 0; line < axis.count; ++line) {
        const Blend& b = blends[static_cast<std::size_t>(line)];
        std::uint8_t* out = g.px.data() + static_cast<std::size_t>(line) * axis.stride;
        const std::uint8_t* from = in.px.data() + static_cast<std::size_t>(b.from) * axis.stride;
        const std::uint8_t* to = in.px.data() + static_cast<std::size_t>(b.to) * axis.stride;
        for (int i = 0; i < axis.length; ++i) {
            const std::size_t k = static_cast<std::size_t>(i) * axis.step;
            out[k] = static_cast<std::uint8_t>(((256 - b.weight) * from[k] + b.weight * to[k] + 128) >> 8);
        }
    }
}

}  // namespace

double PixelRepeat(const Grey& g, bool rows) {
    const auto width = static_cast<std::size_t>(g.width);
    int showing = 0, repeated = 0;
    if (rows) {
        for (int y = 1; y < g.height; ++y) {
            const std::uint8_t* row = g.px.data() + static_cast<std::size_t>(y) * width;
            // Plain minimum and maximum, which run many pixels at a time.
            std::uint8_t low = 255, high = 0;
            for (std::size_t x = 0; x < width; ++x) {
                low = std::min(low, row[x]);
                high = std::max(high, row[x]);
            }
            if (high - low < kMinLineSpread) continue;
            ++showing;
            repeated += std::memcmp(row, row - width, width) == 0;
        }
        return RepeatOf(showing, repeated);
    }
    // Columns down every fourth row, as the pixels lie: a column told the
    // same as the one before it there is the same all down.
    constexpr int kEveryRow = 4;
    std::vector<std::uint8_t> same(width, 1), low(width, 255), high(width, 0);
    for (int y = 0; y < g.height; y += kEveryRow) {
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

std::optional<Grey> SmoothedUnevenRepeats(const Grey& picture) {
    std::optional<Grey> smooth;
    for (const bool rows : {false, true}) {
        const Grey& g = smooth ? *smooth : picture;
        if (PixelRepeat(g, rows) == 1.0) continue;
        const Axis axis = rows ? Axis{g.height, g.width, 1, g.width} : Axis{g.width, g.height, g.width, 1};
        const std::vector<Blend> blends = BlendsAlong(g, axis);
        if (blends.empty()) continue;
        if (!smooth) smooth = picture;
        BlendAlong(*smooth, axis, blends);
    }
    return smooth;
}

}  // namespace plat::ocr::tess
