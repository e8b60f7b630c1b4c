// Lighting evened out, sharpening, and a blur undone: what a picture's
// grey goes through before its marks are found or a line is read.
#include "TessPicture.h"

#include "plat/also_avx2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace plat::ocr::tess {

namespace {

// Running maximum over `radius` either side along each row: the maxima of
// runs of 1, 2, 4... pixels, each from two runs of half its length, give
// every window's from two runs that overlap (pixels past the row's ends
// count as 0, which never wins). Each step is one pass along the row, many
// pixels a step.
LUM_ALSO_AVX2
void MaxAlong(std::vector<std::uint8_t>& px, int width, int height, int radius) {
    const int k = 2 * radius + 1, n = width + 2 * radius;
    int run = 1;
    while (run <= k / 2) run *= 2;
    std::vector<std::uint8_t> runs(static_cast<std::size_t>(n), 0), longer(runs.size());
    for (int l = 0; l < height; ++l) {
        std::uint8_t* line = &px[static_cast<std::size_t>(l) * width];
        std::fill(runs.begin(), runs.begin() + radius, std::uint8_t{0});
        std::copy(line, line + width, runs.begin() + radius);
        std::fill(runs.begin() + radius + width, runs.end(), std::uint8_t{0});
        // runs[i]: the largest of the `length` pixels from i, for i up to n - length.
        for (int length = 1; length < run; length *= 2) {
            const std::uint8_t* a = runs.data();
            std::uint8_t* b = longer.data();
            for (int i = 0; i + 2 * length <= n; ++i) b[i] = std::max(a[i], a[i + length]);
            runs.swap(longer);
        }
        for (int i = 0; i < width; ++i) line[i] = std::max(runs[i], runs[i + k - run]);
    }
}

// Running maximum over `radius` rows either side, a whole row at a time:
// the maxima within blocks of one window's rows, from each block's start
// and from its end, give every window's from two rows (rows past the
// picture's edges count as 0, which never wins).
void MaxDown(std::vector<std::uint8_t>& px, int width, int height, int radius) {
    const int k = 2 * radius + 1, n = height + 2 * radius;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::vector<std::uint8_t> zeros(w, 0);
    auto row = [&](int i) { return i < radius || i >= radius + height ? zeros.data() : &px[(i - radius) * w]; };
    std::vector<std::uint8_t> fromStart(static_cast<std::size_t>(n) * w), toEnd(static_cast<std::size_t>(n) * w);
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* in = row(i);
        std::uint8_t* out = &fromStart[i * w];
        if (i % k == 0) {
            std::copy(in, in + w, out);
        } else {
            const std::uint8_t* before = out - w;
            for (std::size_t x = 0; x < w; ++x) out[x] = std::max(before[x], in[x]);
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        const std::uint8_t* in = row(i);
        std::uint8_t* out = &toEnd[i * w];
        if (i % k == k - 1 || i == n - 1) {
            std::copy(in, in + w, out);
        } else {
            const std::uint8_t* after = out + w;
            for (std::size_t x = 0; x < w; ++x) out[x] = std::max(after[x], in[x]);
        }
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* a = &toEnd[y * w];
        const std::uint8_t* b = &fromStart[(y + 2 * radius) * w];
        std::uint8_t* out = &px[y * w];
        for (std::size_t x = 0; x < w; ++x) out[x] = std::max(a[x], b[x]);
    }
}

// Each level over its ground: the quotient of whole numbers below 2^16 by
// one of 24 to 255 is never within a float's error of the next whole
// number, so the float's quotient cut to a whole number is the exact one.
LUM_ALSO_AVX2
void ScaleByGround(const std::uint8_t* levels, const std::uint8_t* ground, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const float bg = static_cast<float>(std::max<int>(ground[i], 24));
        const int scaled = static_cast<int>(static_cast<float>(levels[i] * 255) / bg);
        out[i] = static_cast<std::uint8_t>(std::min(255, scaled));
    }
}

}  // namespace

Grey NormaliseLighting(const Grey& g, int radius) {
    std::vector<std::uint8_t> background = g.px;
    MaxAlong(background, g.width, g.height, radius);
    MaxDown(background, g.width, g.height, radius);
    Grey out = g;
    ScaleByGround(g.px.data(), background.data(), out.px.data(), out.px.size());
    return out;
}

void EvenGrainyPaper(Grey& strip) {
    std::array<int, 256> histogram{};
    for (const std::uint8_t p : strip.px) ++histogram[p];
    const int paper = LightestPartLevel(histogram, static_cast<int>(strip.px.size()), 4);
    if (paper >= kGrainyPaper) return;
    const auto level = static_cast<std::uint8_t>(paper);
    for (std::uint8_t& p : strip.px) p = std::min(p, level);
}

