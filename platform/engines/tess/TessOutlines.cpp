// Letters printed as outlines: a thin line of ink around each letter, its
// body the paper's colour. The recogniser reads the line's two edges as two
// strokes or as noise; filled, the letters read as solid print.
#include "TessPicture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace plat::ocr::tess {
namespace {

// The level splitting a strip's ink from its paper, by Otsu's rule.
int InkSplit(const Grey& g) {
    std::array<int, 256> histogram{};
    for (const std::uint8_t p : g.px) ++histogram[p];
    return OtsuSplit(histogram, static_cast<int>(g.px.size()));
}

constexpr double kMinOutlinedLetter = 0.5;  // of the line's letter height: a mark that may be a letter
constexpr double kMinBodyHeight = 0.6;      // of the mark's own height: an outline's body, not a counter
constexpr double kMaxBodyWidth = 0.45;      // of its height: a stroke, not a letter's inside
constexpr double kMaxOutlineStroke = 0.25;  // of a wider body's width: an outline round a bold stroke
constexpr int kMinOutlinedLetters = 3;
constexpr double kOutlinedShare = 0.75;     // of the letters

struct Region {
    bool ink = false;
    bool edge = false;  // touches the strip's border
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
    int depth = -1;   // steps from the ground: 0 ground, 1 ink on it, 2 a hole in that ink...
    int parent = -1;  // the region it lies in
    int Height() const { return bottom - top + 1; }
};

// A row's stretch of pixels all ink or all paper, and the region it is of.
struct Run {
    int left = 0, right = 0, y = 0;  // inclusive
    bool ink = false;
    int region = -1;
};

// The first pixel of a row from x on that is not `value` (0 or 1), w when
// none: eight pixels are looked at in one word.
int NextOther(const std::uint8_t* row, int x, int w, std::uint8_t value) {
    const std::uint64_t same = value ? 0x0101010101010101u : 0u;
    for (; x + 8 <= w; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, row + x, sizeof eight);
        if (eight == same) continue;
        const std::uint64_t differ = eight ^ same;
        const int first = std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
        return x + first / 8;
    }
    while (x < w && row[x] == value) ++x;
    return x;
}

// The picture's rows (1 ink, 0 paper) cut into runs, row after row, each
// row's from left to right; `rowStart` holds each row's first run and,
// last, their count.
std::vector<Run> RunsOf(const std::vector<std::uint8_t>& ink, int w, int h, std::vector<int>& rowStart) {
    std::vector<Run> runs;
    rowStart.assign(static_cast<std::size_t>(h) + 1, 0);
    for (int y = 0; y < h; ++y) {
        rowStart[static_cast<std::size_t>(y)] = static_cast<int>(runs.size());
        const std::uint8_t* row = ink.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w;) {
            const std::uint8_t value = row[x];
            const int end = NextOther(row, x + 1, w, value);
            runs.push_back({x, end - 1, y, value != 0, -1});
            x = end;
        }
    }
    rowStart[static_cast<std::size_t>(h)] = static_cast<int>(runs.size());
    return runs;
}

// Calls `touch(a, b)` for each run `a` of a row and `b` of the row below
// that share a column, or, with `corners`, meet at a corner.
template <typename Touch>
void EachTouchingBelow(const std::vector<Run>& runs, int above, int aboveEnd, int below, int belowEnd, bool corners, Touch touch) {
    const int reach = corners ? 1 : 0;
    int first = above;
    for (int b = below; b < belowEnd; ++b) {
        const Run& r = runs[static_cast<std::size_t>(b)];
        while (first < aboveEnd && runs[static_cast<std::size_t>(first)].right < r.left - reach) ++first;
        for (int a = first; a < aboveEnd && runs[static_cast<std::size_t>(a)].left <= r.right + reach; ++a) touch(a, b);
    }
}

