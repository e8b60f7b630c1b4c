// Which way a picture's text stands, from its marks alone: lying or
// standing lines, and upright or upside down.
#include "TessPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plat::ocr::tess {

namespace {

// A mark of a letter's size and fill, for the orientation tests.
bool OrientationMark(const Component& c) {
    const int w = c.right - c.left + 1, h = c.bottom - c.top + 1;
    return std::max(w, h) >= 6 && std::max(w, h) <= 80 && c.area >= 12 && c.area * 10 >= w * h;
}

// Marks that may be letters, dark and light, for the orientation tests.
std::vector<Component> OrientationMarks(const PictureMarks& found) {
    std::vector<Component> marks = found.dark;
    marks.insert(marks.end(), found.lightLetters.begin(), found.lightLetters.end());
    std::erase_if(marks, [](const Component& c) { return !OrientationMark(c); });
    return marks;
}

// Marks whose nearest neighbour of a like size lies beside them, and marks
// whose nearest one stands over or under them.
void CountNeighbours(const std::vector<Component>& marks, int width, int height, int& beside, int& over) {
    beside = over = 0;
    // Nearest neighbour of a like size, searched in a grid of cells.
    constexpr int kCell = 48;
    const int cols = width / kCell + 1, rows = height / kCell + 1;
    std::vector<std::vector<int>> grid(static_cast<std::size_t>(cols) * rows);
    auto centre = [](const Component& c, double& x, double& y) {
        x = (c.left + c.right + 1) / 2.0;
        y = (c.top + c.bottom + 1) / 2.0;
    };
    for (std::size_t i = 0; i < marks.size(); ++i) {
        double x = 0, y = 0;
        centre(marks[i], x, y);
        grid[static_cast<std::size_t>(static_cast<int>(y) / kCell) * cols + static_cast<int>(x) / kCell].push_back(static_cast<int>(i));
    }
    for (const Component& c : marks) {
        double x = 0, y = 0;
        centre(c, x, y);
        const double size = std::max(c.right - c.left + 1, c.bottom - c.top + 1);
        double best = 2.5 * size, dx = 0, dy = 0;
        const int cx = static_cast<int>(x) / kCell, cy = static_cast<int>(y) / kCell;
        for (int gy = std::max(0, cy - 2); gy <= std::min(rows - 1, cy + 2); ++gy) {
            for (int gx = std::max(0, cx - 2); gx <= std::min(cols - 1, cx + 2); ++gx) {
                for (const int j : grid[static_cast<std::size_t>(gy) * cols + gx]) {
                    const Component& o = marks[static_cast<std::size_t>(j)];
                    if (&o == &c) continue;
                    const double osize = std::max(o.right - o.left + 1, o.bottom - o.top + 1);
                    if (osize > 2 * size || size > 2 * osize) continue;
                    double ox = 0, oy = 0;
                    centre(o, ox, oy);
                    const double d = std::hypot(ox - x, oy - y);
                    if (d < best) {
                        best = d;
                        dx = std::fabs(ox - x);
                        dy = std::fabs(oy - y);
                    }
                }
            }
        }
        if (dx > 2 * dy) ++beside;
        else if (dy > 2 * dx) ++over;
    }
}

}  // namespace

Component TurnBox(const Component& c, int quarters, int width, int height) {
    switch (((quarters % 4) + 4) % 4) {
        case 1: return {height - 1 - c.bottom, c.left, height - 1 - c.top, c.right, c.area};
        case 2: return {width - 1 - c.right, height - 1 - c.bottom, width - 1 - c.left, height - 1 - c.top, c.area};
        case 3: return {c.top, width - 1 - c.right, c.bottom, width - 1 - c.left, c.area};
    }
    return c;
}

PictureMarks TurnMarks(const PictureMarks& marks, int quarters, int width, int height) {
    PictureMarks turned = marks;
    for (auto* set : {&turned.dark, &turned.light, &turned.lightLetters}) {
        for (Component& c : *set) c = TurnBox(c, quarters, width, height);
    }
    return turned;
}

int StandingQuarterTurns(const Grey& g, bool& sure, std::vector<Component>* darkMarks) {
    // Characters built of stacked marks (Hangul, Han) are joined first: their
    // marks' neighbours lie over one another as often as beside. Lines
    // running down the picture keep their marks apart, so the marks turned a
    // quarter are asked too. Light marks on dark ground only when the dark
    // ones leave it open.
    std::vector<Component> marks = MarksOf(g, false);
    if (darkMarks) *darkMarks = marks;
    for (const bool withLight : {false, true}) {
        if (withLight) {
            for (const Component& c : LettersAmong(g, true, MarksOf(g, true))) marks.push_back(c);
        }
        std::vector<Component> kept = marks;
        std::erase_if(kept, [](const Component& c) { return !OrientationMark(c); });
        for (const int quarters : {0, 1}) {
            if (quarters == 1) {
                for (Component& c : kept) c = TurnBox(c, 1, g.width, g.height);
            }
            int beside = 0, over = 0;
            CountNeighbours(StackedIntoCharacters(kept), quarters ? g.height : g.width, quarters ? g.width : g.height,
                            beside, over);
            if (beside >= 12 && beside >= 2 * over) {
                sure = true;
                return quarters;
            }
        }
    }
    sure = false;
    return 0;
}

int QuarterTurnsOfCard(const Grey& g, const PictureMarks& found, bool& halfTurnSure, bool& quarterSure,
                       int standing) {
    halfTurnSure = false;
    quarterSure = true;
    std::vector<Component> marks = OrientationMarks(found);
    if (marks.size() < 12) return 0;
    int lying = 0, upright = 0;
    CountNeighbours(marks, g.width, g.height, lying, upright);
    // Pictures of keys or buttons in rows and columns give their marks
    // neighbours either way: one way must clearly outnumber the other.
    quarterSure = std::max(lying, upright) >= kSureNeighbourRatio * std::min(lying, upright);
    int quarters = standing >= 0 ? standing : upright > lying ? 1 : 0;
    for (Component& c : marks) {
        if (quarters == 1) c = TurnBox(c, 1, g.width, g.height);
    }

    // Rising against hanging letters, line by line along the skew.
    const double radians = SkewOf(marks, g, quarters == 1) * kPi / 180.0;
    const double cs = std::cos(radians), sn = std::sin(radians);
    int rising = 0, hanging = 0;
    for (const auto& line : ChainLines(marks, radians)) {
        if (line.size() < 4) continue;
        std::vector<double> tops, bottoms, heights;
        for (const Component& k : line) {
            const double x = (k.left + k.right + 1) / 2.0;
            tops.push_back(-x * sn + k.top * cs);
            bottoms.push_back(-x * sn + (k.bottom + 1) * cs);
            heights.push_back(k.bottom - k.top + 1);
        }
        auto median = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        const double top = median(tops), bottom = median(bottoms), h = median(heights);
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (heights[i] < 0.6 * h) continue;  // stops, commas, hyphens
            rising += tops[i] < top - 0.25 * h && bottoms[i] < bottom + 0.12 * h;
            hanging += bottoms[i] > bottom + 0.25 * h && tops[i] > top - 0.12 * h;
        }
    }
    if (hanging > rising) quarters += 2;
    // Few rising and hanging letters, or nearly as many of each, leave it open.
    halfTurnSure = std::abs(rising - hanging) >= std::max(6, (rising + hanging) / 2);
    return quarters;
}

}  // namespace plat::ocr::tess
