// A card's colour lined up with its grey picture, whichever quarter turn
// the grey was given after the colour was offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "TessPicture.h"

namespace {

using namespace plat::ocr;
using namespace plat::ocr::tess;

struct Colour {
    int width, height;
    std::vector<std::uint16_t> words;
    Grey red, green, blue, brightness;
};

// A picture of random blocks of colour, its channels and a grey of it
// weighted otherwise than the reader weighs it.
Colour RandomBlocks(int width, int height, bool grey) {
    std::mt19937 random(11);
    Colour c{width, height, std::vector<std::uint16_t>(static_cast<std::size_t>(width) * height), {}, {}, {}, {}};
    for (Grey* g : {&c.red, &c.green, &c.blue, &c.brightness}) *g = {width, height, std::vector<std::uint8_t>(c.words.size())};
    std::vector<std::uint16_t> blocks(64);
    for (auto& b : blocks) {
        const unsigned level = random() % 32;
        b = static_cast<std::uint16_t>(grey ? (level << 11) | (level << 6) | level : random() % 65536);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            const std::uint16_t w = blocks[(y / 16 % 8) * 8 + x / 16 % 8];
            c.words[i] = w;
            const int r = (w >> 11) << 3, g = ((w >> 5) & 0x3F) << 2, b = (w & 0x1F) << 3;
            c.red.px[i] = static_cast<std::uint8_t>(r | r >> 5);
            c.green.px[i] = static_cast<std::uint8_t>(g | g >> 6);
            c.blue.px[i] = static_cast<std::uint8_t>(b | b >> 5);
            c.brightness.px[i] = static_cast<std::uint8_t>((r * 77 + g * 150 + b * 29) >> 8);
        }
    }
    return c;
}

GreyView ViewOf(const Grey& g) { return {g.px.data(), g.width, g.height, g.width}; }

TEST(ColourChannels, FollowTheGreyThroughEveryQuarterTurn) {
    const Colour colour = RandomBlocks(90, 50, false);
    const ColourView view{colour.words.data(), colour.width, colour.height};
    for (const int quarters : {0, 1, 2, 3}) {
        SCOPED_TRACE(quarters);
        const Grey grey = TurnQuarters(colour.brightness, quarters);
        const std::vector<Grey> channels = ChannelsOver(ViewOf(grey), view);
        ASSERT_EQ(channels.size(), 3u);
        EXPECT_EQ(channels[0].px, TurnQuarters(colour.red, quarters).px);
        EXPECT_EQ(channels[1].px, TurnQuarters(colour.green, quarters).px);
        EXPECT_EQ(channels[2].px, TurnQuarters(colour.blue, quarters).px);
        EXPECT_EQ(channels[0].width, grey.width);
    }
}

// No channels where they would tell nothing or belong to another picture.
TEST(ColourChannels, NoneForGreyColourOrAnotherPicture) {
    const Colour grey = RandomBlocks(90, 50, true);
    EXPECT_TRUE(ChannelsOver(ViewOf(grey.brightness), {grey.words.data(), 90, 50}).empty());
    const Colour colour = RandomBlocks(90, 50, false);
    Grey other = colour.brightness;
    std::mt19937 random(3);
    for (auto& p : other.px) p = static_cast<std::uint8_t>(random() % 256);
    EXPECT_TRUE(ChannelsOver(ViewOf(other), {colour.words.data(), 90, 50}).empty());
    const Grey wrongSize{80, 50, std::vector<std::uint8_t>(80 * 50, 128)};
    EXPECT_TRUE(ChannelsOver(ViewOf(wrongSize), {colour.words.data(), 90, 50}).empty());
}

// A line of `count` letters `height` high from x, standing on `base`.
std::vector<Component> LetterRow(int x, int base, int count, int height) {
    std::vector<Component> letters;
    for (int i = 0; i < count; ++i) {
        const int left = x + i * height;
        letters.push_back({left, base - height, left + height * 3 / 4, base - 1, height * height / 2});
    }
    return letters;
}

