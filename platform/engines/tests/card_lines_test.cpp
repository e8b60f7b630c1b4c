// Card line geometry: where a found line stands among the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "TessCardLine.h"
#include "TessPicture.h"
#include "TessRead.h"

namespace {

using namespace plat::ocr::tess;
using plat::ocr::Box;

// Letters of a line starting at (x, top), rising `slope` pixels a pixel.
std::vector<Component> Letters(int x, int top, double slope) {
    std::vector<Component> letters;
    for (int i = 0; i < 12; ++i) {
        const int left = x + 20 * i;
        const int y = top + static_cast<int>(std::lround(slope * (left - x)));
        letters.push_back({left, y, left + 13, y + 17, 150});
    }
    return letters;
}

// Lines of a column far from the picture's left edge keep their spacing,
// whatever the slope each one is fitted with: a line that drifts by a few
// pixels does not jump above the line over it.
TEST(CardLines, ColumnLinesKeepTheirPlaceWhateverTheirSlope) {
    for (const double drift : {-0.04, 0.0, 0.04}) {
        const Strip above = StripOf(Letters(650, 300, 0.0), 0.0, 22.0);
        const Strip below = StripOf(Letters(650, 336, drift), 0.0, 22.0);
        EXPECT_NEAR(36.0, below.order - above.order, 3.0) << drift;
        EXPECT_NEAR(above.along, below.along, 2.0) << drift;
    }
}

// Where lines rise to the right, a line low at the picture's left starts
// below zero along them; it reaches no farther than its own end, so a tall
// logo mark there does not take in the letters of a line far to its right.
// The skew of a card's lines is the angle at which their letters' feet pile
// into the fewest rows: tilted either way, level, or held steeper than
// usual, found within a few tenths of a degree on lines a card wide; too
// few letters tell none.
TEST(CardLines, SkewIsTheAngleOfTheLinesOfLetters) {
    const struct {
        double degrees;
        int lines;
    } cases[] = {{-12.3, 4}, {-2.5, 4}, {0.0, 4}, {1.7, 4}, {4.0, 3}, {26.0, 4}, {3.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        const double slope = std::tan(c.degrees * 3.14159265358979 / 180.0);
        std::vector<Component> marks;
        for (int line = 0; line < c.lines; ++line) {
            // Three runs of letters one after another: a line 720 pixels long.
            for (int run = 0; run < 3; ++run) {
                const int x = 300 + 240 * run, top = 400 + 80 * line + static_cast<int>(std::lround(slope * 240 * run));
                const std::vector<Component> letters = Letters(x, top, slope);
                marks.insert(marks.end(), letters.begin(), letters.end());
            }
        }
        if (c.lines == 0) {
            marks = Letters(300, 400, slope);
            marks.resize(7);
        }
        EXPECT_NEAR(SkewOf(marks, nullptr), c.lines ? c.degrees : 0.0, 0.3);
    }
}

// A photograph smaller than the frame, enlarged by repeating its pixels:
// how many of the picture's rows and columns stand for one of the
// photograph's, found from the repeats; a photograph of its own pixels
// (grain everywhere) repeats nothing.
TEST(CardLines, PixelRepeatIsTheEnlargementOfAPhotographByRepeatedPixels) {
    Grey photo{300, 200, {}};
    unsigned seed = 12345;
    for (int i = 0; i < photo.width * photo.height; ++i) {
        seed = seed * 1103515245u + 12345u;
        photo.px.push_back(static_cast<std::uint8_t>(40 + (seed >> 16) % 180));
    }
    const struct {
        double across, down;  // the enlargement along the rows and down them
    } cases[] = {{1.0, 1.0}, {3.25, 3.25}, {1.0, 1.6}, {2.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.across << " x " << c.down);
        Grey enlarged{static_cast<int>(photo.width * c.across), static_cast<int>(photo.height * c.down), {}};
        for (int y = 0; y < enlarged.height; ++y) {
            for (int x = 0; x < enlarged.width; ++x) {
                enlarged.px.push_back(photo.At(static_cast<int>(x / c.across), static_cast<int>(y / c.down)));
            }
        }
        EXPECT_NEAR(c.down, PixelRepeat(enlarged, true), 0.1);
        EXPECT_NEAR(c.across, PixelRepeat(enlarged, false), 0.1);
    }
}

// Lines of print among specks, in a photograph enlarged 3.25 times by
// repeating its pixels: every mark's foot lies on one of the photograph's
// rows, so lying level the specks' feet crowd into few rows and outweigh
// the print's slope. Counted in the photograph's rows the skew is the
// print's, as it is in a picture of the same print at the larger size
// whose feet lie on every row.
TEST(CardLines, SkewOfAnEnlargedPictureIsThePrintsNotLevel) {
    constexpr double kEnlarged = 3.25, kDegrees = -16.0;
    const double slope = std::tan(kDegrees * kPi / 180.0);
    unsigned seed = 1;
    auto next = [&](int below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(below));
    };
    // Feet in the photograph's tenths of a pixel.
    std::vector<std::pair<int, int>> feet;
    for (int line = 0; line < 4; ++line) {
        for (int i = 0; i < 20; ++i) {
            feet.push_back({600 + 90 * i, 1500 + 250 * line + static_cast<int>(std::lround(slope * 90 * i)) + 10 * (next(4) - 1)});
        }
    }
    for (int i = 0; i < 500; ++i) feet.push_back({next(3800), next(2800)});
    std::vector<Component> enlarged, larger;
    auto letterAt = [](int x, int foot) { return Component{x, foot - 28, x + 19, foot, 300}; };
    for (const auto& [x, y] : feet) {
        const int left = static_cast<int>(x * kEnlarged / 10);
        enlarged.push_back(letterAt(left, static_cast<int>((y / 10 + 1) * kEnlarged) - 1));
        larger.push_back(letterAt(left, static_cast<int>(y * kEnlarged / 10)));
    }
    EXPECT_NEAR(kDegrees, SkewOf(enlarged, nullptr, kEnlarged), 1.0);
    EXPECT_NEAR(kDegrees, SkewOf(larger, nullptr), 1.0);
}

// Strokes a photograph's pixel wide at places all along it: enlarged 5/3
// times by repeating pixels, some come out one pixel wide and some two, by
// where they fall; laid again smoothly, each carries about as much ink. A
// whole-number enlargement keeps every stroke alike, and is left as it is.
TEST(CardLines, AnUnevenEnlargementIsSmoothedSoStrokesCarryLikeInk) {
    constexpr int kPaper = 220, kInk = 40, kRow = 20;
    const std::vector<int> strokes = {10, 17, 24, 31, 38, 45, 52, 59, 66};
    Grey photo{80, 40, {}};
    unsigned seed = 7;
    for (int y = 0; y < photo.height; ++y) {
        for (int x = 0; x < photo.width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const bool ink = y >= 8 && y < 32 && std::count(strokes.begin(), strokes.end(), x) > 0;
            photo.px.push_back(static_cast<std::uint8_t>((ink ? kInk : kPaper) + static_cast<int>((seed >> 16) % 7) - 3));
        }
    }
    auto enlarged = [&](int times, int by) {
        Grey g{photo.width * times / by, photo.height * times / by, {}};
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) g.px.push_back(photo.At(x * by / times, y * by / times));
        }
        return g;
    };
    // The ink of each stroke along one row, its paper taken away.
    auto inkOfStrokes = [&](const Grey& g, int times, int by) {
        std::vector<int> ink;
        for (const int stroke : strokes) {
            const int middle = (2 * stroke + 1) * times / (2 * by), y = kRow * times / by;
            int sum = 0;
            for (int x = middle - 3; x <= middle + 3; ++x) sum += std::max(0, kPaper - g.At(x, y));
            ink.push_back(sum);
        }
        return std::pair{*std::min_element(ink.begin(), ink.end()), *std::max_element(ink.begin(), ink.end())};
    };
    EXPECT_FALSE(SmoothedUnevenRepeats(photo));
    EXPECT_FALSE(SmoothedUnevenRepeats(enlarged(2, 1)));
    const Grey uneven = enlarged(5, 3);
    const auto [leastBefore, mostBefore] = inkOfStrokes(uneven, 5, 3);
    EXPECT_GE(mostBefore, 2 * leastBefore - 20);
    const std::optional<Grey> smooth = SmoothedUnevenRepeats(uneven);
    ASSERT_TRUE(smooth);
    const auto [least, most] = inkOfStrokes(*smooth, 5, 3);
    EXPECT_LE(4 * most, 5 * least) << least << " " << most;
}

