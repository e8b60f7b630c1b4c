// Outlined letters set solid before reading; plain print left alone.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "TessPicture.h"

namespace {

using namespace plat::ocr::tess;

constexpr int kUnit = 6;  // pixels per cell of the 5 x 7 letters: 42 px high, 6 px strokes
constexpr int kLetterHeight = 7 * kUnit;

// Block letters, a row of five cells each.
const std::array<const char*, 7>& Glyph(char c) {
    static const std::array<const char*, 7> kZero{"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"};
    static const std::array<const char*, 7> kOne{"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."};
    static const std::array<const char*, 7> kEight{"#####", "#...#", "#...#", "#####", "#...#", "#...#", "#####"};
    static const std::array<const char*, 7> kE{"#####", "#....", "#....", "####.", "#....", "#....", "#####"};
    static const std::array<const char*, 7> kH{"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    static const std::array<const char*, 7> kL{"#....", "#....", "#....", "#....", "#....", "#....", "#####"};
    static const std::array<const char*, 7> kO{".###.", "##.##", "#...#", "#...#", "#...#", "##.##", ".###."};
    static const std::array<const char*, 7> kT{"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."};
    static const std::array<const char*, 7> kSpace{".....", ".....", ".....", ".....", ".....", ".....", "....."};
    switch (c) {
        case '0': return kZero;
        case '1': return kOne;
        case '8': return kEight;
        case 'E': return kE;
        case 'H': return kH;
        case 'L': return kL;
        case 'O': return kO;
        case 'T': return kT;
        default: return kSpace;
    }
}

// Where `text`'s letters are ink, in a strip with a margin round them.
std::vector<std::uint8_t> Letters(const std::string& text, int& width, int& height) {
    const int margin = kUnit * 2, advance = 7 * kUnit;
    width = 2 * margin + advance * static_cast<int>(text.size());
    height = 2 * margin + kLetterHeight;
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(width) * height, 0);
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto& rows = Glyph(text[k]);
        for (int y = 0; y < kLetterHeight; ++y) {
            for (int x = 0; x < 5 * kUnit; ++x) {
                if (rows[static_cast<std::size_t>(y / kUnit)][x / kUnit] != '#') continue;
                ink[static_cast<std::size_t>(margin + y) * width + margin + static_cast<int>(k) * advance + x] = 1;
            }
        }
    }
    return ink;
}

Grey Drawn(const std::vector<std::uint8_t>& ink, int width, int height) {
    Grey g{width, height, std::vector<std::uint8_t>(ink.size())};
    for (std::size_t i = 0; i < ink.size(); ++i) g.px[i] = ink[i] ? 30 : 235;
    return g;
}

// The letters outlined: a line `line` pixels thick round each, their
// bodies paper. `gapAt`, when not negative, opens the outline above that
// column for a pixel's width.
Grey Outlined(const std::vector<std::uint8_t>& letters, int width, int height, int line, int gapAt = -1) {
    Grey g{width, height, std::vector<std::uint8_t>(letters.size(), 235)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (letters[static_cast<std::size_t>(y) * width + x]) continue;
            bool near = false;
            for (int v = std::max(0, y - line); v <= std::min(height - 1, y + line) && !near; ++v) {
                for (int u = std::max(0, x - line); u <= std::min(width - 1, x + line) && !near; ++u) {
                    near = letters[static_cast<std::size_t>(v) * width + u] != 0;
                }
            }
            if (near) g.px[static_cast<std::size_t>(y) * width + x] = 30;
        }
    }
    // The outline above the first letter's top in that column, down to the letter.
    for (int y = 0; gapAt >= 0 && y < height && !letters[static_cast<std::size_t>(y) * width + gapAt]; ++y) {
        g.px[static_cast<std::size_t>(y) * width + gapAt] = 235;
    }
    return g;
}

// The letters ink where they were drawn and nowhere else; a letter's
// corners may differ by the pixel the outline was closed by.
void ExpectSolidAsDrawn(const Grey& strip, const std::vector<std::uint8_t>& letters) {
    int wrong = 0, inked = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        inked += letters[i];
        wrong += (strip.px[i] < 128) != (letters[i] != 0);
    }
    EXPECT_LT(wrong, inked / 50) << wrong << " of " << inked;
}

// Plain print, even print whose every letter holds a tall hole (0, O),
// is left as it is: its holes are as wide as a letter's inside.
TEST(OutlinedLetters, PlainPrintIsLeftAlone) {
    for (const std::string text : {"HOTEL 1080", "0000 O0O", "8E8E 88", "L1T"}) {
        int width = 0, height = 0;
        const std::vector<std::uint8_t> letters = Letters(text, width, height);
        const Grey plain = Drawn(letters, width, height);
        Grey read = plain;
        EXPECT_FALSE(FillOutlinedLetters(read, kLetterHeight)) << text;
        EXPECT_EQ(plain.px, read.px) << text;
    }
}