// Regions of ink (corners touching) and of paper (sides touching) labelled,
// each pixel's region in `label`, each run's in the run; regions are
// numbered in the order their first pixels come row by row.
std::vector<Region> Regions(const std::vector<std::uint8_t>& ink, int w, int h, std::vector<int>& label, std::vector<Run>& runs,
                            std::vector<int>& rowStart) {
    runs = RunsOf(ink, w, h, rowStart);
    // Runs joined a row at a time, each set's root its first run: ink to ink
    // at corners too, paper to paper at sides only.
    std::vector<int> root(runs.size());
    for (std::size_t i = 0; i < root.size(); ++i) root[i] = static_cast<int>(i);
    auto find = [&](int i) {
        while (root[static_cast<std::size_t>(i)] != i) {
            int& up = root[static_cast<std::size_t>(i)];
            up = root[static_cast<std::size_t>(up)];  // halved on the way: the next find is shorter
            i = up;
        }
        return i;
    };
    auto unite = [&](int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b) root[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    };
    for (int y = 1; y < h; ++y) {
        const int above = rowStart[static_cast<std::size_t>(y) - 1], below = rowStart[static_cast<std::size_t>(y)];
        const int end = rowStart[static_cast<std::size_t>(y) + 1];
        EachTouchingBelow(runs, above, below, below, end, true, [&](int a, int b) {
            const Run& ra = runs[static_cast<std::size_t>(a)];
            const Run& rb = runs[static_cast<std::size_t>(b)];
            if (ra.ink != rb.ink) return;
            if (ra.ink || (ra.left <= rb.right && ra.right >= rb.left)) unite(a, b);
        });
    }
    std::vector<Region> regions;
    label.resize(ink.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Run& run = runs[i];
        const int first = find(static_cast<int>(i));
        if (runs[static_cast<std::size_t>(first)].region < 0) {
            runs[static_cast<std::size_t>(first)].region = static_cast<int>(regions.size());
            Region r;
            r.ink = run.ink;
            r.left = run.left;
            r.right = run.right;
            r.top = r.bottom = run.y;
            regions.push_back(r);
        }
        run.region = runs[static_cast<std::size_t>(first)].region;
        Region& r = regions[static_cast<std::size_t>(run.region)];
        r.left = std::min(r.left, run.left);
        r.right = std::max(r.right, run.right);
        r.bottom = run.y;
        r.edge = r.edge || run.left == 0 || run.right == w - 1 || run.y == 0 || run.y == h - 1;
        std::fill_n(label.begin() + static_cast<std::ptrdiff_t>(run.y) * w + run.left, run.right - run.left + 1, run.region);
    }
    return regions;
}

// Each region's depth from the ground (the paper touching the border) and
// the region it lies in: with ink joined at corners and paper only at sides,
// regions nest as a tree.
void Nest(std::vector<Region>& regions, const std::vector<Run>& runs, const std::vector<int>& rowStart, int h) {
    std::vector<std::vector<int>> next(regions.size());
    // Along a border the same pair meets run after run: kept once in a row.
    auto join = [&](int a, int b) {
        if (a == b) return;
        auto& fromA = next[static_cast<std::size_t>(a)];
        auto& fromB = next[static_cast<std::size_t>(b)];
        if (fromA.empty() || fromA.back() != b) fromA.push_back(b);
        if (fromB.empty() || fromB.back() != a) fromB.push_back(a);
    };
    // Regions meet where their pixels touch at a side: side by side in a
    // row, or one above the other.
    for (int y = 0; y < h; ++y) {
        const int start = rowStart[static_cast<std::size_t>(y)], end = rowStart[static_cast<std::size_t>(y) + 1];
        for (int i = start; i + 1 < end; ++i) join(runs[static_cast<std::size_t>(i)].region, runs[static_cast<std::size_t>(i) + 1].region);
        if (y + 1 < h) {
            EachTouchingBelow(runs, start, end, end, rowStart[static_cast<std::size_t>(y) + 2], false,
                              [&](int a, int b) { join(runs[static_cast<std::size_t>(a)].region, runs[static_cast<std::size_t>(b)].region); });
        }
    }
    std::vector<int> queue;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (!regions[i].ink && regions[i].edge) {
            regions[i].depth = 0;
            queue.push_back(static_cast<int>(i));
        }
    }
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const Region& r = regions[static_cast<std::size_t>(queue[q])];
        for (const int n : next[static_cast<std::size_t>(queue[q])]) {
            Region& m = regions[static_cast<std::size_t>(n)];
            if (m.depth >= 0) continue;
            m.depth = r.depth + 1;
            m.parent = queue[q];
            queue.push_back(n);
        }
    }
}

// A picture's ink parted into nested regions: which region each pixel
// belongs to, and which are outlines (ink closed around paper).
struct Nesting {
    std::vector<Region> regions;
    std::vector<int> label;
    std::vector<char> outline;