TEST(CardLines, ALineStartingBelowZeroEndsWhereItsMarksEnd) {
    const double a = -18 * kPi / 180, c = std::cos(a), s = std::sin(a);
    auto at = [&](double t, double n, int w, int h) {
        const double x = t * c - n * s, y = t * s + n * c;
        return Component{static_cast<int>(std::lround(x - w / 2.0)), static_cast<int>(std::lround(y - h / 2.0)),
                         static_cast<int>(std::lround(x + w / 2.0)), static_cast<int>(std::lround(y + h / 2.0)), w * h / 2};
    };
    const Component logo = at(-125, 590, 20, 85);
    ASSERT_LT(logo.left * c + logo.top * s, 0.0);
    std::vector<Component> marks = {logo};
    for (int i = 0; i < 6; ++i) marks.push_back(at(175 + 26 * i, 590, 20, 26));
    const auto lines = ChainLines(marks, a);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(6u, lines[0].size());
}

// A white picture with dark rectangles [left, right) x [top, bottom).
Grey Drawn(int width, int height, const std::vector<Box>& boxes) {
    Grey g;
    g.width = width;
    g.height = height;
    g.px.assign(static_cast<std::size_t>(width) * height, 235);
    for (const Box& b : boxes) {
        for (int y = b.top; y < b.bottom; ++y) {
            for (int x = b.left; x < b.right; ++x) g.px[static_cast<std::size_t>(y) * width + x] = 40;
        }
    }
    return g;
}

// A grey picture of `paper` with rectangles of their own levels.
Grey Painted(int width, int height, int paper, const std::vector<std::pair<Box, int>>& boxes) {
    Grey g{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, static_cast<std::uint8_t>(paper))};
    for (const auto& [b, level] : boxes) {
        for (int y = b.top; y < b.bottom; ++y) {
            for (int x = b.left; x < b.right; ++x) g.px[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(level);
        }
    }
    return g;
}

Component ComponentOf(const Box& b) { return {b.left, b.top, b.right - 1, b.bottom - 1, b.Width() * b.Height()}; }

// A letter's ink within its box, as strokes round its counter: a block
// of one even level is a patch, not a letter.
std::vector<std::pair<Box, int>> Stroked(const Box& b, int level) {
    const int stroke = std::max(1, std::min(b.Width(), b.Height()) / 4);
    return {{{b.left, b.top, b.right, b.top + stroke}, level},
            {{b.left, b.bottom - stroke, b.right, b.bottom}, level},
            {{b.left, b.top, b.left + stroke, b.bottom}, level},
            {{b.right - stroke, b.top, b.right, b.bottom}, level}};
}

// Print over a faint pattern of letter-sized marks, and print beside a
// picture taller than its letters: the print's letters make a line of
// their own, where chained by place alone they take the others in.
TEST(CardLines, PrintIsChainedApartFromPatternAndPicture) {
    std::vector<std::pair<Box, int>> boxes;
    std::vector<Component> print, marks;
    for (int i = 0; i < 10; ++i) {
        const Box letter{40 + 40 * i, 40, 52 + 40 * i, 58};
        const Box pattern{60 + 40 * i, 41, 72 + 40 * i, 59};
        boxes.push_back({letter, 40});
        boxes.push_back({pattern, 190});
        print.push_back(ComponentOf(letter));
        marks.push_back(ComponentOf(letter));
        marks.push_back(ComponentOf(pattern));
    }
    // Dark marks painted, and their components among the picture's marks.
    auto paint = [&](const std::vector<Box>& at) {
        std::vector<Component> painted;
        for (const Box& b : at) {
            boxes.push_back({b, 40});
            painted.push_back(ComponentOf(b));
            marks.push_back(painted.back());
        }
        return painted;
    };
    auto lineAt = [](int x, int top) {
        std::vector<Box> letters;
        for (int i = 0; i < 8; ++i) letters.push_back({x + 20 * i, top, x + 12 + 20 * i, top + 18});
        return letters;
    };
    // A picture 50 pixels high to the left of a second line of print.
    paint({{20, 100, 34, 150}});
    const std::vector<Component> beside = paint(lineAt(56, 120));
    // Pieces of a picture not twice as high as the letters of a third line,
    // a gap wider than those letters would leap between them.
    paint({{20, 206, 30, 236}, {40, 203, 50, 239}});
    const std::vector<Component> after = paint(lineAt(90, 212));
    const Grey g = Painted(480, 280, 235, boxes);
    ASSERT_EQ(3u, ChainLines(marks, 0.0).size());  // by place alone: each line takes the others in

    const auto lines = ChainPrintLines(g, marks, 0.0);
    auto sameMarks = [](std::vector<Component> a, std::vector<Component> b) {
        auto order = [](const Component& x, const Component& y) { return x.left < y.left || (x.left == y.left && x.top < y.top); };
        std::sort(a.begin(), a.end(), order);
        std::sort(b.begin(), b.end(), order);
        return a == b;
    };
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return sameMarks(l, print); }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return sameMarks(l, beside); }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return sameMarks(l, after); }));
}

