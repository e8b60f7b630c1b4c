// Letters chained into text lines, each line's strip, the slant of its
// strokes, and the mask that keeps only the line's own ink.
#include "TessPicture.h"

#include "plat/also_avx2.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>

namespace plat::ocr::tess {

namespace {

struct Letter {
    double t, n;  // along and across the text direction
    int height;
    int depth;  // how far its ink stands from its ground; 0: not known
    Component c;
};

struct LineCandidate {
    std::vector<Component> letters;
    std::vector<int> depths;
    double lastT = 0, lastN = 0, lastHalfWidth = 0, height = 0, depth = 0;
    int lastHeight = 0;  // the last mark's
    bool ledByFirst = true;  // no later mark has steered it as a full letter
    // The ink of the marks taken after the first, each about as high as
    // the one before it (no stops after letters): while the first leads,
    // they are the line's letters and its first may be no letter at all.
    double laterDepth = 0;
    int later = 0;
};

// One print's letters stand about as far from their ground: a mark whose
// ink is this many times fainter or stronger than a line's letters is a
// pattern or picture behind or beside the print, not a letter of it.
constexpr double kInkDepthRatio = 2.2;
// A mark this many times as high as a line's median mark is a picture or
// a logo beside the line, not a letter of it.
constexpr double kTallerThanLine = 2.5;
// The widest gap between letters of one line, in letter heights.
constexpr double kMaxLetterGap = 1.8;
// Marks whose median heights differ this many times are two prints.
constexpr double kOtherPrint = 1.25;
// Letters of one print differ this many times at the most (small letters
// beside capitals).
constexpr double kLikeLetter = 1.5;
// Marks at least this share of a line's height, as high as the mark before
// them, are its letters, not stops or commas.
constexpr double kLikeRunShare = 0.4;

std::vector<std::vector<Component>> Chain(const std::vector<Component>& comps, const std::vector<int>* depths,
                                          double radians, std::vector<std::vector<int>>* chainDepths) {
    const double c = std::cos(radians), s = std::sin(radians);
    std::vector<Letter> letters;
    for (std::size_t i = 0; i < comps.size(); ++i) {
        const Component& k = comps[i];
        const double x = (k.left + k.right + 1) / 2.0, y = (k.top + k.bottom + 1) / 2.0;
        letters.push_back({x * c + y * s, -x * s + y * c, k.bottom - k.top + 1, depths ? (*depths)[i] : 0, k});
    }
    std::sort(letters.begin(), letters.end(), [](const Letter& a, const Letter& b) { return a.t < b.t; });
    std::vector<LineCandidate> lines;
    for (const Letter& l : letters) {
        const double halfWidth = (l.c.right - l.c.left + 1) / 2.0;
        LineCandidate* best = nullptr;
        double bestDistance = 0;
        for (LineCandidate& line : lines) {
            const double h = std::max<double>(l.height, line.height);
            const double distance = std::fabs(l.n - line.lastN);
            const double gap = (l.t - halfWidth) - (line.lastT + line.lastHalfWidth);
            // Letters as high as the line's last go on with it, however
            // much taller its first were (a line of print after a logo).
            const bool likeLast = l.height <= kLikeLetter * line.lastHeight && line.lastHeight <= kLikeLetter * l.height;
            if (distance > 0.6 * h || gap > kMaxLetterGap * line.height ||
                ((l.height > 2.5 * line.height || line.height > 3.5 * l.height) && !likeLast)) {
                continue;
            }
            // Only full letters are held to the line's ink: stops and commas
            // are fainter. A line still led by a taller first mark (a
            // picture's edge) holds them to the letters it took after it.
            const double depth = line.ledByFirst && line.later >= 2 ? line.laterDepth : line.depth;
            if (l.depth > 0 && depth > 0 && l.height >= 0.6 * line.height &&
                (l.depth > kInkDepthRatio * depth || depth > kInkDepthRatio * l.depth)) {
                continue;
            }
            if (!best || distance < bestDistance) {
                best = &line;
                bestDistance = distance;
            }
        }
        if (!best) {
            lines.emplace_back();
            best = &lines.back();
            best->height = l.height;
            best->depth = l.depth;
            best->lastN = l.n;
            best->lastT = l.t;  // below zero where lines rise to the right
        } else if (l.height >= 0.6 * best->height ||
                   (best->ledByFirst && l.depth > kInkDepthRatio * best->depth &&
                    l.height >= kLikeRunShare * best->height && l.height <= kLikeLetter * best->lastHeight &&
                    best->lastHeight <= kLikeLetter * l.height)) {
            // Only full letters steer the line: commas and stops sit low.
            // A line begun at a fainter mark taller than the letters after
            // it (a picture's edge beside them) is steered by those letters,
            // as high as one another, while its ink is still the mark's: the
            // line is theirs, and a taller letter of theirs (an @) stays in it.
            if (l.height >= 0.6 * best->height) best->ledByFirst = false;
            best->height = 0.8 * best->height + 0.2 * l.height;
            best->depth = 0.8 * best->depth + 0.2 * l.depth;
            best->lastN = 0.5 * best->lastN + 0.5 * l.n;
        }
        if (!best->letters.empty() && l.depth > 0 && l.height >= 0.6 * best->lastHeight) {
            best->laterDepth = (best->laterDepth * best->later + l.depth) / (best->later + 1);
            ++best->later;
        }
        best->lastHeight = l.height;
        best->letters.push_back(l.c);
        best->depths.push_back(l.depth);
        best->lastT = std::max(best->lastT, l.t);
        best->lastHalfWidth = halfWidth;
    }
    std::vector<std::vector<Component>> out;
    for (LineCandidate& line : lines) {
        if (line.letters.size() < 2) continue;
        out.push_back(std::move(line.letters));
        if (chainDepths) chainDepths->push_back(std::move(line.depths));
    }
    return out;
}

}  // namespace

std::vector<std::vector<Component>> ChainLines(const std::vector<Component>& comps, double radians) {
    return Chain(comps, nullptr, radians, nullptr);
}

namespace {

// A mark's centre along a line at `radians` and across it.
struct LineAxes {
    explicit LineAxes(double radians) : c(std::cos(radians)), s(std::sin(radians)) {}
    double Along(const Component& k) const { return ((k.left + k.right + 1) / 2.0) * c + ((k.top + k.bottom + 1) / 2.0) * s; }
    double Across(const Component& k) const { return -((k.left + k.right + 1) / 2.0) * s + ((k.top + k.bottom + 1) / 2.0) * c; }
    double c, s;
};

int MedianHeightOf(std::vector<Component>::const_iterator from, std::vector<Component>::const_iterator to) {
    std::vector<int> heights;
    for (auto k = from; k != to; ++k) heights.push_back(k->bottom - k->top + 1);
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// A chain cut where a gap parts marks of clearly different heights that
// the smaller letters alone would not have leapt: taller marks (a picture
// beside a line, a larger line) steer a chain across gaps as wide as they
// are high.
void CutAtGaps(std::vector<Component> chain, double radians, std::vector<std::vector<Component>>& out) {
    const LineAxes axes(radians);
    auto along = [&](const Component& m) { return axes.Along(m); };
    double end = -1e18;
    for (std::size_t k = 1; k < chain.size(); ++k) {
        const Component& before = chain[k - 1];
        end = std::max(end, along(before) + (before.right - before.left + 1) / 2.0);
        const double gap = along(chain[k]) - (chain[k].right - chain[k].left + 1) / 2.0 - end;
        if (gap <= 0) continue;
        const int left = MedianHeightOf(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(k));
        const int right = MedianHeightOf(chain.begin() + static_cast<std::ptrdiff_t>(k), chain.end());
        const int smaller = std::min(left, right), larger = std::max(left, right);
        if (larger >= kOtherPrint * smaller && gap > kMaxLetterGap * smaller) {
            if (k >= 2) out.emplace_back(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(k));
            CutAtGaps(std::vector<Component>(chain.begin() + static_cast<std::ptrdiff_t>(k), chain.end()), radians, out);
            return;
        }
    }
    if (chain.size() >= 2) out.push_back(std::move(chain));
}

// A taller mark before a line's first words (a picture's part) can lead
// them off in a chain of its own, steered off the line, and the line's
// next letter begins another chain: chains of a few marks each, as high as
// one another and their ink as deep, the second beginning within a letter's
// gap of the first one's end and in its band, are one line.
void JoinSideBySide(const Grey& g, std::vector<std::vector<Component>>& chains, double radians) {
    constexpr std::size_t kFewMarks = 3;
    constexpr double kSameBand = 0.3;  // of the lower letter height, across
    const LineAxes axes(radians);
    struct Span {
        double start, end;  // along the lines
        int height;
        LineFit fit;
    };
    auto spanOf = [&](const std::vector<Component>& chain) {
        Span span{1e18, -1e18, MedianHeightOf(chain.begin(), chain.end()), FitLine(chain, radians)};
        for (const Component& k : chain) {
            const double half = (k.right - k.left + 1) / 2.0;
            span.start = std::min(span.start, axes.Along(k) - half);
            span.end = std::max(span.end, axes.Along(k) + half);
        }
        return span;
    };
    std::vector<Span> spans;
    for (const auto& chain : chains) spans.push_back(spanOf(chain));
    auto depthOf = [&](const std::vector<Component>& chain) {
        std::vector<int> depths = InkDepths(g, chain);
        std::nth_element(depths.begin(), depths.begin() + static_cast<std::ptrdiff_t>(depths.size() / 2), depths.end());
        return depths[depths.size() / 2];
    };
    auto joins = [&](std::size_t first, std::size_t second) {
        const Span &a = spans[first], &b = spans[second];
        const int low = std::min(a.height, b.height);
        const double gap = b.start - a.end;
        if (std::max(a.height, b.height) >= kOtherPrint * low || gap < -0.5 * low || gap > kMaxLetterGap * low) return false;
        if (std::fabs(a.fit.AcrossAt(b.start) - b.fit.AcrossAt(b.start)) > kSameBand * low) return false;
        const int inkA = depthOf(chains[first]), inkB = depthOf(chains[second]);
        return std::max(inkA, inkB) <= kInkDepthRatio * std::min(inkA, inkB);
    };
    for (std::size_t a = 0; a < chains.size(); ++a) {
        for (bool grew = true; grew && chains[a].size() >= kFewMarks;) {  // the longer line may reach the next chain
            grew = false;
            for (std::size_t b = 0; b < chains.size() && !grew; ++b) {
                if (b == a || chains[b].size() < kFewMarks || !joins(a, b)) continue;
                chains[a].insert(chains[a].end(), chains[b].begin(), chains[b].end());
                std::stable_sort(chains[a].begin(), chains[a].end(),
                                 [&](const Component& x, const Component& y) { return axes.Along(x) < axes.Along(y); });
                chains[b].clear();
                spans[a] = spanOf(chains[a]);
                grew = true;
            }
        }
    }
    std::erase_if(chains, [](const std::vector<Component>& chain) { return chain.empty(); });
}

// A line's letter at its start or end joined to a picture's stroke beside
// it can be chained with that stroke instead, in a chain of few marks that
// reads as nothing: such a mark goes with the longer line when it stands in
// that line's band, as high as its letters, within a letter's gap of its
// first or last letter.
void TakeBackEndLetters(std::vector<std::vector<Component>>& chains, double radians) {
    constexpr std::size_t kFewMarks = 3;
    constexpr double kSameBand = 0.3;  // of the line's letter height, across
    const LineAxes axes(radians);
    auto along = [&](const Component& k) { return axes.Along(k); };
    auto across = [&](const Component& k) { return axes.Across(k); };
    auto half = [](const Component& k) { return (k.right - k.left + 1) / 2.0; };
    auto height = [](const Component& k) { return k.bottom - k.top + 1; };
    for (std::vector<Component>& line : chains) {
        if (line.size() <= kFewMarks) continue;
        const int median = MedianHeightOf(line.begin(), line.end());
        const auto [first, last] = std::minmax_element(line.begin(), line.end(), [&](const Component& a, const Component& b) {
            return along(a) < along(b);
        });
        const Component start = *first, end = *last;
        for (std::vector<Component>& few : chains) {
            if (&few == &line || few.size() > kFewMarks) continue;
            for (auto k = few.begin(); k != few.end();) {
                const bool like = height(*k) <= kLikeLetter * median && median <= kLikeLetter * height(*k);
                const double before = (along(start) - half(start)) - (along(*k) + half(*k));
                const double after = (along(*k) - half(*k)) - (along(end) + half(end));
                const bool atStart = before >= -1 && before <= kMaxLetterGap * median &&
                                     std::fabs(across(*k) - across(start)) <= kSameBand * median;
                const bool atEnd = after >= -1 && after <= kMaxLetterGap * median &&
                                   std::fabs(across(*k) - across(end)) <= kSameBand * median;
                if (like && (atStart || atEnd)) {
                    line.insert(atStart ? line.begin() : line.end(), *k);
                    k = few.erase(k);
                } else {
                    ++k;
                }
            }
        }
    }
    std::erase_if(chains, [](const std::vector<Component>& chain) { return chain.size() < 2; });
}

// A logo's squares or a bullet at a line's start or end, as high as its
// letters, are no part of its text: the recogniser reads them as letters
// ("BE", "a") that push the line's own words aside. A chain left with
// fewer than two marks is none.
void TrimPatchEnds(const Grey& g, std::vector<std::vector<Component>>& chains, double radians) {
    constexpr double kPatchAsLetter = 0.7;  // of the line's median mark height
    const LineAxes axes(radians);
    auto along = [&](const Component& k) { return axes.Along(k); };
    for (std::vector<Component>& line : chains) {
        const double high = kPatchAsLetter * MedianHeightOf(line.begin(), line.end());
        auto patch = [&](const Component& k) { return k.bottom - k.top + 1 >= high && InkPatch(g, k); };
        std::vector<std::size_t> order(line.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return along(line[a]) < along(line[b]); });
        std::size_t first = 0, last = order.size();
        while (first < last && patch(line[order[first]])) ++first;
        while (last > first && patch(line[order[last - 1]])) --last;
        if (first == 0 && last == order.size()) continue;
        std::vector<bool> kept(line.size(), false);
        for (std::size_t k = first; k < last; ++k) kept[order[k]] = true;
        std::vector<Component> rest;
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (kept[k]) rest.push_back(line[k]);
        }
        line = std::move(rest);
    }
    std::erase_if(chains, [](const std::vector<Component>& chain) { return chain.size() < 2; });
}

// How far past a line's marks across the line its mask keeps small marks, in
// letter heights (MaskToLine), and the least height of another line's
// letters there, in the line's letter heights: dots and accents are smaller.
constexpr double kMaskSlack = 0.1;
constexpr double kOtherLetter = 4.0;

// A frame, a rule or a banner's rim chained with a line's letters (round
// or under them, joined to a letter at its end) reaches along the line past
// the middles of most of its letters, as no letter of the line does. Kept
// whole where other print lies within it, beside the letters (a line of
// small print under a logo's, within its banner), it draws that print into
// the line's strip and mask: there it is kept only within the band the
// letters fill across the line (a letter joined to it stays), and goes
// when wholly outside that band. A word of the line below joined to a few
// letters (outlined print touching it) reaches past a few: two lines,
// parted where they go unread.
void CutFramesToBand(std::vector<std::vector<Component>>& chains, const std::vector<Component>& marks,
                     double radians) {
    constexpr std::size_t kSpannedLetters = 3;
    const LineAxes axes(radians);
    // A mark's extent along the line.
    auto extent = [&](const Component& k) {
        double from = 1e18, to = -1e18;
        for (const double x : {double(k.left), double(k.right + 1)}) {
            for (const double y : {double(k.top), double(k.bottom + 1)}) {
                from = std::min(from, x * axes.c + y * axes.s);
                to = std::max(to, x * axes.c + y * axes.s);
            }
        }
        return std::pair{from, to};
    };
    for (std::vector<Component>& line : chains) {
        if (line.size() <= kSpannedLetters) continue;
        const int median = MedianHeightOf(line.begin(), line.end());
        std::vector<Component> kept;
        for (const Component& k : line) {
            const auto [from, to] = extent(k);
            auto within = [&](const Component& m) {
                const double along = axes.Along(m);
                return &m != &k && along > from && along < to;
            };
            std::size_t spanned = 0;
            int top = INT_MAX, bottom = INT_MIN;
            for (const Component& m : line) {
                if (!within(m) || kLikeLetter * (m.bottom - m.top + 1) < median) continue;
                ++spanned;
                top = std::min(top, m.top);
                bottom = std::max(bottom, m.bottom);
            }
            if (spanned < kSpannedLetters || 2 * spanned < line.size()) {
                kept.push_back(k);
                continue;
            }
            // Letters of other print off the letters' band, within the
            // mark's reach across (where a line's mask keeps small marks).
            const double slack = kMaskSlack * median;
            const auto print = std::count_if(marks.begin(), marks.end(), [&](const Component& m) {
                const double middle = (m.top + m.bottom + 1) / 2.0;
                return within(m) && (middle < top || middle > bottom + 1) && middle >= k.top - slack &&
                       middle <= k.bottom + 1 + slack && kOtherLetter * (m.bottom - m.top + 1) >= median &&
                       std::find(line.begin(), line.end(), m) == line.end();
            });
            if (print < static_cast<std::ptrdiff_t>(kSpannedLetters)) {
                kept.push_back(k);
                continue;
            }
            Component band = k;
            band.top = std::max(k.top, top);
            band.bottom = std::min(k.bottom, bottom);
            if (band.bottom < band.top) continue;
            band.area = static_cast<int>(static_cast<long>(k.area) * (band.bottom - band.top + 1) / (k.bottom - k.top + 1));
            kept.push_back(band);
        }
        line = std::move(kept);
    }
    std::erase_if(chains, [](const std::vector<Component>& chain) { return chain.size() < 2; });
}

}  // namespace

