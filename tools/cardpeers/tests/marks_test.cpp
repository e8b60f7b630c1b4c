// A picture's marks, dark and light, and their connected components.
#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "CardCorpus.h"
#include "TessPicture.h"
#include "TestPictures.h"

namespace {

using namespace plat::ocr::tess;

// A real photograph with light print on a band, a drawn card with dark
// plates, and a picture narrower than the window.
std::vector<std::pair<std::string, Grey>> Pictures() {
    std::vector<std::pair<std::string, Grey>> out;
    out.emplace_back("photograph", enginetests::GreyFromFile(std::string(LUM_TESTDATA) + "/cards/card-msr-zorn.jpg"));
    const cardgen::CorpusCard card = cardgen::MakeCorpusCard(2, 3, true);
    out.emplace_back("photographed corpus card", Grey{card.picture.width, card.picture.height, card.picture.px});
    Grey narrow{7, 40, std::vector<std::uint8_t>(7 * 40, 220)};
    for (int y = 10; y < 30; ++y) narrow.px[static_cast<std::size_t>(y) * 7 + 3] = 30;
    out.emplace_back("narrow", narrow);
    return out;
}

// Light marks are the dark marks of the picture in negative.
TEST(Marks, LightMarksAreTheNegativesDarkMarks) {
    for (const auto& [name, picture] : Pictures()) {
        ASSERT_FALSE(picture.px.empty()) << name << ": no picture (test data or card fonts missing)";
        Grey negative = picture;
        for (auto& p : negative.px) p = static_cast<std::uint8_t>(255 - p);
        std::vector<std::uint8_t> dark, light;
        MarksBothWays(picture, kMarkWindow, &dark, &light);
        EXPECT_EQ(DarkMarks(negative, kMarkWindow), light) << name;
        EXPECT_EQ(DarkMarks(picture, kMarkWindow), dark) << name;
        EXPECT_NE(0, std::count(dark.begin(), dark.end(), 1)) << name;
    }
}

// Each pixel against its own window summed pixel by pixel: dark below the
// window's mean less 12 % of it (14 at the least), light the same in
// negative, windows cut at the picture's edges. A card's corner (print,
// plate edges, the picture's own edges), the narrow picture, and a small
// window that leaves a middle to the rows and columns.
TEST(Marks, EachPixelAgainstItsWindowsMean) {
    const auto pictures = Pictures();
    const Grey& card = pictures[1].second;
    ASSERT_FALSE(card.px.empty());
    Grey corner{160, 90, {}};
    for (int y = 0; y < corner.height; ++y) {
        const auto* row = &card.px[static_cast<std::size_t>(y + 150) * card.width + 200];
        corner.px.insert(corner.px.end(), row, row + corner.width);
    }
    for (const auto& [name, picture, window] :
         {std::tuple{"corner", corner, kMarkWindow}, {"corner, window 5", corner, 5}, {"narrow", pictures[2].second, kMarkWindow}}) {
        std::vector<std::uint8_t> dark, light;
        MarksBothWays(picture, window, &dark, &light);
        const int w = picture.width, h = picture.height, r = window / 2;
        int wrong = 0, marked = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                long long sum = 0, n = 0;
                for (int yy = std::max(0, y - r); yy < std::min(h, y + r + 1); ++yy) {
                    for (int xx = std::max(0, x - r); xx < std::min(w, x + r + 1); ++xx, ++n) sum += picture.At(xx, yy);
                }
                const long long p = picture.At(x, y), negative = 255 * n - sum;
                const bool isDark = 100 * p * n < 100 * sum - std::max(1400 * n, 12 * sum);
                const bool isLight = 100 * (255 - p) * n < 100 * negative - std::max(1400 * n, 12 * negative);
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                wrong += (dark[i] != isDark) + (light[i] != isLight);
                marked += isDark + isLight;
            }
        }
        EXPECT_EQ(0, wrong) << name;
        EXPECT_GT(marked, 0) << name;
    }
}