// A line of print on a logo's baseline, a little after it: its capital
// goes on from the logo's large letters, and its small letters, far
// smaller than those, go on from the capital; the print is one line.
TEST(CardLines, PrintAfterALogoIsOneLine) {
    std::vector<std::pair<Box, int>> boxes;
    std::vector<Component> marks, print;
    for (int i = 0; i < 4; ++i) {
        const Box letter{20 + 40 * i, 60, 50 + 40 * i, 100};
        for (const auto& stroke : Stroked(letter, 40)) boxes.push_back(stroke);
        marks.push_back(ComponentOf(letter));
    }
    std::vector<Box> line{{200, 87, 210, 100}, {212, 90, 219, 100}, {221, 90, 229, 103}};  // C e p
    for (int i = 0; i < 8; ++i) line.push_back({235 + 12 * i, 88, 245 + 12 * i, 100});
    for (const Box& b : line) {
        for (const auto& stroke : Stroked(b, 40)) boxes.push_back(stroke);
        marks.push_back(ComponentOf(b));
        print.push_back(ComponentOf(b));
    }
    const Grey g = Painted(360, 140, 235, boxes);
    const auto lines = ChainPrintLines(g, marks, 0.0);
    const bool whole = std::any_of(lines.begin(), lines.end(), [&](std::vector<Component> l) {
        std::sort(l.begin(), l.end(), [](const Component& a, const Component& b) { return a.left < b.left; });
        return l == print;
    });
    EXPECT_TRUE(whole);
}

// A logo's bold letters seen from nearer grow past the height of words run
// together, and stay letters; a bar, an outlined frame, or a mark taller
// than a logo's letters get is not one.
TEST(CardLines, ALogosLargeLettersAreText) {
    const struct {
        const char* what;
        int width, height, area;
        bool text;
    } cases[] = {
        {"word run together", 400, 80, 12000, true},
        {"bold capital", 80, 100, 3600, true},
        {"capitals run together", 250, 110, 12000, true},
        {"capital at half again", 90, 135, 5000, true},
        {"bar", 20, 120, 2400, false},
        {"outlined frame", 300, 110, 8000, false},
        {"taller than a logo's letters", 120, 160, 8000, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, TextLike({100, 100, 100 + c.width - 1, 100 + c.height - 1, c.area})) << c.what;
    }
}

// A line of small print whose first letter comes right after a fainter,
// taller mark (a picture's edge, a printed wave): the line is the print's,
// so a letter a little taller than the rest stays in it. Where the mark is
// so tall that the print never counts as its line's full letters, a letter
// tall enough to count is held to the print's ink, not the mark's.
TEST(CardLines, SmallPrintAfterAFaintTallerMarkIsOneLine) {
    const struct {
        const char* what;
        Box faint;          // level 180 on paper 235
        Box first;          // the print's first letter; the others follow a step apart
        int count, step;
        int odd;            // the taller letter's place
        Box oddBox;
    } cases[] = {
        {"an @ after a mark twice the letters' height", {30, 34, 40, 56}, {44, 42, 51, 52}, 12, 10, 6, {104, 40, 111, 55}},
        {"\"ft\" run together after an edge three letters high", {30, 10, 36, 80}, {44, 45, 56, 70}, 8, 16, 7,
         {156, 26, 168, 70}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<Box, int>> boxes{{c.faint, 180}};
        std::vector<Component> marks{ComponentOf(c.faint)}, print;
        for (int i = 0; i < c.count; ++i) {
            const Box letter = i == c.odd ? c.oddBox
                                          : Box{c.first.left + c.step * i, c.first.top, c.first.right + c.step * i, c.first.bottom};
            boxes.push_back({letter, 40});
            marks.push_back(ComponentOf(letter));
            print.push_back(ComponentOf(letter));
        }
        const auto lines = ChainPrintLines(Painted(220, 90, 235, boxes), marks, 0.0);
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
            return std::find(l.begin(), l.end(), print.front()) != l.end();
        });
        ASSERT_NE(lines.end(), line) << c.what;
        for (const Component& letter : print) {
            EXPECT_TRUE(std::find(line->begin(), line->end(), letter) != line->end()) << c.what << ", letter at " << letter.left;
        }
    }
}

// A line's first letters joined into one mark that a picture's stroke
// beside them chains with first ("Ag" over an emblem's leaf): the mark
// goes on with the line, while a mark across from the line's band or
// beyond a letter's gap stays apart.
TEST(CardLines, ALetterChainedWithAPictureBesideGoesWithItsLine) {
    const Box leaf{4, 54, 46, 93};
    const struct {
        Box joined;
        int lineStart;
        bool taken;
    } cases[] = {
        {{28, 46, 42, 62}, 44, true},   // in the band, right before the first letter
        {{28, 66, 42, 82}, 44, false},  // below the band
        {{28, 46, 42, 62}, 70, false},  // two letter heights before it
    };
    for (const auto& c : cases) {
        // Small letters and taller ones in turn, a small one first.
        std::vector<Box> line;
        for (int i = 0; i < 8; ++i) line.push_back({c.lineStart + 10 * i, i % 2 ? 47 : 50, c.lineStart + 8 + 10 * i, 60});
        std::vector<std::pair<Box, int>> boxes = Stroked(c.joined, 40);
        boxes.push_back({leaf, 40});
        std::vector<Component> marks{ComponentOf(leaf), ComponentOf(c.joined)};
        for (const Box& b : line) {
            for (const auto& stroke : Stroked(b, 40)) boxes.push_back(stroke);
            marks.push_back(ComponentOf(b));
        }
        const auto lines = ChainPrintLines(Painted(160, 110, 235, boxes), marks, 0.0);
        const auto print = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
            return std::find(l.begin(), l.end(), ComponentOf(line.back())) != l.end();
        });
        SCOPED_TRACE(testing::Message() << c.joined.top << " " << c.lineStart);
        ASSERT_NE(lines.end(), print);
        EXPECT_EQ(c.taken ? 9u : 8u, print->size());
        EXPECT_EQ(c.taken, std::find(print->begin(), print->end(), ComponentOf(c.joined)) != print->end());
    }
}

// A picture's part below a line's first word, taller than its letters,
// leads that word off in a chain of its own, and the line's next word,
// risen a little (a turned photograph), begins another: the two are one
// line, while a word in another band or past a wider gap stays apart.
TEST(CardLines, ALineLedOffByAPictureBelowItsFirstWordIsOneLine) {
    const Box picture{10, 60, 40, 100};  // centred 22.5 px under the first word's letters
    const struct {
        const char* what;
        int rise, gap;  // the second word's, in pixels
        bool one;
    } cases[] = {
        {"the next word risen 2 px", 2, 12, true},
        {"the next word in another band", 6, 12, false},
        {"the next word two letter heights on", 2, 26, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<Box, int>> boxes{{picture, 40}};
        std::vector<Component> marks{ComponentOf(picture)};
        std::vector<Box> first, second;
        for (int i = 0; i < 5; ++i) first.push_back({50 + 10 * i, 51, 58 + 10 * i, 64});
        for (int i = 0; i < 5; ++i) {
            const int left = first.back().right + c.gap + 10 * i;
            second.push_back({left, 51 - c.rise, left + 8, 64 - c.rise});
        }
        for (const auto* word : {&first, &second}) {
            for (const Box& b : *word) {
                for (const auto& stroke : Stroked(b, 40)) boxes.push_back(stroke);
                marks.push_back(ComponentOf(b));
            }
        }
        const auto lines = ChainPrintLines(Painted(240, 120, 235, boxes), marks, 0.0);
        const auto holding = [&](const Box& b) {
            return std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
                return std::find(l.begin(), l.end(), ComponentOf(b)) != l.end();
            });
        };
        ASSERT_NE(lines.end(), holding(first.front()));
        ASSERT_NE(lines.end(), holding(second.front()));
        EXPECT_EQ(c.one, holding(first.front()) == holding(second.front()));
    }
}