std::vector<std::vector<Component>> ChainPrintLines(const Grey& g, const std::vector<Component>& comps,
                                                     double radians) {
    std::vector<std::vector<int>> depths;
    const std::vector<int> all = InkDepths(g, comps);
    std::vector<std::vector<Component>> chains = Chain(comps, &all, radians, &depths);
    // A chain that took in marks far taller than its own letters (a picture
    // beside them) is chained again without them, and they apart.
    std::vector<std::vector<Component>> parts;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        std::vector<Component>& chain = chains[i];
        const double limit = kTallerThanLine * MedianHeightOf(chain.begin(), chain.end());
        std::vector<Component> tall, rest;
        std::vector<int> tallDepths, restDepths;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const bool isTall = chain[k].bottom - chain[k].top + 1 > limit;
            (isTall ? tall : rest).push_back(chain[k]);
            (isTall ? tallDepths : restDepths).push_back(depths[i][k]);
        }
        if (tall.empty() || rest.size() < 2) {
            parts.push_back(std::move(chain));
            continue;
        }
        for (auto& line : Chain(rest, &restDepths, radians, nullptr)) parts.push_back(std::move(line));
        for (auto& line : Chain(tall, &tallDepths, radians, nullptr)) parts.push_back(std::move(line));
    }
    std::vector<std::vector<Component>> out;
    for (auto& chain : parts) CutAtGaps(std::move(chain), radians, out);
    JoinSideBySide(g, out, radians);
    TakeBackEndLetters(out, radians);
    TrimPatchEnds(g, out, radians);
    CutFramesToBand(out, comps, radians);
    return JoinBridgedPieces(std::move(out), comps, radians);
}