// Components against Leptonica's 8-connected components of the same marks:
// the same boxes and pixel counts, in the order a row-by-row scan meets them.
TEST(Marks, ComponentsMatchLeptonica) {
    for (const auto& [name, picture] : Pictures()) {
        ASSERT_FALSE(picture.px.empty()) << name;
        for (const bool light : {false, true}) {
            std::vector<std::uint8_t> marks;
            MarksBothWays(picture, kMarkWindow, light ? nullptr : &marks, light ? &marks : nullptr);
            PIX* pix = pixCreate(picture.width, picture.height, 1);
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    if (marks[static_cast<std::size_t>(y) * picture.width + x]) pixSetPixel(pix, x, y, 1);
                }
            }
            PIXA* parts = nullptr;
            BOXA* boxes = pixConnComp(pix, &parts, 8);
            const std::vector<Component> found = Components(marks, picture.width, picture.height);
            ASSERT_EQ(boxaGetCount(boxes), static_cast<int>(found.size())) << name << (light ? " light" : " dark");
            for (std::size_t i = 0; i < found.size(); ++i) {
                l_int32 x = 0, y = 0, w = 0, h = 0, count = 0;
                boxaGetBoxGeometry(boxes, static_cast<int>(i), &x, &y, &w, &h);
                PIX* part = pixaGetPix(parts, static_cast<int>(i), L_CLONE);
                pixCountPixels(part, &count, nullptr);
                pixDestroy(&part);
                const Component& c = found[i];
                EXPECT_EQ((std::vector<int>{x, y, x + w - 1, y + h - 1, count}),
                          (std::vector<int>{c.left, c.top, c.right, c.bottom, c.area}))
                    << name << (light ? " light " : " dark ") << i;
                if (HasFailure()) break;
            }
            boxaDestroy(&boxes);
            pixaDestroy(&parts);
            pixDestroy(&pix);
        }
    }
}

// The marks shared by the card's turn tests and lines are those found one way at a time.
TEST(Marks, PictureMarksAreEachWaysMarks) {
    const auto pictures = Pictures();
    const Grey& picture = pictures[1].second;
    ASSERT_FALSE(picture.px.empty());
    auto boxes = [](const std::vector<Component>& marks) {
        std::vector<std::vector<int>> out;
        for (const Component& c : marks) out.push_back({c.left, c.top, c.right, c.bottom, c.area});
        return out;
    };
    const PictureMarks marks = PictureMarksOf(picture);
    EXPECT_EQ(boxes(MarksOf(picture, false)), boxes(marks.dark));
    EXPECT_EQ(boxes(MarksOf(picture, true)), boxes(marks.light));
    EXPECT_EQ(boxes(LettersAmong(picture, true, MarksOf(picture, true))), boxes(marks.lightLetters));
    EXPECT_FALSE(marks.lightLetters.empty());
}

}  // namespace

namespace {

// The letters of a picture's dark marks, as lines are chained from.
std::size_t LetterCount(const Grey& picture) {
    const std::vector<Component> dark = MarksOf(picture, false);
    return static_cast<std::size_t>(std::count_if(dark.begin(), dark.end(), LetterLike));
}

}  // namespace

// A drawn card's print crossed by fainter strokes (a watermark's waves, in
// pieces a few words long) that join its letters into marks no letter is
// like: parted from the strokes by its darker level, the print gives its
// letters again; print with no strokes, and marks within lines read
// already, are left as they are.
TEST(Marks, PrintIsPartedFromFainterStrokesJoinedToIt) {
    const cardgen::Picture drawn = cardgen::DrawCard(cardgen::CardText{}, cardgen::Distortion::Clean);
    ASSERT_FALSE(drawn.px.empty()) << "no font";
    const Grey clean{drawn.width, drawn.height, drawn.px};
    Grey waved = clean;
    constexpr int kSpacing = 23, kPiece = 240, kGap = 40;
    constexpr double kAmplitude = 8, kWavelength = 50, kHalfStroke = 1.2;
    for (int y = 0; y < waved.height; ++y) {
        for (int x = 0; x < waved.width; ++x) {
            const double wave = kAmplitude * std::sin(2 * std::acos(-1.0) * x / kWavelength);
            const double across = std::remainder(y - wave, kSpacing);
            const int row = static_cast<int>(std::lround((y - wave - across) / kSpacing));
            if (std::fabs(across) > kHalfStroke || (x + row * kPiece / 2) % (kPiece + kGap) >= kPiece) continue;
            std::uint8_t& p = waved.px[static_cast<std::size_t>(y) * waved.width + x];
            p = std::min<std::uint8_t>(p, 150);
        }
    }
    const std::size_t letters = LetterCount(clean);
    ASSERT_LT(2 * LetterCount(waved), letters) << "the waves should join the letters";
    PartedStrokes parted;
    const Grey apart = InkApart(waved, MarksOf(waved, false), {}, parted);
    ASSERT_FALSE(apart.px.empty());
    EXPECT_FALSE(parted.boxes.empty());
    // Where a wave passes between two letters closer than a soft edge's
    // reach on either side, they stay joined: most come apart.
    EXPECT_GT(4 * LetterCount(apart), 3 * letters) << LetterCount(apart) << " of " << letters;

    PartedStrokes none;
    EXPECT_TRUE(InkApart(clean, MarksOf(clean, false), {}, none).px.empty());
    EXPECT_TRUE(none.boxes.empty());
    const std::vector<plat::ocr::Box> whole{{0, 0, waved.width, waved.height}};
    EXPECT_TRUE(InkApart(waved, MarksOf(waved, false), whole, none).px.empty());
}
