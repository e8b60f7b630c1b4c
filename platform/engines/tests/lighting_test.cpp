// Evening out a strip's lighting: each pixel over the brightest paper near it,
// grain over a dim paper; undoing a blur.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "TessPicture.h"

namespace {

using namespace plat::ocr::tess;

// Each pixel scaled by the brightest pixel of the square of `radius` around
// it (cut at the picture's edges; 24 at the least), as a slow scan finds it.
TEST(Lighting, EachPixelIsScaledByTheBrightestAroundIt) {
    // Levels below `levels`: every level over every ground, the darkest
    // grounds too, where the least of 24 stands in.
    const struct {
        int width, height, radius, levels;
    } cases[] = {{40, 30, 8, 200}, {90, 12, 6, 200}, {7, 50, 25, 200}, {33, 33, 40, 200}, {1, 1, 8, 200},
                 {300, 40, 1, 256}, {200, 30, 2, 40}, {64, 64, 0, 256}};
    std::mt19937 random(7);
    for (const auto& c : cases) {
        Grey g{c.width, c.height, std::vector<std::uint8_t>(static_cast<std::size_t>(c.width) * c.height)};
        for (auto& p : g.px) p = static_cast<std::uint8_t>(random() % c.levels);
        const Grey out = NormaliseLighting(g, c.radius);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                int brightest = 24;
                for (int v = std::max(0, y - c.radius); v <= std::min(c.height - 1, y + c.radius); ++v) {
                    for (int u = std::max(0, x - c.radius); u <= std::min(c.width - 1, x + c.radius); ++u) {
                        brightest = std::max<int>(brightest, g.At(u, v));
                    }
                }
                wrong += out.At(x, y) != std::min(255, g.At(x, y) * 255 / brightest);
            }
        }
        EXPECT_EQ(0, wrong) << c.width << " x " << c.height << " radius " << c.radius;
    }
}

// A strip of print over paper of level `paper`, every fifth paper pixel a
// speck of level `speck`, the strokes' edges halfway to the paper.
Grey SpeckledStrip(int paper, int speck) {
    Grey g{60, 20, std::vector<std::uint8_t>(60 * 20)};
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            const bool stroke = y >= 5 && y < 15 && x % 6 == 2, edge = y >= 5 && y < 15 && x % 6 == 3;
            const int level = stroke ? 30 : edge ? (30 + paper) / 2 : (x + 3 * y) % 5 == 0 ? speck : paper;
            g.px[static_cast<std::size_t>(y) * g.width + x] = static_cast<std::uint8_t>(level);
        }
    }
    return g;
}

// On a dim paper the specks lighter than it become paper; the ink and the
// strokes' edges stay. Clean paper, however speckled, is left as it is.
TEST(Lighting, GrainOverDimPaperIsEvenedOut) {
    const struct {
        int paper, speck;
        bool evened;
    } cases[] = {{120, 250, true}, {kGrainyPaper - 1, 255, true}, {kGrainyPaper, 255, false}, {220, 255, false}};
    for (const auto& c : cases) {
        const Grey before = SpeckledStrip(c.paper, c.speck);
        Grey after = before;
        EvenGrainyPaper(after);
        for (std::size_t i = 0; i < before.px.size(); ++i) {
            const int expected = c.evened && before.px[i] == c.speck ? c.paper : before.px[i];
            ASSERT_EQ(expected, after.px[i]) << "paper " << c.paper << " pixel " << i;
        }
    }
    Grey empty;
    EvenGrainyPaper(empty);
    EXPECT_TRUE(empty.px.empty());
}

// A Gaussian blur as a direct sum over the whole kernel, edges repeated.
Grey Blurred(const Grey& g, double sigma) {
    const int r = static_cast<int>(std::ceil(4 * sigma));
    Grey out = g;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            double sum = 0, weights = 0;
            for (int v = -r; v <= r; ++v) {
                for (int u = -r; u <= r; ++u) {
                    const double w = std::exp(-(u * u + v * v) / (2 * sigma * sigma));
                    sum += w * g.At(std::clamp(x + u, 0, g.width - 1), std::clamp(y + v, 0, g.height - 1));
                    weights += w;
                }
            }
            out.px[static_cast<std::size_t>(y) * g.width + x] = static_cast<std::uint8_t>(std::lround(sum / weights));
        }
    }
    return out;
}

long Difference(const Grey& a, const Grey& b) {
    long d = 0;
    for (std::size_t i = 0; i < a.px.size(); ++i) d += std::abs(a.px[i] - b.px[i]);
    return d;
}

// Strokes one and two pixels wide, a blur as wide as they are: undone, the
// picture comes back a third nearer its sharp self at least, whatever its paper's grey.
// A picture with no ink to speak of is left as it is.
TEST(Deblurring, ABlurredDrawingComesBackNearItsSharpSelf) {
    for (const int paper : {255, 200}) {
        Grey sharp{96, 32, std::vector<std::uint8_t>(96 * 32, static_cast<std::uint8_t>(paper))};
        for (int x = 8; x < 88; x += 5) {
            const int width = 1 + (x / 5) % 2;
            for (int y = 8; y < 24; ++y) {
                for (int k = 0; k < width; ++k) sharp.px[static_cast<std::size_t>(y) * 96 + x + k] = 40;
            }
        }
        const Grey blurred = Blurred(sharp, 1.3);
        const Grey restored = Deblurred(blurred, 1.3, 15);
        EXPECT_LT(3 * Difference(restored, sharp), 2 * Difference(blurred, sharp)) << "paper " << paper;
    }
    Grey plain{20, 10, std::vector<std::uint8_t>(200, 180)};
    plain.px[55] = 176;
    EXPECT_EQ(plain.px, Deblurred(plain, 1.5, 10).px);
}

}  // namespace