namespace {

// A chain this many times as tall across as its median mark may hold two
// lines of print.
constexpr double kTwoLinesTall = 2.0;
// Two lines are parted by a path along them between their letters that
// crosses ink in at most this share of its columns (where a letter of one
// touches one of the other) ...
constexpr double kPartingInk = 0.02;
// ... with at least this share of the chain's ink on either side, in at
// least two marks half as high as the chain's median mark (a line's
// descenders or accents are no line). The path parts the marks that joined
// the two lines, far taller than a letter, and no letter: a letter parted
// would lose its foot or its head.
constexpr double kLineInk = 0.1;
constexpr double kLineMark = 0.5;
constexpr double kJoiningHeight = 1.5;

// The chain's marks' own pixels around them: each pixel of the picture's
// marks (of the chain's polarity) in `area` labelled with the index + 1 of
// the chain's mark it belongs to, 0 when none.
std::vector<int> OwnPixels(const Grey& g, bool inverted, const std::vector<Component>& chain, const Box& area) {
    // The marks as the whole picture's were found: `area` holds a window
    // around every pixel looked at.
    const Grey crop = Copy(GreyView{g.px.data(), g.width, g.height, g.width}, area);
    std::vector<std::uint8_t> ink;
    MarksBothWays(crop, kMarkWindow, inverted ? nullptr : &ink, inverted ? &ink : nullptr);
    std::vector<int> label;
    const std::vector<Component> found = Components(ink, crop.width, crop.height, &label);
    // A found mark is the chain's own when its box is that mark's.
    std::vector<int> own(found.size(), 0);
    for (std::size_t f = 0; f < found.size(); ++f) {
        const Component& seen = found[f];
        const auto k = std::find_if(chain.begin(), chain.end(), [&](const Component& c) {
            return seen.left + area.left == c.left && seen.right + area.left == c.right &&
                   seen.top + area.top == c.top && seen.bottom + area.top == c.bottom;
        });
        if (k != chain.end()) own[f] = static_cast<int>(k - chain.begin()) + 1;
    }
    for (int& l : label) l = l < 0 ? 0 : own[static_cast<std::size_t>(l)];
    return label;
}

// The path of least ink along a chain, from its box's one end to the other,
// a row up or down a column at the most, between the rows across `from`
// and `to`: its row in each column of `box`, and the ink pixels it crosses.
// Empty when no path stays between.
std::vector<int> LeastInkPath(const Box& box, double from, double to, const LineAxes& axes,
                              const std::function<bool(int, int)>& inked, int& crossed) {
    const int w = box.Width(), h = box.Height();
    constexpr int kNone = INT_MAX / 2;
    std::vector<int> cost(static_cast<std::size_t>(w) * h, kNone);
    std::vector<std::int8_t> step(cost.size(), 0);
    auto at = [&](int i, int j) { return static_cast<std::size_t>(i) * h + j; };
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            const double x = box.left + i + 0.5, y = box.top + j + 0.5;
            const double n = -x * axes.s + y * axes.c;
            if (n < from || n > to) continue;
            int before = i == 0 ? 0 : kNone;
            for (const int d : {0, -1, 1}) {
                if (i == 0 || j + d < 0 || j + d >= h || cost[at(i - 1, j + d)] >= before) continue;
                before = cost[at(i - 1, j + d)];
                step[at(i, j)] = static_cast<std::int8_t>(d);
            }
            if (before < kNone) cost[at(i, j)] = before + inked(box.left + i, box.top + j);
        }
    }
    int end = -1;
    for (int j = 0; j < h; ++j) {
        if (cost[at(w - 1, j)] < kNone && (end < 0 || cost[at(w - 1, j)] < cost[at(w - 1, end)])) end = j;
    }
    if (end < 0) return {};
    crossed = cost[at(w - 1, end)];
    std::vector<int> path(static_cast<std::size_t>(w));
    for (int i = w - 1, j = end; i >= 0; --i) {
        path[static_cast<std::size_t>(i)] = box.top + j;
        j += step[at(i, j)];
    }
    return path;
}

