// Marks around a card line judged against the line's own letters beside
// them, square to the line.
#include "TessPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat::ocr::tess {
namespace {

constexpr double kLetterBandSlack = 0.6;  // of the letters' height square to the line
// A mark taller than the line's letters and as wide as two of them is a
// picture's part, however it was chained with them, where it reaches this
// many letter heights past the others across.
constexpr double kPictureHeight = 1.25;
constexpr double kPictureWidth = 2.0;
constexpr double kPicturePast = 0.5;
// A picture's part whose middle stands this many letter heights off the
// print's middle across the line.
constexpr double kPictureOffMiddle = 0.3;

struct Band {
    double t, lo, hi;  // along the line; across it, the mark's height square to the line
};

// A mark's place along the line and its extent across it: the box's height
// less what the lean of the mark's length adds to it.
Band BandOf(const Component& k, double c, double s) {
    const double x = (k.left + k.right + 1) / 2.0, y = (k.top + k.bottom + 1) / 2.0;
    const double bw = k.right - k.left + 1, bh = k.bottom - k.top + 1;
    const double ac = std::fabs(c), as = std::fabs(s);
    const double square = std::clamp((bh * ac - bw * as) / std::max(0.5, ac * ac - as * as), 0.25 * bh, bh);
    const double n = -x * s + y * c;
    return {x * c + y * s, n - square / 2, n + square / 2};
}

}  // namespace

bool NearTheLettersBeside(const Component& mark, const Strip& strip, const std::vector<Component>& letters) {
    const double c = std::cos(strip.angle), s = std::sin(strip.angle);
    const Band m = BandOf(mark, c, s);
    double lo = 1e18, hi = -1e18;
    std::vector<double> heights;
    const double reach = 2.0 * strip.median + (mark.right - mark.left + 1) / 2.0;
    for (const Component& k : letters) {
        const Band b = BandOf(k, c, s);
        if (std::fabs(b.t - m.t) > reach + (k.right - k.left + 1) / 2.0) continue;
        lo = std::min(lo, b.lo);
        hi = std::max(hi, b.hi);
        heights.push_back(b.hi - b.lo);
    }
    if (heights.empty()) return true;
    // Ascenders, capitals and descenders beside small letters.
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const double slack = kLetterBandSlack * heights[heights.size() / 2];
    return m.lo >= lo - slack && m.hi <= hi + slack;
}

LinePrint ExtentOf(const Component& k, double c, double s) {
    LinePrint e{1e18, -1e18, 1e18, -1e18};
    for (const double x : {double(k.left), double(k.right + 1)}) {
        for (const double y : {double(k.top), double(k.bottom + 1)}) {
            e.lo = std::min(e.lo, -x * s + y * c);
            e.hi = std::max(e.hi, -x * s + y * c);
            e.start = std::min(e.start, x * c + y * s);
            e.end = std::max(e.end, x * c + y * s);
        }
    }
    return e;
}

namespace {

// A mark taller than the line's letters and as wide as two of them.
bool PictureMark(const Component& k, const Strip& strip) {
    return k.bottom - k.top + 1 > kPictureHeight * strip.median && k.right - k.left + 1 > kPictureWidth * strip.median;
}

}  // namespace

LinePrint PrintOf(const Strip& strip, const std::vector<Component>& letters) {
    const double c = std::cos(strip.angle), s = std::sin(strip.angle);
    LinePrint print{1e18, -1e18, 1e18, -1e18};
    auto take = [&](const Component& k) {
        const LinePrint e = ExtentOf(k, c, s);
        print.lo = std::min(print.lo, e.lo);
        print.hi = std::max(print.hi, e.hi);
        print.start = std::min(print.start, e.start);
        print.end = std::max(print.end, e.end);
    };
    // Small print's letters run together by blur are marks as large.
    if (strip.median > kMaxSmallPrintLetter) {
        for (const Component& k : letters) {
            if (!PictureMark(k, strip)) take(k);
        }
    }
    if (print.lo > print.hi) return {strip.nMin, strip.nMax, strip.tMin, strip.tMax};
    // A large mark within the print's reach across is its own: a logo's joined letters.
    const LinePrint others = print;
    const double past = kPicturePast * strip.median;
    for (const Component& k : letters) {
        if (!PictureMark(k, strip)) continue;
        const LinePrint e = ExtentOf(k, c, s);
        if (e.lo >= others.lo - past && e.hi <= others.hi + past) take(k);
    }
    return print;
}

bool ShownWhole(const Component& k, const Strip& strip, const LinePrint& print, int pad, LinePrint& shown) {
    const double c = std::cos(strip.angle), s = std::sin(strip.angle);
    const double past = kPicturePast * strip.median;
    const LinePrint e = ExtentOf(k, c, s);
    shown = {print.lo - past, print.hi + past, -1e18, 1e18};
    // A picture's part the print does not hold, standing off the print's
    // middle (a bar under it; not a word of joined letters past the
    // others), shows only beside its letters.
    const double x = (k.left + k.right + 1) / 2.0, y = (k.top + k.bottom + 1) / 2.0;
    const double off = std::abs(-x * s + y * c - (print.lo + print.hi) / 2);
    if (PictureMark(k, strip) && (e.lo < print.lo || e.hi > print.hi) && off > kPictureOffMiddle * strip.median) {
        shown.start = print.start - pad;
        shown.end = print.end + pad;
    }
    return e.lo >= shown.lo && e.hi <= shown.hi && e.start >= shown.start && e.end <= shown.end;
}

}  // namespace plat::ocr::tess
