// Marks that may be letters: their shapes, the skew of their lines, dark
// areas holding light letters, and the marks a CJK character is built of.
#include "TessPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>

namespace plat::ocr::tess {

bool LetterLike(const Component& c) {
    const int cw = c.right - c.left + 1, ch = c.bottom - c.top + 1;
    return ch >= 5 && ch <= 90 && cw >= 2 && cw <= 3 * ch && c.area >= 10 && c.area * 10 >= cw * ch;
}

// Marks up to this high may be words run together; taller ones only a
// large logo's letters, up to half as high again.
constexpr int kMaxWordMarkHeight = 90;
constexpr int kMaxLetterMarkHeight = 135;

bool TextLike(const Component& c) {
    const int cw = c.right - c.left + 1, ch = c.bottom - c.top + 1;
    if (ch < 5 || cw < 2 || c.area < 10 || c.area * 10 < cw * ch) return false;
    if (ch <= kMaxWordMarkHeight) return cw <= 25 * ch;
    // A logo's bold letters seen closer, alone or a few run together: a
    // third of their box or more is ink. Bars are narrower, frames and
    // outlines fainter in their box.
    return ch <= kMaxLetterMarkHeight && 3 * cw >= ch && cw <= 3 * ch && 3 * c.area >= cw * ch;
}

namespace {

// A patch this much wider than high or higher than wide is a rule or a stroke.
constexpr double kPatchAspect = 1.4;
// A patch's middle (its box less a fifth on each side) spreads over a
// third of its level's way from the ground at the most (the darkest and
// lightest tenth left out); a letter's strokes and counters spread over
// most of it.
constexpr int kPatchEvenness = 3;
constexpr int kMinPatchContrast = 16;  // levels from the ground: a shade of paper is none
constexpr int kMinPatchSide = 8;

// The level a share of a 256-level histogram's `total` stays under.
int LevelBelow(const std::array<int, 256>& histogram, int total, int share, int parts) {
    int level = 0;
    for (long seen = 0; level < 255 && (seen += histogram[level]) * parts < static_cast<long>(total) * share; ++level) {}
    return level;
}

}  // namespace

bool InkPatch(const Grey& g, const Component& c) {
    const int w = c.right - c.left + 1, h = c.bottom - c.top + 1;
    if (w < kMinPatchSide || h < kMinPatchSide || w > kPatchAspect * h || h > kPatchAspect * w) return false;
    std::array<int, 256> middle{}, ground{};
    int inMiddle = 0, around = 0;
    const int mx = w / 5, my = h / 5, pad = std::max(2, h / 4);
    for (int y = std::max(0, c.top - pad); y <= std::min(g.height - 1, c.bottom + pad); ++y) {
        for (int x = std::max(0, c.left - pad); x <= std::min(g.width - 1, c.right + pad); ++x) {
            if (x < c.left || x > c.right || y < c.top || y > c.bottom) {
                ++ground[g.At(x, y)];
                ++around;
            } else if (x >= c.left + mx && x <= c.right - mx && y >= c.top + my && y <= c.bottom - my) {
                ++middle[g.At(x, y)];
                ++inMiddle;
            }
        }
    }
    if (inMiddle == 0 || around == 0) return false;
    const int contrast = LevelBelow(ground, around, 1, 2) - LevelBelow(middle, inMiddle, 1, 2);
    const int spread = LevelBelow(middle, inMiddle, 9, 10) - LevelBelow(middle, inMiddle, 1, 10);
    return contrast >= kMinPatchContrast && kPatchEvenness * spread <= contrast;
}

namespace {

double ProjectionScore(const std::vector<std::pair<double, double>>& points, double degrees, double rowRepeat) {
    if (points.empty()) return 0;
    const double a = degrees * kPi / 180.0, s = std::sin(a), c = std::cos(a);
    // Each point's bin, two rows of the turned picture each, or of the
    // photograph it was enlarged from: in an enlarged picture the letters'
    // feet lie only on the photograph's rows, and so stand in fewer bins
    // lying level than at their true slope. The bins counted in an array
    // over their span (a picture's height or so).
    const double bin = 2.0 * rowRepeat;
    std::vector<int> bins(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& [x, y] = points[i];
        bins[i] = static_cast<int>(std::floor((-x * s + y * c) / bin));
    }
    const auto [low, high] = std::minmax_element(bins.begin(), bins.end());
    std::vector<int> counts(static_cast<std::size_t>(*high - *low) + 1, 0);
    for (const int bin : bins) ++counts[static_cast<std::size_t>(bin - *low)];
    double score = 0;
    for (const int n : counts) score += static_cast<double>(n) * n;
    return score;
}

}  // namespace


int MedianLetterHeight(const std::vector<Component>& marks) {
    std::vector<int> heights;
    for (const Component& c : marks) {
        if (LetterLike(c)) heights.push_back(c.bottom - c.top + 1);
    }
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

namespace {

// The slope the letters' feet line up along best, counted in bins of
// `rowRepeat` times two rows.
double SkewOfFeet(const std::vector<std::pair<double, double>>& points, double rowRepeat) {
    double best = 0, bestScore = -1, wide = 0, wideScore = -1;
    for (double a = -kMaxWideSkew; a <= kMaxWideSkew + 1e-9; a += 0.5) {
        const double s = ProjectionScore(points, a, rowRepeat);
        if (std::fabs(a) <= kMaxSkew + 1e-9 && s > bestScore) { bestScore = s; best = a; }
        if (s > wideScore) { wideScore = s; wide = a; }
    }
    // A card held at a steeper angle: only when its lines stand out there
    // clearly more than at any usual angle, which a picture's texture or a
    // few scattered marks seldom make them.
    if (wideScore >= kWideSkewGain * bestScore) {
        best = wide;
        bestScore = wideScore;
    }
    const double coarse = best;
    for (double a = coarse - 0.5; a <= coarse + 0.5 + 1e-9; a += 0.1) {
        const double s = ProjectionScore(points, a, rowRepeat);
        if (s > bestScore) { bestScore = s; best = a; }
    }
    return best;
}

bool LevelSkew(double degrees) { return std::fabs(degrees) < 0.05; }

}  // namespace

double SkewOf(const std::vector<Component>& marks, int* medianHeight, double rowRepeat) {
    std::vector<std::pair<double, double>> points;
    for (const Component& c : marks) {
        if (LetterLike(c)) points.emplace_back((c.left + c.right) / 2.0, c.bottom);
    }
    if (medianHeight) *medianHeight = MedianLetterHeight(marks);
    if (points.size() < 8) return 0;
    const double skew = SkewOfFeet(points, 1.0);
    // In a picture enlarged by repeating rows the letters' feet lie only on
    // the photograph's rows: lying level they crowd into fewer bins than at
    // their true slope, and level wins. Counted in the photograph's rows, a
    // level skew stands only where the print is level.
    if (rowRepeat > 1.0 && LevelSkew(skew)) return SkewOfFeet(points, rowRepeat);
    return skew;
}

double SkewOf(const std::vector<Component>& marks, const Grey& picture, bool turned) {
    const double skew = SkewOf(marks, nullptr);
    if (!LevelSkew(skew)) return skew;
    const double repeat = PixelRepeat(picture, !turned);
    return repeat > 1.0 ? SkewOf(marks, nullptr, repeat) : skew;
}


bool Overlaps(const Box& a, const Box& b) {
    const long shared = SharedArea(a, b);
    return shared > 0 && shared * 3 > std::min(a.Width() * a.Height(), b.Width() * b.Height());
}

std::vector<Box> DarkAreas(const Grey& g) {
    constexpr int kBlock = 16;
    const int bw = g.width / kBlock, bh = g.height / kBlock;
    if (bw < 4 || bh < 2) return {};
    std::vector<double> means(static_cast<std::size_t>(bw) * bh, 0);
    double total = 0;
    for (int by = 0; by < bh; ++by) {
        for (int bx = 0; bx < bw; ++bx) {
            int s = 0;
            for (int y = 0; y < kBlock; ++y) {
                for (int x = 0; x < kBlock; ++x) s += g.At(bx * kBlock + x, by * kBlock + y);
            }
            means[static_cast<std::size_t>(by) * bw + bx] = s / double(kBlock * kBlock);
            total += means[static_cast<std::size_t>(by) * bw + bx];
        }
    }
    const double overall = total / means.size();
    std::vector<std::uint8_t> dark(means.size());
    for (std::size_t i = 0; i < means.size(); ++i) dark[i] = means[i] < std::min(110.0, overall * 0.6);
    std::vector<Box> areas;
    for (const Component& c : Components(dark, bw, bh)) {
        if (c.area < 12 || c.right - c.left < 3) continue;
        Box box{c.left * kBlock, c.top * kBlock, (c.right + 1) * kBlock, (c.bottom + 1) * kBlock};
        // Light strokes: pixels far above the area's own level.
        long light = 0, count = 0, sum = 0;
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) sum += g.At(x, y), ++count;
        }
        const double level = double(sum) / count;
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) light += g.At(x, y) > level + 70;
        }
        if (light * 100 >= count * 2 && light * 100 <= count * 45) areas.push_back(box);
    }
    return areas;
}