Grey Sharpened(const Grey& g, double amount, int radius) {
    radius = std::max(1, radius);
    const int w = g.width, h = g.height;
    std::vector<std::uint32_t> sum(static_cast<std::size_t>(w + 1) * (h + 1), 0);
    for (int y = 0; y < h; ++y) {
        std::uint32_t row = 0;
        for (int x = 0; x < w; ++x) {
            row += g.At(x, y);
            sum[static_cast<std::size_t>(y + 1) * (w + 1) + x + 1] = sum[static_cast<std::size_t>(y) * (w + 1) + x + 1] + row;
        }
    }
    Grey out = g;
    for (int y = radius; y + radius < h; ++y) {
        for (int x = radius; x + radius < w; ++x) {
            const std::size_t top = static_cast<std::size_t>(y - radius) * (w + 1), bottom = static_cast<std::size_t>(y + radius + 1) * (w + 1);
            const std::uint32_t box = sum[bottom + x + radius + 1] - sum[bottom + x - radius] - sum[top + x + radius + 1] + sum[top + x - radius];
            const double mean = box / double((2 * radius + 1) * (2 * radius + 1));
            const double v = g.At(x, y) + amount * (g.At(x, y) - mean);
            out.px[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
    return out;
}

namespace {

// Separable Gaussian blur of a float plane, edges repeated.
LUM_ALSO_AVX2
void GaussianBlur(const std::vector<float>& in, std::vector<float>& out, int w, int h,
                  const std::vector<float>& kernel, std::vector<float>& row) {
    const int r = static_cast<int>(kernel.size()) / 2;
    row.resize(in.size());
    // Along a row the middle, whose taps all fall within it, is summed tap
    // by tap over the whole span: each sum is taken in the same order as at
    // the edges, where the taps are cut at the row's ends.
    const int from = std::min(r, w), to = std::max(from, w - r);
    for (int y = 0; y < h; ++y) {
        const float* src = &in[static_cast<std::size_t>(y) * w];
        float* dst = &row[static_cast<std::size_t>(y) * w];
        auto edge = [&](int x) {
            float sum = 0;
            for (int k = -r; k <= r; ++k) sum += kernel[k + r] * src[std::clamp(x + k, 0, w - 1)];
            dst[x] = sum;
        };
        for (int x = 0; x < from; ++x) edge(x);
        for (int x = to; x < w; ++x) edge(x);
        std::fill(dst + from, dst + to, 0.0f);
        for (int k = -r; k <= r; ++k) {
            const float weight = kernel[k + r];
            for (int x = from; x < to; ++x) dst[x] += weight * src[x + k];
        }
    }
    out.resize(in.size());
    for (int y = 0; y < h; ++y) {
        float* dst = &out[static_cast<std::size_t>(y) * w];
        std::fill(dst, dst + w, 0.0f);
        for (int k = -r; k <= r; ++k) {
            const float* src = &row[static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w];
            const float weight = kernel[k + r];
            for (int x = 0; x < w; ++x) dst[x] += weight * src[x];
        }
    }
}

}  // namespace

Grey Deblurred(const Grey& g, double sigma, int iterations) {
    const int w = g.width, h = g.height;
    if (w <= 0 || h <= 0 || sigma <= 0) return g;
    const int r = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<float> kernel(static_cast<std::size_t>(2 * r + 1));
    float total = 0;
    for (int k = -r; k <= r; ++k) total += kernel[k + r] = static_cast<float>(std::exp(-k * k / (2 * sigma * sigma)));
    for (float& k : kernel) k /= total;
    // Ink as the signal over paper taken as nothing: a ground left under the
    // ink would hold the steps back. Paper is the level most samples reach,
    // ink the darkest few.
    std::vector<int> histogram(256, 0);
    for (const std::uint8_t p : g.px) ++histogram[p];
    int paper = 255, ink = 0;
    for (long seen = 0; paper > 0 && (seen += histogram[paper]) * 10 < static_cast<long>(g.px.size());) --paper;
    for (long seen = 0; ink < 255 && (seen += histogram[ink]) * 50 < static_cast<long>(g.px.size());) ++ink;
    if (paper - ink < 8) return g;
    constexpr float kFloor = 1e-3f;
    std::vector<float> observed(g.px.size()), estimate, blurred, ratio, row;
    for (std::size_t i = 0; i < g.px.size(); ++i) {
        observed[i] = std::clamp((paper - g.px[i]) / static_cast<float>(paper - ink), 0.0f, 1.0f) + kFloor;
    }
    estimate = observed;
    for (int step = 0; step < iterations; ++step) {
        GaussianBlur(estimate, blurred, w, h, kernel, row);
        for (std::size_t i = 0; i < blurred.size(); ++i) blurred[i] = observed[i] / std::max(blurred[i], 1e-6f);
        GaussianBlur(blurred, ratio, w, h, kernel, row);
        for (std::size_t i = 0; i < estimate.size(); ++i) estimate[i] *= ratio[i];
    }
    // Back on the picture's own levels, the ink's darkest as dark as it was.
    Grey out = g;
    for (std::size_t i = 0; i < out.px.size(); ++i) {
        const double level = paper - (estimate[i] - kFloor) * (paper - ink);
        out.px[i] = static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
    }
    return out;
}

}  // namespace plat::ocr::tess