// A patch of one even level darker than its ground is no letter, whatever
// its colour's grey and however grainy; a letter's strokes round its
// counter, a block in two shades, a rule, a shade of the paper and a light
// patch on dark ground are not such patches.
TEST(CardLines, EvenPatchesOfInkAreTold) {
    const Box square{20, 20, 46, 46};
    std::vector<std::pair<Box, int>> grainy;
    for (int y = square.top; y < square.bottom; y += 2) {
        for (int x = square.left; x < square.right; x += 2) grainy.push_back({{x, y, x + 2, y + 2}, (x + y) % 4 ? 52 : 64});
    }
    const struct {
        const char* what;
        int ground;
        std::vector<std::pair<Box, int>> ink;
        Box box;
        bool patch;
    } cases[] = {
        {"a dark square", 235, {{square, 50}}, square, true},
        {"a pale yellow square", 235, {{square, 190}}, square, true},
        {"a grainy square", 235, grainy, square, true},
        {"a block in two shades", 235, {{{20, 20, 33, 46}, 50}, {{33, 20, 46, 46}, 150}}, square, false},
        {"a letter's strokes round its counter", 235, Stroked(square, 40), square, false},
        {"a rule", 235, {{{10, 30, 60, 38}, 40}}, {10, 30, 60, 38}, false},
        {"a shade of the paper", 235, {{square, 225}}, square, false},
        {"a light square on dark ground", 40, {{square, 220}}, square, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.patch, InkPatch(Painted(70, 70, c.ground, c.ink), ComponentOf(c.box))) << c.what;
    }
}

// A logo of four squares of four colours before a line of print, the top
// two in the line's band, and a bullet after it: the line is its letters
// alone, and the squares make no line of their own.
TEST(CardLines, ALogosSquaresAreNoPartOfTheLineBeside) {
    std::vector<std::pair<Box, int>> boxes{{{20, 40, 46, 66}, 70}, {{49, 40, 75, 66}, 110},
                                           {{20, 69, 46, 95}, 50}, {{49, 69, 75, 95}, 190}};
    const Box bullet{314, 46, 332, 64};
    boxes.push_back({bullet, 40});
    std::vector<Component> marks, print;
    for (const auto& [b, level] : boxes) marks.push_back(ComponentOf(b));
    for (int i = 0; i < 9; ++i) {
        const Box letter{92 + 24 * i, 42, 110 + 24 * i, 66};
        for (const auto& stroke : Stroked(letter, 40)) boxes.push_back(stroke);
        marks.push_back(ComponentOf(letter));
        print.push_back(ComponentOf(letter));
    }
    auto lines = ChainPrintLines(Painted(360, 120, 235, boxes), marks, 0.0);
    for (auto& line : lines) {
        std::sort(line.begin(), line.end(), [](const Component& a, const Component& b) { return a.left < b.left; });
    }
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(print, lines[0]);
}

// A banner's rim under a logo's line, joined to its first letter, with a
// line of small print under the logo's within it, and a frame drawn round
// a line and the small print over it: chained with the line's letters, the
// rim and the frame are kept only within the band those letters fill, so
// that the line's box, and the strip and mask made from it, take in none
// of the small print; the letter joined to the rim stays in the line. A
// frame holding nothing but the line stays whole.
TEST(CardLines, AFrameChainedWithALineIsCutToTheLettersBandWherePrintLiesInIt) {
    const struct {
        const char* what;
        Box frame;        // drawn as a thin outline
        int firstLetter;  // the letters stand from here, 26 pixels apart, at 42 to 66
        bool joined;      // the first letter touches the frame: one mark
        int smallPrint;   // the small print's top, from x = 80; 0: none
        Box line;         // the line's box
    } cases[] = {
        {"a banner's rim under the line, small print within it", {30, 50, 300, 96}, 36, true, 76, {30, 42, 300, 66}},
        {"a frame round the line and small print over it", {48, 20, 310, 78}, 64, false, 26, {48, 42, 310, 66}},
        {"a frame round the line alone", {48, 20, 310, 78}, 64, false, 0, {48, 20, 310, 78}},
    };
    for (const auto& c : cases) {
        const Box& f = c.frame;
        std::vector<std::pair<Box, int>> boxes{{{f.left, f.top, f.right, f.top + 3}, 40},
                                               {{f.left, f.bottom - 3, f.right, f.bottom}, 40},
                                               {{f.left, f.top, f.left + 3, f.bottom}, 40},
                                               {{f.right - 3, f.top, f.right, f.bottom}, 40}};
        Box frameMark = f;
        std::vector<Component> marks;
        for (int i = 0; i < 9; ++i) {
            const Box letter{c.firstLetter + 26 * i, 42, c.firstLetter + 18 + 26 * i, 66};
            for (const auto& stroke : Stroked(letter, 40)) boxes.push_back(stroke);
            if (i == 0 && c.joined) frameMark = Union(frameMark, letter);
            else marks.push_back(ComponentOf(letter));
        }
        marks.push_back(ComponentOf(frameMark));
        const Component second = marks[c.joined ? 0 : 1];
        for (int i = 0; c.smallPrint > 0 && i < 16; ++i) {
            const Box letter{80 + 10 * i, c.smallPrint, 86 + 10 * i, c.smallPrint + 8};
            for (const auto& stroke : Stroked(letter, 40)) boxes.push_back(stroke);
            marks.push_back(ComponentOf(letter));
        }
        const auto lines = ChainPrintLines(Painted(360, 120, 235, boxes), marks, 0.0);
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
            return std::find(l.begin(), l.end(), second) != l.end();
        });
        ASSERT_NE(lines.end(), line) << c.what;
        EXPECT_EQ(c.joined ? 9u : 10u, line->size()) << c.what;  // the letters and the frame
        const Box box = LettersBox(*line);
        EXPECT_EQ(c.line.left, box.left) << c.what;
        EXPECT_EQ(c.line.top, box.top) << c.what;
        EXPECT_EQ(c.line.right, box.right) << c.what;
        EXPECT_EQ(c.line.bottom, box.bottom) << c.what;
    }
}