std::vector<Component> LettersAmong(const Grey& g, bool inverted, const std::vector<Component>& all) {
    std::vector<Component> letters;
    for (const Component& c : all) {
        if (!TextLike(c)) continue;
        if (inverted) {
            int brightest = 0;
            for (int y = c.top; y <= c.bottom; ++y) {
                for (int x = c.left; x <= c.right; ++x) brightest = std::max<int>(brightest, g.At(x, y));
            }
            const int pad = std::max(2, (c.bottom - c.top + 1) / 2);
            const int limit = brightest * 3 / 4;
            int darker = 0, count = 0;
            for (int y = std::max(0, c.top - pad); y <= std::min(g.height - 1, c.bottom + pad); ++y) {
                for (int x = std::max(0, c.left - pad); x <= std::min(g.width - 1, c.right + pad); ++x) {
                    if (y >= c.top && y <= c.bottom && x >= c.left && x <= c.right) continue;
                    darker += g.At(x, y) < limit;
                    ++count;
                }
            }
            if (count == 0 || darker * 2 < count) continue;
        }
        letters.push_back(c);
    }
    return letters;
}

std::vector<Component> StackedIntoCharacters(const std::vector<Component>& marks) {
    // Marks over one another, close across, form a group (union-find).
    std::vector<std::size_t> order(marks.size()), parent(marks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return marks[a].left < marks[b].left; });
    auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (std::size_t p = 0; p < order.size(); ++p) {
        const Component& a = marks[order[p]];
        for (std::size_t q = p + 1; q < order.size() && marks[order[q]].left <= a.right; ++q) {
            const Component& b = marks[order[q]];
            const int overlap = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
            const int narrower = std::min(a.right - a.left, b.right - b.left) + 1;
            const int gap = std::max(a.top, b.top) - std::min(a.bottom, b.bottom) - 1;
            const int lower = std::min(a.bottom - a.top, b.bottom - b.top) + 1;
            if (overlap * 2 >= narrower && gap <= lower / 2) parent[root(order[q])] = root(order[p]);
        }
    }
    std::map<std::size_t, Component> groups;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Component& m = marks[i];
        auto [it, fresh] = groups.try_emplace(root(i), m);
        if (!fresh) {
            Component& g = it->second;
            g = {std::min(g.left, m.left), std::min(g.top, m.top), std::max(g.right, m.right),
                 std::max(g.bottom, m.bottom), g.area + m.area};
        }
    }
    // A character is about as tall as it is wide: letters of two lines one
    // over the other make a group twice as tall, a line over a rule one far
    // wider, and their marks stay apart.
    std::vector<Component> out;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Component& g = groups.at(root(i));
        const int h = g.bottom - g.top + 1, w = g.right - g.left + 1;
        if (h * 2 > w * 3 || w > 2 * h) out.push_back(marks[i]);
        else if (root(i) == i) out.push_back(g);
    }
    return out;
}

}  // namespace plat::ocr::tess