// The two lines of a chain that a mark joined, upper first; none when the
// chain is one line.
std::vector<std::vector<Component>> JoinedLines(const Grey& g, bool inverted, const std::vector<Component>& chain,
                                                const LineAxes& axes) {
    if (chain.size() < kMinMarksOfShortLine) return {};
    const int median = MedianHeightOf(chain.begin(), chain.end());
    double lo = 1e18, hi = -1e18;
    Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Component& k : chain) {
        for (const double x : {double(k.left), double(k.right + 1)}) {
            for (const double y : {double(k.top), double(k.bottom + 1)}) {
                lo = std::min(lo, -x * axes.s + y * axes.c);
                hi = std::max(hi, -x * axes.s + y * axes.c);
            }
        }
        box = Union(box, Box{k.left, k.top, k.right + 1, k.bottom + 1});
    }
    if (hi - lo < kTwoLinesTall * median) return {};
    const int r = kMarkWindow / 2;
    const Box area = Within(Box{box.left - r, box.top - r, box.right + r, box.bottom + r}, g);
    const std::vector<int> label = OwnPixels(g, inverted, chain, area);
    auto mark = [&](int x, int y) { return label[static_cast<std::size_t>(y - area.top) * area.Width() + (x - area.left)]; };
    // Between the lines: most of a letter from the chain's edges.
    int crossed = 0;
    const std::vector<int> path = LeastInkPath(box, lo + 0.8 * median, hi - 0.5 * median, axes,
                                               [&](int x, int y) { return mark(x, y) > 0; }, crossed);
    if (path.empty() || crossed > kPartingInk * box.Width()) return {};
    // Each mark's own pixels above and below the path.
    std::vector<Component> part[2];
    for (auto& p : part) p.assign(chain.size(), Component{INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0});
    long ink[2] = {0, 0};
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const int m = mark(x, y);
            if (m <= 0) continue;
            const int side = y >= path[static_cast<std::size_t>(x - box.left)];
            Component& k = part[side][static_cast<std::size_t>(m - 1)];
            k = {std::min(k.left, x), std::min(k.top, y), std::max(k.right, x), std::max(k.bottom, y), k.area + 1};
            ++ink[side];
        }
    }
    if (ink[0] < kLineInk * (ink[0] + ink[1]) || ink[1] < kLineInk * (ink[0] + ink[1])) return {};
    bool joined = false;
    std::vector<std::vector<Component>> lines(2);
    for (std::size_t m = 0; m < chain.size(); ++m) {
        const Component& k = chain[m];
        if (part[0][m].area == 0 && part[1][m].area == 0) {
            // Its pixels not told apart: it goes by its middle.
            const int x = std::clamp((k.left + k.right) / 2, box.left, box.right - 1);
            lines[(k.top + k.bottom) / 2 >= path[static_cast<std::size_t>(x - box.left)]].push_back(k);
            continue;
        }
        if (part[0][m].area > 0 && part[1][m].area > 0) {
            const int height = k.bottom - k.top + 1;
            if (height >= kLineMark * median && height < kJoiningHeight * median) return {};  // a letter
            joined = joined || height >= kJoiningHeight * median;
        }
        for (int side = 0; side < 2; ++side) {
            if (part[side][m].area > 0) lines[side].push_back(part[side][m].area == k.area ? k : part[side][m]);
        }
    }
    auto line = [&](const std::vector<Component>& side) {
        return std::count_if(side.begin(), side.end(), [&](const Component& k) {
                   return k.bottom - k.top + 1 >= kLineMark * median;
               }) >= 2;
    };
    if (!joined || !line(lines[0]) || !line(lines[1])) return {};
    return lines;
}

}  // namespace

