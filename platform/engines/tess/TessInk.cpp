// Print parted from the fainter strokes it touches: a watermark's outline
// or a pattern behind the print, joined with its letters into marks taller
// and wider than any letter.
#include "TessPicture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace plat::ocr::tess {

namespace {

// The two levels of a mark's pixels stand this far apart at the least, as
// a share of the way from the darker level's mean to the paper: print and
// a fainter stroke, not one print's levels.
constexpr double kMinLevelGap = 0.35;
// The darker level holds at least this share of the mark's pixels.
constexpr int kMinInkShare = 10;  // percent
// Marks of letters joined by strokes are this high; larger ones are
// pictures, frames and the ground around a card.
constexpr int kMinJoinedHeight = 8;
constexpr int kMaxJoinedHeight = 90;
// A soft edge reaches this many pixels from print's darker core.
constexpr int kEdgeReach = 2;
constexpr std::uint8_t kBeyondEdge = kEdgeReach + 1;

struct Levels {
    int split = -1;  // pixels at or below it are the darker level; -1: one level
    int paper = 255;
};

// The paper of a box: the level its lightest quarter reaches.
int PaperOf(const Grey& g, const Box& box, std::array<int, 256>& all) {
    all.fill(0);
    int total = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        const std::uint8_t* row = &g.px[static_cast<std::size_t>(y) * g.width];
        for (int x = box.left; x < box.right; ++x) ++all[row[x]];
        total += box.right - box.left;
    }
    return LightestPartLevel(all, total, 4);
}

// The levels of a mark's pixels (`ink`, `count` of them) split in two by
// Otsu's rule, with the box's paper.
Levels TwoLevels(const std::array<int, 256>& ink, int count, int paper) {
    Levels out;
    out.paper = paper;
    if (count < 2) return out;
    const int split = OtsuSplit(ink, count);
    if (split < 0) return out;
    double sum = 0;
    for (int level = 0; level < 256; ++level) sum += static_cast<double>(level) * ink[static_cast<std::size_t>(level)];
    double n0 = 0, s0 = 0;
    for (int level = 0; level <= split; ++level) {
        n0 += ink[static_cast<std::size_t>(level)];
        s0 += static_cast<double>(level) * ink[static_cast<std::size_t>(level)];
    }
    const double m0 = s0 / n0, m1 = (sum - s0) / (count - n0);
    if (n0 * 100 < kMinInkShare * count || m1 - m0 < kMinLevelGap * (out.paper - m0)) return out;
    out.split = split;
    return out;
}

// Each marked pixel's distance in a mark's box from the nearest marked
// pixel at or below `split`, the larger of the two axes', kBeyondEdge when
// it is beyond a soft edge's reach; unmarked pixels get kBeyondEdge + 1.
// `marked` and `levels` cover the box row by row.
void DistancesFromInk(const std::vector<std::uint8_t>& levels, const std::vector<std::uint8_t>& marked, int w, int h,
                      int split, std::vector<std::uint8_t>& along, std::vector<std::uint8_t>& out) {
    auto ink = [&](std::size_t i) { return marked[i] && levels[i] <= split; };
    along.assign(static_cast<std::size_t>(w) * h, kBeyondEdge);
    for (int y = 0; y < h; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * w;
        int last = -kBeyondEdge;
        for (int x = 0; x < w; ++x) {
            if (ink(row + x)) last = x;
            along[row + x] = static_cast<std::uint8_t>(std::min<int>(kBeyondEdge, x - last));
        }
        last = w - 1 + kBeyondEdge;
        for (int x = w - 1; x >= 0; --x) {
            if (ink(row + x)) last = x;
            along[row + x] = static_cast<std::uint8_t>(std::min<int>(along[row + x], last - x));
        }
    }
    out.assign(along.size(), kBeyondEdge + 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!marked[static_cast<std::size_t>(y) * w + x]) continue;
            int best = kBeyondEdge;
            for (int dy = -std::min(y, kEdgeReach); dy <= std::min(h - 1 - y, kEdgeReach); ++dy) {
                best = std::min(best, std::max(std::abs(dy), static_cast<int>(along[static_cast<std::size_t>(y + dy) * w + x])));
            }
            out[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(best);
        }
    }
}

// The marked pixels of a picture in a box, row by row, as its whole
// picture's marks would give them: found in a cut of the picture around
// the box wide enough for every pixel's window.
void MarkedIn(const Grey& g, const Box& box, std::vector<std::uint8_t>& levels, std::vector<std::uint8_t>& marked) {
    const int r = kMarkWindow / 2 + 1;
    const Box area = Within(Box{box.left - r, box.top - r, box.right + r, box.bottom + r}, g);
    const Grey cut = Copy(GreyView{g.px.data(), g.width, g.height, g.width}, area);
    const std::vector<std::uint8_t> all = DarkMarks(cut, kMarkWindow);
    const int w = box.Width(), h = box.Height();
    levels.resize(static_cast<std::size_t>(w) * h);
    marked.resize(levels.size());
    for (int y = 0; y < h; ++y) {
        const std::size_t from = static_cast<std::size_t>(y + box.top - area.top) * cut.width + (box.left - area.left);
        std::copy_n(&cut.px[from], w, &levels[static_cast<std::size_t>(y) * w]);
        std::copy_n(&all[from], w, &marked[static_cast<std::size_t>(y) * w]);
    }
}

}  // namespace