// Two lines of print, the lower one's words run together, each word joined
// to a letter of the line above by a stroke (outlined print touching the
// line under it): chained as one line, they are parted into the two lines
// they are. One line whose capital and descenders reach far above and
// below its small letters is no two lines.
TEST(CardLines, TwoLinesJoinedByAStrokeArePartedIntoTwo) {
    struct Case {
        const char* what;
        std::vector<std::pair<Box, int>> ink;
        std::vector<int> bands;  // the lines' middles; one: nothing is parted
    };
    std::vector<std::pair<Box, int>> joined;
    for (int i = 0; i < 12; ++i) {
        for (const auto& stroke : Stroked({30 + 26 * i, 30, 46 + 26 * i, 54}, 40)) joined.push_back(stroke);
    }
    for (const Box& word : {Box{100, 68, 220, 84}, Box{240, 68, 330, 84}}) {
        for (const auto& stroke : Stroked(word, 40)) joined.push_back(stroke);
    }
    joined.push_back({{142, 54, 144, 68}, 40});
    joined.push_back({{272, 54, 274, 68}, 40});
    std::vector<std::pair<Box, int>> oneLine;
    for (const auto& stroke : Stroked({30, 24, 52, 60}, 40)) oneLine.push_back(stroke);  // a capital
    for (int i = 0; i < 14; ++i) {
        const int descender = i % 3 == 1 ? 10 : 0;
        for (const auto& stroke : Stroked({58 + 18 * i, 44, 70 + 18 * i, 60 + descender}, 40)) oneLine.push_back(stroke);
    }
    const Case cases[] = {
        {"two lines joined", joined, {42, 76}},
        {"one line, its capital and descenders", oneLine, {52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Grey g = Painted(380, 110, 235, c.ink);
        std::vector<std::vector<Component>> lines = ChainPrintLines(g, MarksOf(g, false), 0.0);
        ASSERT_EQ(1u, lines.size());  // chained as one
        const std::vector<Component> chained = lines[0];
        PartJoinedLines(g, false, lines, 0.0);
        if (c.bands.size() == 1) {
            ASSERT_EQ(1u, lines.size());
            EXPECT_EQ(chained, lines[0]);
            continue;
        }
        ASSERT_EQ(c.bands.size(), lines.size());
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a[0].top < b[0].top; });
        for (std::size_t k = 0; k < lines.size(); ++k) {
            for (const Component& m : lines[k]) {
                EXPECT_LT(std::abs((m.top + m.bottom) / 2 - c.bands[k]), 10) << "line " << k << ": mark at " << m.left << "," << m.top;
            }
        }
        EXPECT_EQ(12u, lines[0].size());  // the upper letters, two of them cut from the words below
        EXPECT_EQ(2u, lines[1].size());
    }
}

namespace {

// The dark pixels of a masked strip that show the picture within `boxes`.
int DarkWithin(const Grey& image, const Strip& strip, const std::vector<Box>& boxes) {
    int dark = 0;
    for (int v = 0; v < image.height; ++v) {
        for (int u = 0; u < image.width; ++u) {
            double x = 0, y = 0;
            strip.warp.ToSource(u + 0.5, v + 0.5, x, y);
            const bool in = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            });
            dark += in && image.At(u, v) < 128;
        }
    }
    return dark;
}

}  // namespace

// A stroke too thin to pass for a letter (an l or i of small print) stays in
// its line; a letter of the line above is masked out.
TEST(CardLines, MaskKeepsThinStrokesOfTheLineAndDropsItsNeighbours) {
    std::vector<Box> boxes;
    // Small letters, and one rising above them as d, h or k do.
    for (int i = 0; i < 8; ++i) boxes.push_back({20 + 16 * i, i == 2 ? 36 : 40, 28 + 16 * i, 54});
    const Box thin{152, 38, 153, 54};
    const Box above{60, 10, 68, 24};
    boxes.push_back(thin);
    boxes.push_back(above);
    const Grey picture = Drawn(240, 80, boxes);
    const std::vector<Component> marks = MarksOf(picture, false);
    std::vector<Component> letters;
    for (const Component& c : marks) {
        if (c.top >= 35 && LetterLike(c)) letters.push_back(c);
    }
    ASSERT_EQ(8u, letters.size());
    const Strip strip = StripOf(letters, 0.0, 22.0);
    Grey image = Apply(picture, strip.warp);
    MaskToLine(image, strip, letters, marks);
    EXPECT_GT(DarkWithin(image, strip, {thin}), 0);
    EXPECT_EQ(0, DarkWithin(image, strip, {above}));
}

// A pictogram chained with a line's digits reaches down past them over
// the small print of the line below: that print is masked out, the
// digits' own stop stays.
TEST(CardLines, MaskLeavesOutTheLineBelowAPicturesPart) {
    std::vector<Box> boxes, below;
    for (int i = 0; i < 8; ++i) {
        boxes.push_back({20 + 30 * i, 40, 44 + 30 * i, 80});
        boxes.push_back({394 + 30 * i, 40, 418 + 30 * i, 80});
    }
    const Box picture{264, 44, 384, 128};
    const Box stop{105, 74, 109, 80};
    for (int i = 0; i < 6; ++i) {
        below.push_back({20 + 16 * i, 104, 30 + 16 * i, 122});
        below.push_back({540 + 16 * i, 104, 550 + 16 * i, 122});
    }
    boxes.push_back(picture);
    boxes.push_back(stop);
    boxes.insert(boxes.end(), below.begin(), below.end());
    const Grey drawn = Drawn(660, 150, boxes);
    const std::vector<Component> marks = MarksOf(drawn, false);
    std::vector<Component> letters;
    for (const Component& c : marks) {
        if (c.top <= picture.top && c.bottom - c.top >= 30) letters.push_back(c);
    }
    ASSERT_EQ(17u, letters.size());
    const Strip strip = StripOf(letters, 0.0, 40.0);
    Grey image = Apply(drawn, strip.warp);
    MaskToLine(image, strip, letters, marks);
    EXPECT_GT(DarkWithin(image, strip, {stop}), 0);
    EXPECT_EQ(0, DarkWithin(image, strip, below));
}

// A logo's letters over a bar curled up at both ends, which the line takes
// in with its letters: the bar's box holds the next line's small print,
// which the mask leaves out, and the curls before the first letter and past
// the last (read as letters of their own) go; the letters and the bar under
// them stay.
TEST(CardLines, MaskShowsABarUnderALogoOnlyUnderItsLetters) {
    std::vector<Box> boxes, below;
    for (int i = 0; i < 8; ++i) boxes.push_back({60 + 30 * i, 30, 84 + 30 * i, 70});
    const Box stripe{20, 74, 340, 80}, left{20, 74, 30, 134}, right{330, 74, 340, 134};
    for (int i = 0; i < 8; ++i) below.push_back({70 + 20 * i, 110, 80 + 20 * i, 128});
    boxes.insert(boxes.end(), {stripe, left, right});
    boxes.insert(boxes.end(), below.begin(), below.end());
    const Grey drawn = Drawn(400, 160, boxes);
    const std::vector<Component> marks = MarksOf(drawn, false);
    std::vector<Component> letters;
    for (const Component& c : marks) {
        if (c.top < 100 && c.bottom - c.top >= 30) letters.push_back(c);
    }
    ASSERT_EQ(9u, letters.size());  // the bar's three strokes are one mark
    const Strip strip = StripOf(letters, 0.0, 40.0);
    Grey image = Apply(drawn, strip.warp);
    MaskToLine(image, strip, letters, marks);
    EXPECT_GT(DarkWithin(image, strip, {boxes.front(), boxes[7]}), 0);
    EXPECT_GT(DarkWithin(image, strip, {{100, 74, 300, 80}}), 0);
    EXPECT_EQ(0, DarkWithin(image, strip, below));
    EXPECT_EQ(0, DarkWithin(image, strip, {{20, 74, 50, 134}, {316, 74, 340, 134}}));
}