void PartJoinedLines(const Grey& g, bool inverted, std::vector<std::vector<Component>>& chains, double radians) {
    const LineAxes axes(radians);
    // Each line parted off is looked at again for a third.
    for (std::size_t c = 0; c < chains.size();) {
        std::vector<std::vector<Component>> lines = JoinedLines(g, inverted, chains[c], axes);
        if (lines.empty()) {
            ++c;
            continue;
        }
        chains[c] = std::move(lines[0]);
        chains.push_back(std::move(lines[1]));
    }
}

LineFit FitLine(const std::vector<Component>& letters, double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    double st = 0, sn = 0, stt = 0, stn = 0;
    for (const Component& k : letters) {
        const double x = (k.left + k.right + 1) / 2.0, y = (k.top + k.bottom + 1) / 2.0;
        const double t = x * c + y * s, n = -x * s + y * c;
        st += t; sn += n; stt += t * t; stn += t * n;
    }
    const double count = static_cast<double>(letters.size());
    if (count == 0) return {};
    const double denominator = count * stt - st * st;
    const double slope = denominator > 1e-6 ? (count * stn - st * sn) / denominator : 0;
    return {std::clamp(slope, -0.1, 0.1), st / count, sn / count};
}

Strip StripOf(const std::vector<Component>& letters, double radians, double letterTarget, double leastScale) {
    // The line's own slope, fitted through the letters' centres.
    double c = std::cos(radians), s = std::sin(radians);
    const LineFit fit = FitLine(letters, radians);
    const double slope = fit.slope;
    // Where the line starts, in the picture's frame: every line is placed in
    // the same frame, whatever its own slope, so that lines of one column
    // far from the picture's edge still stand one under the other.
    double tStart = 1e18;
    for (const Component& k : letters) tStart = std::min(tStart, k.left * c + (k.top + k.bottom + 1) / 2.0 * s);
    const double centreAtStart = letters.empty() ? 0 : fit.AcrossAt(tStart);
    const double angle = radians + std::atan(slope);
    c = std::cos(angle);
    s = std::sin(angle);
    double tMin = 1e18, tMax = -1e18, nMin = 1e18, nMax = -1e18;
    std::vector<int> heights;
    for (const Component& k : letters) {
        for (const double x : {double(k.left), double(k.right + 1)}) {
            for (const double y : {double(k.top), double(k.bottom + 1)}) {
                const double t = x * c + y * s, n = -x * s + y * c;
                tMin = std::min(tMin, t); tMax = std::max(tMax, t);
                nMin = std::min(nMin, n); nMax = std::max(nMax, n);
            }
        }
        heights.push_back(k.bottom - k.top + 1);
    }
    std::sort(heights.begin(), heights.end());
    const int median = heights[heights.size() / 2];
    const int tall = heights[heights.size() * 3 / 4];
    const double scale = std::clamp(letterTarget / median, leastScale, std::max(leastScale, kMaxLineEnlargement));
    const double mx = 0.8 * median + 2, my = 0.45 * median + 2;
    const double t0 = tMin - mx, n0 = nMin - my;
    Strip strip;
    strip.warp = MakeStrip(t0 * c - n0 * s, t0 * s + n0 * c, angle, scale,
                           static_cast<int>(std::ceil((tMax - tMin + 2 * mx) * scale)),
                           static_cast<int>(std::ceil((nMax - nMin + 2 * my) * scale)));
    strip.letterHeight = tall;
    strip.order = centreAtStart - median / 2.0;
    strip.along = tStart;
    strip.angle = angle;
    strip.tMin = tMin;
    strip.tMax = tMax;
    strip.nMin = nMin;
    strip.nMax = nMax;
    strip.median = median;
    strip.scale = scale;
    return strip;
}