// Grey finds a piece of a line (print of a strong colour whose grey is its
// ground's in part), maybe chained with a picture's part beside it; the
// saturation finds the whole of it, or a line that is no whole of it. The
// whole comes in the piece's stead, the piece kept after it to be read
// should the whole read nothing.
TEST(ColourChannels, ALineFoundWholeInTheSaturationTakesThePiecesPlace) {
    constexpr int kSaturation = 4;
    const std::vector<Component> piece = LetterRow(100, 60, 5, 20);
    struct Case {
        const char* what;
        std::vector<Component> colour;
        int source;
        bool whole;
        std::vector<Component> grey = {};  // the piece grey found, when not `piece`
    };
    std::vector<Component> twoLines = LetterRow(40, 60, 12, 20);
    for (const Component& c : LetterRow(40, 90, 12, 20)) twoLines.push_back(c);
    std::vector<Component> smallPrintAfter = LetterRow(100, 60, 5, 20);
    for (const Component& c : LetterRow(200, 60, 8, 8)) smallPrintAfter.push_back(c);
    std::vector<Component> besidePicture = piece;
    besidePicture.insert(besidePicture.begin(), Component{70, 30, 95, 75, 600});
    const Case cases[] = {
        {"the whole line, reaching past the piece both ways", LetterRow(40, 60, 12, 20), kSaturation, true},
        {"the whole line, the piece chained with a picture's part", LetterRow(40, 60, 12, 20), kSaturation, true,
         besidePicture},
        {"the same letters, no farther", LetterRow(100, 60, 5, 20), kSaturation, false},
        {"two lines' height", twoLines, kSaturation, false},
        {"small print beyond the piece", smallPrintAfter, kSaturation, false},
        {"the whole line, in a channel", LetterRow(40, 60, 12, 20), 2, false},
        {"the whole line, dark in the saturation", LetterRow(40, 60, 12, 20), -kSaturation, false},
    };
    const Grey paper{320, 120, std::vector<std::uint8_t>(320 * 120, 200)};
    const std::vector<const Grey*> sources(kSaturation + 1, &paper);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A negative source: the line is dark there.
        const std::vector<Component>& own = c.grey.empty() ? piece : c.grey;
        std::vector<FoundLine> found{{own, false, 0}, {c.colour, c.source > 0, std::abs(c.source)}};
        const std::vector<FoundLine> out = InColourWhereClearer(found, sources, kSaturation);
        ASSERT_FALSE(out.empty());
        if (c.whole) {
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(out[0].source, kSaturation);
            EXPECT_EQ(out[0].letters, c.colour);
            EXPECT_EQ(out[1].letters, own);
            EXPECT_EQ(out[1].heldBy, 0);
        } else {
            EXPECT_EQ(out[0].letters, own);
            EXPECT_EQ(out[0].heldBy, -1);
            EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](const FoundLine& l) { return l.heldBy >= 0; }));
        }
    }
}

// A line grey read nothing of goes to the channel least of whose ground is
// as dark as its ink; one grey read unsurely to the channel it stands out in
// most: there grey's chain of its letters was not clear enough to read.
TEST(ColourChannels, AnUnsureLineGoesWhereItsInkStandsOutMost) {
    const std::vector<Component> letters = LetterRow(40, 60, 8, 20);
    auto draw = [&](int ink, int ground, bool specks) {
        Grey g{240, 100, std::vector<std::uint8_t>(240 * 100, static_cast<std::uint8_t>(ground))};
        auto fill = [&](int left, int top, int right, int bottom) {
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) {
                    g.px[static_cast<std::size_t>(y) * g.width + x] = static_cast<std::uint8_t>(ink);
                }
            }
        };
        for (const Component& c : letters) fill(c.left, c.top, c.right, c.bottom);
        // A pattern as dark as the print between and above the letters.
        for (int x = 30; specks && x < 210; x += 6) fill(x, 32, x + 2, 34);
        return g;
    };
    const Grey grey = draw(110, 170, false);
    const Grey contrasty = draw(20, 230, true);  // stands out most, its ground patterned
    const Grey clean = draw(90, 180, false);     // clearer than grey, its ground plain
    const std::vector<const Grey*> sources{&grey, &contrasty, &clean};
    EXPECT_EQ(ClearerChannel(sources, 2, letters), 2);
    EXPECT_EQ(ClearerChannel(sources, 2, letters, true), 1);
    const Grey dull = draw(100, 165, false);  // no clearer than grey
    const std::vector<const Grey*> none{&grey, &dull};
    EXPECT_EQ(ClearerChannel(none, 1, letters, true), 0);
}

}  // namespace