// The specks on a line's foot are its stops and commas: not a dash at half
// the small letters' height, an i's dot above them, nor a speck past the
// line's end; level or leaning, its foot is the letters'.
TEST(CardLines, FootSpecksAreTheStopsAmongALinesLetters) {
    for (const int rise : {0, 1}) {  // pixels down per letter along the line
        std::vector<Box> letters, others;
        for (int i = 0; i < 10; ++i) {
            // Wider gaps after the third, fifth and seventh letters.
            const int left = 20 + 24 * i + 8 * ((i >= 3) + (i >= 5) + (i >= 7)), top = 40 + rise * i;
            letters.push_back({left, i == 5 ? top - 6 : top, left + 16, top + 18});
        }
        auto at = [&](int x, int dy) { return 40 + 18 + rise * (x - 20) / 24 + dy; };
        others.push_back({94, at(94, -4), 98, at(94, 0)});    // a stop after the third letter
        others.push_back({202, at(202, -4), 206, at(202, 0)});  // ... and after the seventh
        others.push_back({144, at(144, -12), 152, at(144, -10)});  // a dash after the fifth
        others.push_back({70, at(70, -27), 73, at(70, -24)});   // an i's dot
        others.push_back({300, at(300, -4), 304, at(300, 0)});  // past the line's end
        std::vector<Box> all = letters;
        all.insert(all.end(), others.begin(), others.end());
        const Grey picture = Drawn(340, 100, all);
        const std::vector<Component> marks = MarksOf(picture, false);
        std::vector<Component> found;
        for (const Component& c : marks) {
            if (c.bottom - c.top + 1 >= 12) found.push_back(c);
        }
        ASSERT_EQ(letters.size(), found.size()) << "rise " << rise;
        ASSERT_EQ(all.size(), marks.size()) << "rise " << rise;
        EXPECT_EQ(2, FootSpecks(marks, found, StripOf(found, 0.0, 22.0))) << "rise " << rise;
    }
}

// Small print run together by blur into marks as long as words, on a line
// leaning 10 degrees: a long word's box takes in a word of the line below,
// which the mask leaves out, while the line's own ink stays whole.
TEST(CardLines, MaskOfLeaningSmallPrintLeavesOutTheLineBelow) {
    const double a = 10 * kPi / 180, c = std::cos(a), s = std::sin(a);
    struct Word {
        double from, to, n;  // along and across the lines
    };
    const std::vector<Word> line = {{40, 70, 60}, {76, 200, 60}, {206, 230, 60}};
    const Word below{76, 200, 82};
    auto inWord = [&](const Word& w, double x, double y) {
        const double t = x * c + y * s, n = -x * s + y * c;
        return t >= w.from && t <= w.to && std::abs(n - w.n) <= 4;
    };
    Grey picture;
    picture.width = 300;
    picture.height = 160;
    picture.px.assign(static_cast<std::size_t>(picture.width) * picture.height, 235);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const bool ink = inWord(below, x + 0.5, y + 0.5) ||
                             std::any_of(line.begin(), line.end(), [&](const Word& w) { return inWord(w, x + 0.5, y + 0.5); });
            if (ink) picture.px[static_cast<std::size_t>(y) * picture.width + x] = 40;
        }
    }
    const std::vector<Component> marks = MarksOf(picture, false);
    std::vector<Component> letters;
    for (const Component& k : marks) {
        const double x = (k.left + k.right + 1) / 2.0, y = (k.top + k.bottom + 1) / 2.0;
        if (std::abs(-x * s + y * c - 60) < 6) letters.push_back(k);
    }
    ASSERT_EQ(3u, letters.size());
    const Strip strip = StripOf(letters, a, 22.0);
    ASSERT_LE(strip.median, kMaxSmallPrintLetter);
    Grey image = Apply(picture, strip.warp);
    MaskToLine(image, strip, letters, marks);
    int own = 0, ownDark = 0, belowDark = 0;
    for (int v = 0; v < image.height; ++v) {
        for (int u = 0; u < image.width; ++u) {
            double x = 0, y = 0;
            strip.warp.ToSource(u + 0.5, v + 0.5, x, y);
            const bool dark = image.At(u, v) < 128;
            if (std::any_of(line.begin(), line.end(), [&](const Word& w) { return inWord(w, x, y); })) {
                ++own;
                ownDark += dark;
            }
            if (inWord(below, x, y)) belowDark += dark;
        }
    }
    EXPECT_GT(ownDark, own * 9 / 10);
    EXPECT_EQ(0, belowDark);
}

// Words run together by blur on a line leaning 15 degrees fill boxes far
// taller than their letters, so the whole line's extent reaches into the
// lines above and below; a mark belongs to the line only where the line's
// own letters beside it stand.
TEST(CardLines, LeaningWordsKeepTheirNeighbourLinesOut) {
    const double a = 15 * kPi / 180, c = std::cos(a), s = std::sin(a);
    // The box of a length x height rectangle centred at (t, n) across and along the line.
    auto word = [&](double t, double n, double length, double height) {
        const double x = t * c - n * s, y = t * s + n * c;
        const double w = length * c + height * s, h = length * s + height * c;
        return Component{static_cast<int>(std::lround(x - w / 2)), static_cast<int>(std::lround(y - h / 2)),
                         static_cast<int>(std::lround(x + w / 2)), static_cast<int>(std::lround(y + h / 2)), 400};
    };
    const std::vector<Component> letters = {word(300, 300, 120, 18), word(410, 300, 40, 18), word(520, 300, 130, 18)};
    const Strip strip = StripOf(letters, a, 22.0);
    const struct {
        const char* what;
        Component mark;
        bool belongs;
    } cases[] = {
        {"a word of the line above", word(400, 270, 60, 18), false},
        {"a word of the line below", word(400, 330, 60, 18), false},
        {"a thin stroke rising over the small letters", word(455, 297, 2, 24), true},
        {"a capital beside them", word(370, 298, 14, 22), true},
    };
    for (const auto& k : cases) EXPECT_EQ(k.belongs, NearTheLettersBeside(k.mark, strip, letters)) << k.what;
}