namespace {

// std::lround of a column, without the library call the loop below would
// make for every ink pixel at every slant tried.
int RoundHalfAway(double v) {
    const int whole = static_cast<int>(v);  // towards zero
    const double rest = v - whole;
    return whole + (rest >= 0.5) - (rest <= -0.5);
}

// Ink: darker than halfway between the darkest pixels and the paper; -1
// when the two are too close for any.
int InkLimit(const Grey& g) {
    std::vector<int> histogram(256, 0);
    for (const std::uint8_t p : g.px) ++histogram[p];
    const int total = static_cast<int>(g.px.size());
    int dark = 0, paper = 255, seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen * 50 >= total) {
            dark = level;
            break;
        }
    }
    seen = 0;
    for (int level = 255; level >= 0; --level) {
        seen += histogram[level];
        if (seen * 2 >= total) {
            paper = level;
            break;
        }
    }
    return paper - dark < 40 ? -1 : (dark + paper) / 2;
}

}  // namespace

double SlantOf(const Grey& g, double minGain) {
    if (g.width < 8 || g.height < 8) return 0;
    const int limit = InkLimit(g);
    if (limit < 0) return 0;
    // The ink's columns, row by row: row y's from rowStart[y] on.
    std::vector<int> ink, rowStart(static_cast<std::size_t>(g.height) + 1, 0);
    for (int y = 0; y < g.height; ++y) {
        rowStart[static_cast<std::size_t>(y)] = static_cast<int>(ink.size());
        const std::uint8_t* row = &g.px[static_cast<std::size_t>(y) * g.width];
        for (int x = 0; x < g.width; ++x) {
            if (row[x] < limit) ink.push_back(x);
        }
    }
    rowStart.back() = static_cast<int>(ink.size());
    if (ink.size() < 20) return 0;
    // Upright strokes pile their ink into few columns when the slant is
    // undone: the columns' counts squared add up to more.
    const double middle = g.height / 2.0;
    const int margin = g.height;
    const std::size_t columnCount = static_cast<std::size_t>(g.width + 2 * margin);
    std::vector<int> count(columnCount);
    auto score = [&](double slant) {
        std::fill(count.begin(), count.end(), 0);
        for (int y = 0; y < g.height; ++y) {
            const int* from = ink.data() + rowStart[static_cast<std::size_t>(y)];
            const int* to = ink.data() + rowStart[static_cast<std::size_t>(y) + 1];
            const double shift = slant * (y - middle);
            // A row's shift at most a third of the strip's height keeps every
            // column within the margin. Unless the shift lies within a hair
            // of halfway between two columns, each ink pixel rounds to its
            // own column moved by the shift rounded.
            const double fraction = std::abs(shift - std::trunc(shift));
            if (std::abs(fraction - 0.5) > 1e-6) {
                int* moved = count.data() + RoundHalfAway(shift) + margin;
                for (const int* x = from; x < to; ++x) ++moved[*x];
                continue;
            }
            for (const int* x = from; x < to; ++x) {
                const int column = std::clamp(RoundHalfAway(*x + shift) + margin, 0, static_cast<int>(columnCount) - 1);
                ++count[static_cast<std::size_t>(column)];
            }
        }
        double sum = 0;
        for (const int n : count) sum += static_cast<double>(n) * n;
        return sum;
    };
    const double upright = score(0);
    double best = 0, bestScore = upright;
    for (int step = -14; step <= 14; ++step) {
        if (step == 0) continue;  // upright, scored above
        const double slant = step * 0.05;
        const double value = score(slant);
        if (value > bestScore) {
            bestScore = value;
            best = slant;
        }
    }
    // A small lean reads as well as upright: only a clear one is undone.
    return bestScore > minGain * upright ? best : 0;
}

