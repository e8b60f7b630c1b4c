// A card's colour channels lined up with its grey picture.
#include "TessPicture.h"

#include <algorithm>
#include <cmath>

namespace plat::ocr::tess {

namespace {

constexpr int kSamplesPerSide = 48;
// The brightness of the colour must follow the grey this closely (a
// correlation): a grey made of the colour by any usual weighting does.
constexpr double kMinAgreement = 0.9;
// Channels further apart than this make a pixel coloured.
constexpr int kMinColourfulness = 24;

// A ground whose weakest channel is this share of its strongest at the
// most, and this many levels under it at the least, is of a strong colour.
// Tables and walls are greys, beige and wood, whose weakest channel is well
// over that share; a share of channels holds however light or dark the
// photograph was taken.
constexpr double kStrongColourShare = 0.25;
constexpr int kMinStrongColourSpread = 48;

std::uint8_t Widened(unsigned value, int bits) {
    return static_cast<std::uint8_t>((value << (8 - bits)) | (value >> (2 * bits - 8)));
}

// How closely the turned picture's brightness follows the grey's, over a
// grid of samples.
double Agreement(const GreyView& grey, const Grey& brightness) {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int n = 0;
    for (int j = 0; j < kSamplesPerSide; ++j) {
        const int y = (2 * j + 1) * grey.height / (2 * kSamplesPerSide);
        for (int i = 0; i < kSamplesPerSide; ++i) {
            const int x = (2 * i + 1) * grey.width / (2 * kSamplesPerSide);
            const double a = grey.pixels[static_cast<std::size_t>(y) * grey.stride + x];
            const double b = brightness.At(x, y);
            sx += a, sy += b, sxx += a * a, syy += b * b, sxy += a * b;
            ++n;
        }
    }
    const double vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
    if (vx <= 0 || vy <= 0) return 0;
    return (sxy - sx * sy / n) / std::sqrt(vx * vy);
}

}  // namespace

std::vector<Grey> ChannelsOver(const GreyView& grey, const ColourView& colour) {
    if (!colour.rgb565 || colour.width <= 0 || colour.height <= 0 || grey.width <= 0 || grey.height <= 0) return {};
    std::vector<Grey> channels(3);
    Grey brightness;
    for (Grey* g : {&channels[0], &channels[1], &channels[2], &brightness}) {
        g->width = colour.width;
        g->height = colour.height;
        g->px.resize(static_cast<std::size_t>(colour.width) * colour.height);
    }
    for (std::size_t i = 0; i < brightness.px.size(); ++i) {
        const unsigned word = colour.rgb565[i];
        const std::uint8_t r = Widened(word >> 11, 5), g = Widened((word >> 5) & 0x3F, 6), b = Widened(word & 0x1F, 5);
        channels[0].px[i] = r;
        channels[1].px[i] = g;
        channels[2].px[i] = b;
        brightness.px[i] = static_cast<std::uint8_t>((306 * r + 601 * g + 117 * b) >> 10);
    }
    // A grey picture offered as colour has nothing more to show.
    int colourful = 0;
    for (std::size_t i = 0; i < brightness.px.size(); i += 7) {
        const int r = channels[0].px[i], g = channels[1].px[i], b = channels[2].px[i];
        colourful += std::max({r, g, b}) - std::min({r, g, b}) > kMinColourfulness;
    }
    if (colourful == 0) return {};
    int best = -1;
    double bestAgreement = kMinAgreement;
    for (int q = 0; q < 4; ++q) {
        const bool across = q % 2 == 1;
        if ((across ? colour.height : colour.width) != grey.width || (across ? colour.width : colour.height) != grey.height) {
            continue;
        }
        const double agreement = Agreement(grey, TurnQuarters(brightness, q));
        if (agreement > bestAgreement) {
            bestAgreement = agreement;
            best = q;
        }
    }
    if (best < 0) return {};
    for (Grey& channel : channels) channel = TurnQuarters(channel, best);
    return channels;
}

Grey Saturation(const std::vector<Grey>& channels) {
    Grey out;
    if (channels.size() != 3) return out;
    out.width = channels[0].width;
    out.height = channels[0].height;
    out.px.resize(channels[0].px.size());
    const std::uint8_t* r = channels[0].px.data();
    const std::uint8_t* g = channels[1].px.data();
    const std::uint8_t* b = channels[2].px.data();
    for (std::size_t i = 0; i < out.px.size(); ++i) {
        out.px[i] = static_cast<std::uint8_t>(std::max({r[i], g[i], b[i]}) - std::min({r[i], g[i], b[i]}));
    }
    return out;
}

bool OnStrongColour(const FoundLine& line, const std::vector<const Grey*>& sources, int paper) {
    if (sources.size() < 4) return false;  // no colour offered
    const Grey& own = *sources[static_cast<std::size_t>(line.source)];
    double sum[3] = {0, 0, 0};
    long count = 0;
    for (const Component& k : line.letters) {
        const int pad = (k.bottom - k.top + 1) / 2;
        for (int y = std::max(0, k.top - pad); y <= std::min(own.height - 1, k.bottom + pad); ++y) {
            for (int x = std::max(0, k.left - pad); x <= std::min(own.width - 1, k.right + pad); ++x) {
                if (own.At(x, y) < paper) continue;
                for (int c = 0; c < 3; ++c) sum[c] += sources[static_cast<std::size_t>(c) + 1]->At(x, y);
                ++count;
            }
        }
    }
    if (count == 0) return false;
    const double strongest = std::max({sum[0], sum[1], sum[2]}) / static_cast<double>(count);
    const double weakest = std::min({sum[0], sum[1], sum[2]}) / static_cast<double>(count);
    return weakest <= kStrongColourShare * strongest && strongest - weakest >= kMinStrongColourSpread;
}

}  // namespace plat::ocr::tess