// Outlined, the letters come back solid where they were drawn: bodies
// ink, outlines paper, the counters of 0, O and 8 paper. A gap of a pixel
// in an outline still holds its letter's body.
TEST(OutlinedLetters, OutlinedPrintIsSetSolid) {
    const struct {
        const char* text;
        int line;
        bool gap;
    } cases[] = {{"HOTEL 1080", 2, false}, {"HOTEL 1080", 1, false}, {"0000 O0O", 3, false}, {"HOTEL 1080", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " line " + std::to_string(c.line) + (c.gap ? " with a gap" : ""));
        int width = 0, height = 0;
        const std::vector<std::uint8_t> letters = Letters(c.text, width, height);
        // The gap above the first letter's first column.
        Grey strip = Outlined(letters, width, height, c.line, c.gap ? 2 * kUnit + kUnit / 2 : -1);
        ASSERT_TRUE(FillOutlinedLetters(strip, kLetterHeight + 2 * c.line));
        ExpectSolidAsDrawn(strip, letters);
    }
}

// Slanted letters outlined by a line one pixel thick: where the slant
// steps, the outline's pixels touch only at a corner. The outline is still
// one mark and its body still closed: the paper outside, meeting the body
// only across those corners, does not reach in.
TEST(OutlinedLetters, AnOutlineClosedAtItsPixelsCornersHoldsItsBody) {
    constexpr int kLetters = 5, kBody = 10, kTall = 40, kMargin = 12, kAdvance = 30;
    const int width = 2 * kMargin + kLetters * kAdvance + kTall / 4, height = 2 * kMargin + kTall + 2;
    Grey strip{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 235)};
    std::vector<std::uint8_t> body(strip.px.size(), 0);
    auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
    for (int k = 0; k < kLetters; ++k) {
        // Row by row from the top: the left edge moves a pixel left every four rows.
        for (int y = 0; y <= kTall + 1; ++y) {
            const int left = kMargin + k * kAdvance + (kTall + 1 - y) / 4, row = kMargin + y;
            if (y == 0 || y == kTall + 1) {
                for (int x = left; x <= left + kBody + 1; ++x) strip.px[at(x, row)] = 30;
                continue;
            }
            strip.px[at(left, row)] = strip.px[at(left + kBody + 1, row)] = 30;
            for (int x = left + 1; x <= left + kBody; ++x) body[at(x, row)] = 1;
        }
    }
    ASSERT_TRUE(FillOutlinedLetters(strip, kTall + 2));
    int bodies = 0, bodiesInked = 0, paperInked = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const bool ink = strip.px[i] < 128;
        bodies += body[i];
        bodiesInked += body[i] && ink;
        paperInked += !body[i] && ink;
    }
    EXPECT_EQ(bodiesInked, bodies);
    EXPECT_EQ(paperInked, 0);
}

// Heavy letters, a row of five cells each, set close: outlined, their
// outlines run together. A T's bar and stem meet in a body wider than a
// stroke; an O's small counter is outlined in turn.
std::vector<std::uint8_t> HeavyLetters(const std::string& text, int unit, int space, int& width, int& height) {
    static const std::array<const char*, 5> kT{"#####", "#####", ".###.", ".###.", ".###."};
    static const std::array<const char*, 5> kO{"#####", "#####", "##.##", "#####", "#####"};
    const int margin = 2 * unit, advance = 5 * unit + space;
    width = 2 * margin + advance * static_cast<int>(text.size());
    height = 2 * margin + 5 * unit;
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(width) * height, 0);
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto& rows = text[k] == 'T' ? kT : kO;
        for (int y = 0; y < 5 * unit; ++y) {
            for (int x = 0; x < 5 * unit; ++x) {
                if (rows[static_cast<std::size_t>(y / unit)][x / unit] != '#') continue;
                ink[static_cast<std::size_t>(margin + y) * width + margin + static_cast<int>(k) * advance + x] = 1;
            }
        }
    }
    return ink;
}

// Heavy letters outlined by a line far thinner than their bodies are set
// solid, though their bodies are wider than a stroke and their outlines
// run into one; the same letters printed plain are left as they are.
TEST(OutlinedLetters, HeavyLettersOutlinedThinlyAreSetSolid) {
    constexpr int kHeavyUnit = 12, kSpace = 3;
    const std::string text = "TOTO TTO";
    int width = 0, height = 0;
    const std::vector<std::uint8_t> letters = HeavyLetters(text, kHeavyUnit, kSpace, width, height);
    const Grey plain = Drawn(letters, width, height);
    Grey read = plain;
    EXPECT_FALSE(FillOutlinedLetters(read, 5 * kHeavyUnit));
    EXPECT_EQ(plain.px, read.px);

    const int thin = 2;
    Grey strip = Outlined(letters, width, height, thin);
    ASSERT_TRUE(FillOutlinedLetters(strip, 5 * kHeavyUnit + 2 * thin));
    ExpectSolidAsDrawn(strip, letters);
}

}  // namespace