int InkBandHeight(const Grey& g) {
    if (g.width < 8 || g.height < 8) return 0;
    const int limit = InkLimit(g);
    if (limit < 0) return 0;
    std::vector<int> rows(static_cast<std::size_t>(g.height), 0);
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) rows[static_cast<std::size_t>(y)] += g.At(x, y) < limit;
    }
    const auto fullest = std::max_element(rows.begin(), rows.end());
    if (*fullest == 0) return 0;
    auto top = fullest, bottom = fullest;
    while (top != rows.begin() && *(top - 1) * 2 >= *fullest) --top;
    while (bottom + 1 != rows.end() && *(bottom + 1) * 2 >= *fullest) ++bottom;
    return static_cast<int>(bottom - top) + 1;
}

void Unslant(Strip& strip, double slant) {
    // The picture seen at (u - slant (v - middle), v) is drawn at (u, v).
    Warp& w = strip.warp;
    const double middle = w.dstHeight / 2.0;
    w.bx -= w.ax * slant;
    w.by -= w.ay * slant;
    w.cx += w.ax * slant * middle;
    w.cy += w.ay * slant * middle;
}

LUM_ALSO_AVX2
void MaskToLine(Grey& image, const Strip& strip, const std::vector<Component>& letters,
                const std::vector<Component>& marks) {
    const double c = std::cos(strip.angle), s = std::sin(strip.angle);
    const double slack = kMaskSlack * strip.median;
    // Small marks within the print's band are its stops and accents; by a
    // picture's part chained with it, the small letters of the line beside.
    const LinePrint print = PrintOf(strip, letters);
    std::vector<Component> keep = letters;
    for (const Component& k : marks) {
        const double x = (k.left + k.right + 1) / 2.0, y = (k.top + k.bottom + 1) / 2.0;
        const double t = x * c + y * s, n = -x * s + y * c;
        if (t < strip.tMin - strip.median || t > strip.tMax + strip.median) continue;
        bool small = k.bottom - k.top + 1 < 0.6 * strip.median && n >= print.lo - slack && n <= print.hi + slack;
        // Strokes too thin to pass for letters (l, i, 1 in small print) but
        // standing wholly within the line belong to it.
        const LinePrint e = ExtentOf(k, c, s);
        const bool within = e.lo >= strip.nMin - slack && e.hi <= strip.nMax + slack;
        if (small || (within && NearTheLettersBeside(k, strip, letters))) keep.push_back(k);
    }
    const int pad = MaskPad(strip.median);
    // The kept boxes painted into a mask over the strip's extent in the picture.
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const Component& k : keep) {
        x0 = std::min(x0, k.left - pad); y0 = std::min(y0, k.top - pad);
        x1 = std::max(x1, k.right + 1 + pad); y1 = std::max(y1, k.bottom + 1 + pad);
    }
    const int mw = x1 - x0 + 1, mh = y1 - y0 + 1;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(mw) * mh, 0);
    const double rise = s / c;  // down the picture per pixel along the line
    for (const Component& k : keep) {
        const int width = k.right - k.left + 1;
        // Blur runs small print's letters together into marks as long as
        // words, and along a slanted line such a mark's box reaches into the
        // line beside it. There the mark keeps the band along the line
        // through its middle that stops halfway to that line's letters.
        const double cx = (k.left + k.right + 1) / 2.0, cy = (k.top + k.bottom + 1) / 2.0;
        double half = -1;
        if (strip.median <= kMaxSmallPrintLetter && width * std::abs(rise) > 0.5 * strip.median) {
            for (const Component& m : marks) {
                // Letters and words of another line: neither specks nor shapes far thicker across.
                const double thickness = (m.bottom - m.top + 1) - (m.right - m.left + 1) * std::abs(rise);
                const bool within = m.left <= k.right + pad && m.right >= k.left - pad && m.top <= k.bottom + pad &&
                                    m.bottom >= k.top - pad;
                if (!within || m.bottom - m.top + 1 < 0.4 * strip.median || thickness > 2 * strip.median) continue;
                const double across = std::abs((m.top + m.bottom + 1) / 2.0 - (cy + ((m.left + m.right + 1) / 2.0 - cx) * rise));
                if (across >= strip.median && (half < 0 || across / 2 < half) &&
                    std::find(keep.begin(), keep.end(), m) == keep.end()) {
                    half = across / 2;
                }
            }
        }
        LinePrint shown;
        if (half < 0 && !ShownWhole(k, strip, print, pad, shown)) {
            for (int y = k.top - pad; y <= k.bottom + 1 + pad; ++y) {
                for (int x = k.left - pad; x <= k.right + 1 + pad; ++x) {
                    const double n = -(x + 0.5) * s + (y + 0.5) * c, t = (x + 0.5) * c + (y + 0.5) * s;
                    if (n >= shown.lo && n <= shown.hi && t >= shown.start && t <= shown.end) {
                        mask[static_cast<std::size_t>(y - y0) * mw + (x - x0)] = 1;
                    }
                }
            }
            continue;
        }
        if (half > 0) {
            for (int x = k.left - pad; x <= k.right + 1 + pad; ++x) {
                const double centre = cy + (x + 0.5 - cx) * rise;
                const int top = std::max(k.top - pad, static_cast<int>(std::floor(centre - half)));
                const int bottom = std::min(k.bottom + 1 + pad, static_cast<int>(std::ceil(centre + half)));
                for (int y = top; y <= bottom; ++y) mask[static_cast<std::size_t>(y - y0) * mw + (x - x0)] = 1;
            }
            continue;
        }
        for (int y = k.top - pad; y <= k.bottom + 1 + pad; ++y) {
            std::fill_n(&mask[static_cast<std::size_t>(y - y0) * mw + (k.left - pad - x0)], width + 1 + 2 * pad, 1);
        }
    }
    std::vector<std::uint8_t> outside(image.px.size());
    std::vector<int> histogram(256, 0);
    const Warp& warp = strip.warp;
    // The source point of each pixel's centre, as Warp::ToSource sums it.
    auto floorOf = [](double v) {
        const int whole = static_cast<int>(v);  // towards zero
        return whole - (whole > v);
    };
    // Each column's part of it, the same for every row.
    std::vector<double> axu(static_cast<std::size_t>(image.width)), ayu(axu.size());
    for (int u = 0; u < image.width; ++u) {
        axu[static_cast<std::size_t>(u)] = warp.ax * (u + 0.5);
        ayu[static_cast<std::size_t>(u)] = warp.ay * (u + 0.5);
    }
    for (int v = 0; v < image.height; ++v) {
        const double down = v + 0.5, bxv = warp.bx * down, byv = warp.by * down;
        for (int u = 0; u < image.width; ++u) {
            const double x = axu[static_cast<std::size_t>(u)] + bxv + warp.cx, y = ayu[static_cast<std::size_t>(u)] + byv + warp.cy;
            const int mx = floorOf(x) - x0, my = floorOf(y) - y0;
            const std::size_t i = static_cast<std::size_t>(v) * image.width + u;
            outside[i] = !(mx >= 0 && my >= 0 && mx < mw && my < mh && mask[static_cast<std::size_t>(my) * mw + mx]);
            if (!outside[i]) ++histogram[image.px[i]];
        }
    }
    // Outside, the paper as it shows between the letters.
    int total = std::accumulate(histogram.begin(), histogram.end(), 0), seen = 0, paper = 255;
    for (int level = 255; level >= 0; --level) {
        seen += histogram[level];
        if (seen * 4 >= total) {
            paper = level;
            break;
        }
    }
    // Through pointers held in locals: a byte written could otherwise be
    // the picture's own pointer, read again at every pixel.
    std::uint8_t* const px = image.px.data();
    const std::uint8_t* const out = outside.data();
    const std::uint8_t level = static_cast<std::uint8_t>(paper);
    for (std::size_t i = 0, n = image.px.size(); i < n; ++i) px[i] = out[i] ? level : px[i];
}

}  // namespace plat::ocr::tess