int OtsuSplit(const std::array<int, 256>& histogram, int count) {
    double sum = 0;
    for (int level = 0; level < 256; ++level) sum += static_cast<double>(level) * histogram[static_cast<std::size_t>(level)];
    double below = 0, belowSum = 0, best = -1;
    int split = -1;
    for (int level = 0; level < 255; ++level) {
        below += histogram[static_cast<std::size_t>(level)];
        belowSum += static_cast<double>(level) * histogram[static_cast<std::size_t>(level)];
        const double above = count - below;
        if (below == 0 || above == 0) continue;
        const double m0 = belowSum / below, m1 = (sum - belowSum) / above;
        const double between = below * above * (m1 - m0) * (m1 - m0);
        if (between > best) {
            best = between;
            split = level;
        }
    }
    return split;
}

Grey InkApart(const Grey& g, const std::vector<Component>& dark, const std::vector<Box>& read, PartedStrokes& parted) {
    parted = {};
    std::vector<std::uint8_t> levels, marked, along, near;
    Grey out;
    for (const Component& k : dark) {
        const int w = k.right - k.left + 1, h = k.bottom - k.top + 1;
        if (h < kMinJoinedHeight || h > kMaxJoinedHeight) continue;
        // A mark within a line read already needs no parting.
        const Box box{k.left, k.top, k.right + 1, k.bottom + 1};
        if (std::any_of(read.begin(), read.end(), [&](const Box& r) {
                return r.left <= box.left && r.top <= box.top && r.right >= box.right && r.bottom >= box.bottom;
            })) {
            continue;
        }
        std::array<int, 256> all{}, ink{};
        const int paper = PaperOf(g, box, all);
        MarkedIn(g, box, levels, marked);
        int marks = 0;
        for (std::size_t i = 0; i < marked.size(); ++i) {
            if (!marked[i]) continue;
            ++ink[levels[i]];
            ++marks;
        }
        const Levels two = TwoLevels(ink, marks, paper);
        if (two.split < 0) continue;
        // Fainter pixels within a soft edge's reach of the darker level's
        // are the edge of print; beyond it, as many as the mark is high at
        // the least, they are strokes of their own.
        DistancesFromInk(levels, marked, w, h, two.split, along, near);
        if (std::count(near.begin(), near.end(), kBeyondEdge) < h) continue;
        if (out.px.empty()) out = g;
        for (int y = 0; y < h; ++y) {
            const std::size_t row = static_cast<std::size_t>(y + k.top) * g.width + k.left;
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                if (!marked[i]) continue;
                if (near[i] <= kEdgeReach) {
                    if (levels[i] <= two.split) parted.ink.push_back(row + x);
                    continue;
                }
                out.px[row + x] = std::max(out.px[row + x], static_cast<std::uint8_t>(two.paper));
                parted.strokes.push_back(row + x);
            }
        }
        parted.boxes.push_back(box);
    }
    return out;
}

double StrokeFaintness(const Grey& g, const PartedStrokes& parted) {
    if (parted.ink.empty() || parted.strokes.empty()) return 0;
    double ink = 0, strokes = 0;
    for (const std::size_t i : parted.ink) ink += g.px[i];
    for (const std::size_t i : parted.strokes) strokes += g.px[i];
    ink /= static_cast<double>(parted.ink.size());
    strokes /= static_cast<double>(parted.strokes.size());
    std::array<int, 256> all{};
    long weighted = 0, total = 0;
    for (const Box& box : parted.boxes) {
        const long area = static_cast<long>(box.Width()) * box.Height();
        weighted += area * PaperOf(g, box, all);
        total += area;
    }
    const double paper = static_cast<double>(weighted) / static_cast<double>(total);
    return paper > ink ? std::clamp((strokes - ink) / (paper - ink), 0.0, 1.0) : 0;
}

std::vector<int> InkDepths(const Grey& g, const std::vector<Component>& marks) {
    std::vector<int> depths;
    depths.reserve(marks.size());
    std::vector<int> histogram(256);
    for (const Component& k : marks) {
        std::fill(histogram.begin(), histogram.end(), 0);
        // A rim of ground around the box: a thin letter's box is all ink.
        const int rim = 1 + (k.bottom - k.top + 1) / 6;
        const int x0 = std::max(0, k.left - rim), x1 = std::min(g.width - 1, k.right + rim);
        const int y0 = std::max(0, k.top - rim), y1 = std::min(g.height - 1, k.bottom + rim);
        int total = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) ++histogram[g.At(x, y)];
        }
        total = std::max(0, x1 - x0 + 1) * std::max(0, y1 - y0 + 1);
        // The darkest and lightest twentieth: ink and ground.
        int low = 0, high = 255, seen = 0;
        for (; low < 255 && (seen += histogram[low]) * 20 < total; ++low) {}
        seen = 0;
        for (; high > 0 && (seen += histogram[high]) * 20 < total; --high) {}
        depths.push_back(std::max(1, high - low));
    }
    return depths;
}

}  // namespace plat::ocr::tess