// A stem with a dot over it is a small i; a whole stem, a stem broken
// halfway or a stroke too small to tell are not.
TEST(CardLines, DottedStrokesAreSmallI) {
    const struct {
        const char* what;
        std::vector<Box> ink;  // within the letter's box 20..26 x 10..40
        bool dotted;
    } cases[] = {
        {"i", {{21, 10, 25, 14}, {21, 17, 25, 40}}, true},
        {"I", {{21, 10, 25, 40}}, false},
        {"a stem broken halfway", {{21, 10, 25, 24}, {21, 26, 25, 40}}, false},
        {"a stem and a mark under it", {{21, 10, 25, 14}, {21, 17, 25, 34}, {21, 37, 25, 40}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.dotted, DottedStroke(Drawn(60, 50, c.ink), Box{20, 10, 26, 40})) << c.what;
    }
    EXPECT_FALSE(DottedStroke(Drawn(60, 50, {{21, 10, 25, 11}, {21, 13, 25, 18}}), Box{20, 10, 26, 18}));  // too small
}

// Upright strokes leaning as a card photographed from the side leans them
// are measured and set upright again through the strip; an upright line is
// left as it is.
TEST(CardLines, SlantOfLeaningStrokesIsMeasuredAndUndone) {
    for (const double lean : {-0.3, 0.0, 0.3}) {
        // Strokes 3 px wide and 20 high, tops shifted right by `lean` a row.
        Grey picture = Drawn(320, 80, {});
        std::vector<Component> letters;
        for (int i = 0; i < 14; ++i) {
            const int base = 30 + 19 * i + (i % 3) * 3;
            for (int y = 30; y < 50; ++y) {
                const int x0 = base + static_cast<int>(std::lround(lean * (50 - y)));
                for (int x = x0; x < x0 + 3; ++x) picture.px[static_cast<std::size_t>(y) * picture.width + x] = 40;
            }
            letters.push_back({base, 30, base + 2 + static_cast<int>(std::ceil(std::fabs(lean) * 20)), 49, 60});
        }
        Strip strip = StripOf(letters, 0.0, 22.0);
        const double slant = SlantOf(Apply(picture, strip.warp));
        EXPECT_NEAR(lean, slant, 0.051) << lean;
        Unslant(strip, slant);
        EXPECT_EQ(0.0, SlantOf(Apply(picture, strip.warp))) << lean;
    }
}

// Small letters run together by blur: the ink's densest band is their
// x-height, not the box of the whole word with its ascenders and
// descenders; strokes of one height fill it whole.
TEST(CardLines, InkBandIsTheSmallLettersHeight) {
    const struct {
        const char* what;
        int width;
        std::vector<Box> ink;
        int band;
    } cases[] = {
        {"small letters run together", 320, {{20, 40, 300, 50}, {30, 33, 33, 40}, {90, 33, 93, 40}, {200, 33, 203, 40},
                                        {150, 50, 153, 57}, {250, 50, 253, 57}}, 10},
        {"upright strokes of one height", 100, {{20, 30, 24, 50}, {40, 30, 44, 50}, {60, 30, 64, 50}, {80, 30, 84, 50}}, 20},
        {"blank", 100, {}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.band, InkBandHeight(Drawn(c.width, 60, c.ink))) << c.what;
}

// Syllables built like 김 (a consonant and a vowel over a final consonant)
// chain into one line once their marks are joined; letters of two lines
// set one under the other are not joined.
TEST(CardLines, StackedMarksMakeOneLineOfCharacters) {
    std::vector<Component> marks;
    for (int i = 0; i < 3; ++i) {
        const int x = 100 + 50 * i;
        marks.push_back({x, 100, x + 20, 118, 120});      // initial consonant
        marks.push_back({x + 30, 98, x + 35, 126, 110});  // vowel stroke
        marks.push_back({x + 4, 124, x + 32, 140, 200});  // final consonant
    }
    EXPECT_EQ(2u, ChainLines(marks, 0.0).size());  // two thin lines of pieces
    const std::vector<Component> characters = StackedIntoCharacters(marks);
    ASSERT_EQ(3u, characters.size());
    EXPECT_EQ(98, characters[0].top);
    EXPECT_EQ(140, characters[0].bottom);
    EXPECT_EQ(1u, ChainLines(characters, 0.0).size());

    // A rule just under the line is not a character with the line over it:
    // they are left as the marks they are.
    std::vector<Component> underlined = marks;
    underlined.push_back({100, 142, 240, 147, 700});
    EXPECT_EQ(underlined.size(), StackedIntoCharacters(underlined).size());

    std::vector<Component> twoLines = Letters(100, 300, 0.0);
    const std::vector<Component> below = Letters(100, 322, 0.0);
    twoLines.insert(twoLines.end(), below.begin(), below.end());
    EXPECT_EQ(twoLines.size(), StackedIntoCharacters(twoLines).size());
}

}  // namespace

namespace {

// The picture's level at a source point, the four pixels around it
// weighed by nearness, the point held within the picture.
double Bilinear(const Grey& g, double x, double y) {
    x = std::clamp(x, 0.0, g.width - 1.0);
    y = std::clamp(y, 0.0, g.height - 1.0);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, g.width - 1), y1 = std::min(y0 + 1, g.height - 1);
    const double fx = x - x0, fy = y - y0;
    return (g.At(x0, y0) * (1 - fx) + g.At(x1, y0) * fx) * (1 - fy) + (g.At(x0, y1) * (1 - fx) + g.At(x1, y1) * fx) * fy;
}

}  // namespace

// A warped picture's pixels are the source's around each pixel's centre,
// inside the picture and where the warp reaches past its edges and
// corners alike: enlarged, shrunk, turned, leaning, and one pixel wide.
TEST(CardLines, WarpedPixelsAreTheSourcesAroundTheirCentres) {
    Grey picture{37, 23, {}};
    for (int i = 0; i < picture.width * picture.height; ++i) picture.px.push_back(static_cast<std::uint8_t>((i * 97 + i / 5 * 31) % 256));
    Warp leaning = MakeStrip(-4.0, 3.0, 0.0, 2.0, 90, 60);
    leaning.bx = 0.4;
    const struct {
        const char* name;
        Warp warp;
    } cases[] = {
        {"enlarged past every edge", MakeStrip(-6.5, -4.25, 0.0, 3.0, 150, 100)},
        {"shrunk", MakeStrip(0.0, 0.0, 0.0, 0.5, 20, 12)},
        {"turned", MakeWarp(picture.width, picture.height, 27.0, 1.7)},
        {"turned back past the corners", MakeStrip(20.0, -8.0, -0.6, 1.3, 70, 70)},
        {"leaning", leaning},
        {"one pixel wide", MakeStrip(10.0, 2.0, 0.2, 1.0, 1, 30)},
    };
    for (const auto& [name, warp] : cases) {
        const Grey out = Apply(picture, warp);
        ASSERT_EQ(out.width, warp.dstWidth) << name;
        ASSERT_EQ(out.height, warp.dstHeight) << name;
        int far = 0;
        for (int v = 0; v < out.height; ++v) {
            for (int u = 0; u < out.width; ++u) {
                double x, y;
                warp.ToSource(u + 0.5, v + 0.5, x, y);
                // Pixel centres: the source's centre is half a pixel in.
                far += std::abs(out.At(u, v) - Bilinear(picture, x - 0.5, y - 0.5)) > 1.0;
            }
        }
        EXPECT_EQ(0, far) << name;
    }
}

namespace {

using plat::ocr::tess::Placed;
using plat::ocr::tess::PlacedLine;

// A line of words at a height `high`, each word's left and right given.
PlacedLine ReadLine(std::vector<std::pair<std::string, std::pair<double, double>>> words, int high = 13, double top = 380) {
    PlacedLine line;
    line.textHeight = high;
    for (auto& [text, span] : words) {
        Placed w;
        w.text = text;
        w.confidence = 90;
        w.x0 = span.first;
        w.x1 = span.second;
        w.y0 = top;
        w.y1 = top + high + 4;
        line.words.push_back(std::move(w));
    }
    return line;
}

}  // namespace