    Nesting(const std::vector<std::uint8_t>& ink, int w, int h) {
        std::vector<Run> runs;
        std::vector<int> rowStart;
        regions = Regions(ink, w, h, label, runs, rowStart);
        Nest(regions, runs, rowStart, h);
        outline.assign(regions.size(), 0);
        for (const Region& r : regions) {
            if (!r.ink && r.parent >= 0) outline[static_cast<std::size_t>(r.parent)] = 1;
        }
    }
    const Region& At(std::size_t i) const { return regions[static_cast<std::size_t>(label[i])]; }
    // A letter's body: paper within an outline, not within its inner outline.
    bool Body(std::size_t i) const { return !At(i).ink && At(i).depth % 4 == 2; }
    bool Outline(std::size_t i) const { return At(i).ink && outline[static_cast<std::size_t>(label[i])]; }
};

// Each paper pixel's distance from the nearest ink (3 a step along, 4 a
// step across a corner).
std::vector<int> PaperDepths(const std::vector<std::uint8_t>& ink, int w, int h) {
    constexpr int kFar = 1 << 20;
    std::vector<int> d(ink.size());
    for (std::size_t i = 0; i < ink.size(); ++i) d[i] = ink[i] ? 0 : kFar;
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? kFar : d[static_cast<std::size_t>(y) * w + x]; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int& v = d[static_cast<std::size_t>(y) * w + x];
            v = std::min({v, at(x - 1, y) + 3, at(x, y - 1) + 3, at(x - 1, y - 1) + 4, at(x + 1, y - 1) + 4});
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            int& v = d[static_cast<std::size_t>(y) * w + x];
            v = std::min({v, at(x + 1, y) + 3, at(x, y + 1) + 3, at(x + 1, y + 1) + 4, at(x - 1, y + 1) + 4});
        }
    }
    return d;
}

// Each ink region's mean stroke width: twice its area over the sides it
// shows the paper (a ring of width t and length L has area t L and 2 L sides).
std::vector<double> MeanStrokes(const Nesting& n, const std::vector<std::uint8_t>& ink, int w, int h) {
    std::vector<long> area(n.regions.size(), 0), sides(n.regions.size(), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if (!ink[i]) continue;
            const std::size_t k = static_cast<std::size_t>(n.label[i]);
            ++area[k];
            sides[k] += (x > 0 && !ink[i - 1]) + (x + 1 < w && !ink[i + 1]) + (y > 0 && !ink[i - w]) + (y + 1 < h && !ink[i + w]);
        }
    }
    std::vector<double> stroke(n.regions.size(), 0.0);
    for (std::size_t k = 0; k < stroke.size(); ++k) {
        if (sides[k] > 0) stroke[k] = 2.0 * static_cast<double>(area[k]) / static_cast<double>(sides[k]);
    }
    return stroke;
}

// Whether some letter's body holds an outline closed round paper in turn:
// the outlined counter of an outlined O, A or R.
bool OutlinedCounter(const Nesting& n) {
    return std::any_of(n.regions.begin(), n.regions.end(), [&](const Region& r) {
        return !r.ink && r.depth == 4 && n.regions[static_cast<std::size_t>(r.parent)].ink;
    });
}

// Most of a strip's marks as tall as letters (in the strip's pixels) closed
// round a body: paper nearly as tall as the mark and as thin as a stroke.
// Plain print has tall holes only in a few letters (O, D, 0), and those are
// as wide as a letter's inside, not as thin as a stroke; or, in bold
// outlined letters, as wide as a bold stroke ringed by a far thinner line.
bool MostlyOutlines(const Nesting& n, const std::vector<std::uint8_t>& ink, double letterHeight, int w, int h) {
    auto letter = [&](const Region& r) {
        return r.ink && r.depth == 1 && !r.edge && r.Height() >= kMinOutlinedLetter * letterHeight;
    };
    auto tallBody = [&](const Region& r) {
        return !r.ink && r.depth == 2 && r.Height() >= kMinBodyHeight * n.regions[static_cast<std::size_t>(r.parent)].Height();
    };
    // Plain print fails on heights alone: the paper's depths, the costly
    // part, are measured only where enough letters hold a tall body. A
    // letter holds one; outlines run together hold a body for each letter.
    std::vector<int> bodies(n.regions.size(), 0);
    for (const Region& r : n.regions) {
        if (tallBody(r)) ++bodies[static_cast<std::size_t>(r.parent)];
    }
    int letters = 0, withTallBody = 0;
    for (std::size_t k = 0; k < n.regions.size(); ++k) {
        if (!letter(n.regions[k])) continue;
        letters += std::max(1, bodies[k]);
        withTallBody += bodies[k];
    }
    if (letters < kMinOutlinedLetters || withTallBody < kOutlinedShare * letters) return false;
    const std::vector<int> depth = PaperDepths(ink, w, h);
    std::vector<int> deepest(n.regions.size(), 0);
    for (std::size_t i = 0; i < depth.size(); ++i) {
        int& d = deepest[static_cast<std::size_t>(n.label[i])];
        d = std::max(d, depth[i]);
    }
    const std::vector<double> stroke = MeanStrokes(n, ink, w, h);
    const bool counterOutlined = OutlinedCounter(n);
    std::vector<int> bodied(n.regions.size(), 0);
    for (std::size_t k = 0; k < n.regions.size(); ++k) {
        const Region& r = n.regions[k];
        if (!tallBody(r)) continue;
        // The deepest point's distance, in steps, is half the body's width.
        const double width = 2.0 * deepest[k] / 3.0;
        const double line = stroke[static_cast<std::size_t>(r.parent)];
        // A bold letter's body is wider than a stroke, yet its outline is
        // far thinner than the body, and the letters' counters are outlined
        // in turn: a plain 0's inside holds nothing.
        if (width <= kMaxBodyWidth * r.Height() || (counterOutlined && line <= kMaxOutlineStroke * width)) {
            ++bodied[static_cast<std::size_t>(r.parent)];
        }
    }
    int outlined = 0;
    for (std::size_t k = 0; k < n.regions.size(); ++k) outlined += letter(n.regions[k]) ? bodied[k] : 0;
    return outlined >= kOutlinedShare * letters;
}