// A line parted in two where a letter's marks broke apart is read as one,
// the letters both pieces read at the break once; pieces apart, in other
// type, or sharing no letter where they meet stay lines of their own.
TEST(CardLines, PiecesOfALinePartedAtALetterAreOneLine) {
    const struct {
        PlacedLine left, right;
        std::vector<std::string> read;  // each line's words, joined by spaces
    } cases[] = {
        {ReadLine({{"Aguinald", {490, 554}}}), ReadLine({{"aldo", {530, 563}}, {"M.", {568, 585}}, {"Righetti", {590, 645}}}),
         {"Aguinaldo M. Righetti"}},
        {ReadLine({{"microvida(", {578, 653}}}), ReadLine({{"a@microvida.com.br", {641, 789}}}),
         {"microvida@microvida.com.br"}},
        // No letter read twice where they meet.
        {ReadLine({{"Tel:", {300, 340}}}), ReadLine({{"2294-9484", {335, 420}}}), {"Tel:", "2294-9484"}},
        // Apart: a gap between them.
        {ReadLine({{"Fax:", {100, 140}}, {"2131", {150, 200}}}), ReadLine({{"1-3418", {215, 270}}}), {"Fax: 2131", "1-3418"}},
        // Side by side, in type twice as high.
        {ReadLine({{"Aguinald", {490, 554}}}), ReadLine({{"aldo", {530, 563}}}, 26, 375), {"Aguinald", "aldo"}},
        // A line under another, their words' boxes over each other.
        {ReadLine({{"www.northgate.com", {624, 803}}}), ReadLine({{"martin.ellis@northgate.com", {628, 876}}}, 13, 384),
         {"www.northgate.com", "martin.ellis@northgate.com"}},
        // The same line read twice is no two pieces of one.
        {ReadLine({{"Aguinaldo", {490, 563}}}), ReadLine({{"Aguinaldo", {491, 562}}}), {"Aguinaldo", "Aguinaldo"}},
    };
    for (const auto& c : cases) {
        // Either order: the right piece may come first.
        for (const bool swapped : {false, true}) {
            std::vector<PlacedLine> lines = swapped ? std::vector<PlacedLine>{c.right, c.left} : std::vector<PlacedLine>{c.left, c.right};
            JoinPartedLines(lines);
            std::vector<std::string> read;
            for (const PlacedLine& line : lines) {
                std::string text;
                for (const Placed& w : line.words) text += (text.empty() ? "" : " ") + w.text;
                read.push_back(text);
            }
            if (swapped && read.size() == 2) std::swap(read[0], read[1]);
            EXPECT_EQ(c.read, read) << c.left.words.front().text << " | " << c.right.words.front().text;
        }
    }
}

// A label up a card's edge and its number after a gap wider than the
// letters', chained apart: at a card's skew a label's width along moves the
// number higher, and the label's small letters stand lower than the digits
// already. Side by side at the skew they are one line; a label a row below
// stays apart. Built in the turned picture, where the line runs across.
TEST(CardLines, PiecesOfALineUpTheEdgeAreJoinedAtTheCardsSkew) {
    constexpr int kWidth = 1000, kHeight = 1200;  // the picture's; turned, they swap
    const double radians = -3.0 * std::acos(-1.0) / 180.0;
    const double rise = std::tan(radians);
    // A mark `height` high on the line's foot at x (lifted by `lift`), in the picture before the turn.
    auto mark = [&](int x, int width, int height, int lift) {
        const int bottom = static_cast<int>(std::lround(900 + rise * (x - 100))) - lift;
        return TurnBox(Component{x, bottom - height + 1, x + width - 1, bottom, width * height / 2}, 3, kHeight, kWidth);
    };
    for (const int labelDrop : {0, 12}) {
        std::vector<Component> loose;
        for (int i = 0; i < 6; ++i) loose.push_back(mark(100 + 10 * i, 8, 9, -labelDrop));
        for (int i = 0; i < 10; ++i) loose.push_back(mark(188 + 13 * i, 10, 15, 3));
        const auto lines = StandingLines(loose, radians, kWidth, kHeight);
        ASSERT_EQ(1u, lines.size()) << labelDrop;
        EXPECT_EQ(labelDrop == 0 ? 16u : 10u, lines[0].size()) << labelDrop;
    }
}

// Two pieces of a line that a gap wider than the chaining leaps parts are
// one line where marks no line holds fill the gap in their band: a letter
// joined to a stroke far above the line, and a superscript beside it. The
// joined letter is kept cut to the band. Pieces with nothing between them
// (columns side by side), too far apart, at different heights, or bridged
// only by a letter of another line stay apart.
TEST(CardLines, PiecesBridgedByMarksInTheirBandAreOneLine) {
    auto piece = [](int x, int top) {
        std::vector<Component> letters;
        for (int i = 0; i < 6; ++i) letters.push_back({x + 13 * i, top, x + 13 * i + 9, top + 11, 60});
        return letters;
    };
    const Component joined{100, 40, 108, 71, 120};  // a letter's foot in the band, a stroke above it
    const Component superscript{111, 60, 115, 65, 16};
    const std::vector<Component> above{{120, 10, 129, 21, 60}, {133, 10, 142, 21, 60}, {146, 10, 155, 21, 60}};
    const struct {
        const char* what;
        int gap;   // from the left piece's end to the right piece's start
        int rise;  // of the right piece
        std::vector<Component> loose;                // marks in no chain
        std::vector<std::vector<Component>> others;  // chains beside the pieces
        std::size_t lines;
    } cases[] = {
        {"bridged by a short chain's marks", 32, 0, {}, {{joined, superscript}}, 1},
        {"bridged by loose marks", 32, 0, {joined, superscript}, {}, 1},
        {"nothing between", 32, 0, {}, {}, 2},
        {"too far apart", 48, 0, {joined, superscript}, {}, 2},
        {"lower", 32, 8, {joined, superscript}, {}, 2},
        {"another line's letter", 32, 0, {}, {{joined, above[0], above[1], above[2]}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Component> left = piece(20, 60);
        const std::vector<Component> right = piece(95 + c.gap, 60 + c.rise);
        std::vector<std::vector<Component>> chains{left, right};
        chains.insert(chains.end(), c.others.begin(), c.others.end());
        std::vector<Component> marks = c.loose;
        for (const auto& chain : chains) marks.insert(marks.end(), chain.begin(), chain.end());
        chains = JoinBridgedPieces(std::move(chains), marks, 0.0);
        ASSERT_EQ(c.lines, chains.size());
        if (c.lines != 1) continue;
        ASSERT_EQ(14u, chains[0].size());
        const auto cut = std::find_if(chains[0].begin(), chains[0].end(), [](const Component& k) { return k.left == 100; });
        ASSERT_NE(chains[0].end(), cut);
        EXPECT_GE(cut->top, 60);
        EXPECT_EQ(71, cut->bottom);
    }
}