// The ink grown by a pixel each way.
std::vector<std::uint8_t> Grown(const std::vector<std::uint8_t>& ink, int w, int h) {
    std::vector<std::uint8_t> out(ink.size(), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!ink[static_cast<std::size_t>(y) * w + x]) continue;
            for (int v = std::max(0, y - 1); v <= std::min(h - 1, y + 1); ++v) {
                std::fill_n(&out[static_cast<std::size_t>(v) * w + std::max(0, x - 1)], std::min(w - 1, x + 1) - std::max(0, x - 1) + 1,
                            std::uint8_t{1});
            }
        }
    }
    return out;
}

// The level the darkest 1/`parts` of the pixels at or below `split` reach.
int DarkPartLevel(const Grey& g, int split, int parts) {
    std::array<int, 256> levels{};
    int count = 0;
    for (const std::uint8_t p : g.px) {
        if (p <= split) {
            ++levels[p];
            ++count;
        }
    }
    int seen = 0, level = 0;
    while (level < split && (seen += levels[static_cast<std::size_t>(level)]) * parts < count) ++level;
    return level;
}

}  // namespace

bool FillOutlinedLetters(Grey& strip, double letterHeight) {
    const int w = strip.width, h = strip.height;
    if (w < 3 || h < 3) return false;
    const int split = InkSplit(strip);
    if (split < 0) return false;
    std::vector<std::uint8_t> drawn(strip.px.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) drawn[i] = strip.px[i] <= split;
    const Nesting plain(drawn, w, h);
    if (!MostlyOutlines(plain, drawn, letterHeight, w, h)) return false;
    // A thin outline blurred or pressed unevenly has gaps of a pixel or two
    // through which its body reaches the ground: the ink grown by a pixel
    // closes them. The plain ink's bodies count too: growing swallows a
    // body as thin as an accent.
    const std::vector<std::uint8_t> ink = Grown(drawn, w, h);
    const Nesting grown(ink, w, h);
    std::array<int, 256> all{};
    for (const std::uint8_t p : strip.px) ++all[p];
    const auto paper = static_cast<std::uint8_t>(LightestPartLevel(all, static_cast<int>(strip.px.size()), 4));
    const auto solid = static_cast<std::uint8_t>(DarkPartLevel(strip, split, 20));
    std::vector<std::uint8_t> out = strip.px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            bool body = plain.Body(i) || grown.Body(i);
            // What the grown ink took from a body's edge is given back.
            for (int v = std::max(0, y - 1); !body && ink[i] && !drawn[i] && v <= std::min(h - 1, y + 1); ++v) {
                for (int u = std::max(0, x - 1); !body && u <= std::min(w - 1, x + 1); ++u) {
                    body = grown.Body(static_cast<std::size_t>(v) * w + u);
                }
            }
            if (body) out[i] = solid;
            else if (plain.Outline(i) || grown.Outline(i)) out[i] = paper;
        }
    }
    strip.px = std::move(out);
    return true;
}

}  // namespace plat::ocr::tess
