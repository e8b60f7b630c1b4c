#include "Binarizer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "ocrchecks/CheckLog.h"
#include "Compass.h"
#include "ocrchecks/ImageChecks.h"
#include "plat/also_avx2.h"

// The windows' loops are built for AVX2 as well, and so is each function the
// binarisation calls, or it is no longer inlined into the AVX2 copy.

namespace ocrchecks {

namespace {

constexpr int kWindowSide = kWindowReach + 1;
constexpr int kColumnScale = 115;  // a column's threshold: 115 % of the mean around its marks

// Marks strong edges with the darkest pixel of their neighbourhood; the rest is white.
LUM_ALSO_AVX2
void MarkEdges(const std::uint8_t* src, int w, int h, std::uint8_t* work) {
    std::memset(work, 255, static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 1; y < h - 1; ++y) {
        const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(y) * w;
        std::uint8_t* out = work + static_cast<std::ptrdiff_t>(y) * w;
        for (int x = 1; x < w - 1; ++x) {
            const std::uint8_t* p = row + x;
            if (!NoWhiteAboveOrBelow(p, w) || CompassResponse(p, w) <= kMarkResponse) {
                continue;
            }
            out[x] = std::min({p[-w - 1], p[-w], p[-w + 1], p[-1], p[0], p[1], p[w - 1], p[w],
                               p[w + 1]});
        }
    }
}

// The sums of a band of rows, column by column, that the windows along the
// band share: the source's levels, each column's level at each row (with
// the source around it), and the marks with the source around them. A
// window that rewrites its part of the work picture sets its columns'
// values: a column's marks are then its levels up to the value, and the
// work picture's pixels are written only as their rows leave the last band
// (or at the end), from the last value their column took while they were
// in a band. The next band takes the rows it leaves out and adds the rows
// it takes in.
class BandColumns {
public:
    BandColumns(const std::uint8_t* src, std::uint8_t* work, int w, int h, int x0, int x1)
        : src_(src), work_(work), w_(w), x0_(x0), x1_(x1),
          ints_(new (std::nothrow) int[5 * static_cast<std::size_t>(w)]()),
          levels_(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(w) * kSlots]),
          around_(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(w) * kSlots]),
          entered_(new (std::nothrow) int[static_cast<std::size_t>(std::max(h, 1))]) {
        if (!Ready()) return;
        std::fill(ints_.get() + 3 * w, ints_.get() + 4 * w, -1);
        std::fill(levels_.get(), levels_.get() + static_cast<std::size_t>(w) * kSlots, kEmpty);
        std::fill(around_.get(), around_.get() + static_cast<std::size_t>(w) * kSlots, 0);
    }

    bool Ready() const { return ints_ && levels_ && around_ && entered_; }
    int Top() const { return y0_; }
    int Bottom() const { return y1_; }
    int Level(int x) const { return ints_[x]; }
    int Marks(int x) const { return ints_[w_ + x]; }
    int Around(int x) const { return ints_[2 * w_ + x]; }

    // Moves the band to rows y0..y1, lower than before (or first).
    void MoveTo(int y0, int y1) {
        const int keptTop = std::max(y0, y0_), keptBottom = y1_;
        for (int y = y0_; y <= y1_; ++y) {
            if (y < keptTop) Row(y, -1);
        }
        ++band_;
        for (int y = y0; y <= y1; ++y) {
            if (y > keptBottom) {
                entered_[y] = band_;
                Row(y, +1);
            }
        }
        y0_ = y0;
        y1_ = y1;
    }

    // Columns x0..x1 of the band take the values: a pixel is white where
    // the source is lighter than its column's value, else the source's.
    void Rewrite(int x0, int x1, const int* value) {
        int* marks = ints_.get() + w_;
        int* around = ints_.get() + 2 * w_;
        int* band = ints_.get() + 3 * w_;
        int* taken = ints_.get() + 4 * w_;
        for (int x = x0; x <= x1; ++x) {
            const int v = value[x - x0];
            // Marked: the source kept and not white (an empty slot is white).
            const std::uint16_t limit = static_cast<std::uint16_t>(std::clamp(v, -1, 254) + 1);
            const std::uint16_t* levels = Levels(x);
            const std::uint16_t* beside = Beside(x);
            std::uint16_t n = 0, sum = 0;
            for (int k = 0; k < kSlots; ++k) {
                const std::uint16_t in = levels[k] < limit ? 0xFFFF : 0;
                n = static_cast<std::uint16_t>(n - in);
                sum = static_cast<std::uint16_t>(sum + (beside[k] & in));
            }
            marks[x] = n;
            around[x] = sum;
            band[x] = band_;
            taken[x] = v;
        }
    }

    // The number and the sum of column x's levels below `limit`.
    void Below(int x, int limit, int& count, int& sum) const {
        if (limit > kEmpty) {
            count += rows_;
            sum += Level(x);
            return;
        }
        const std::uint16_t* levels = Levels(x);
        const std::uint16_t bound = static_cast<std::uint16_t>(std::max(limit, 0));
        std::uint16_t n = 0, below = 0;
        for (int k = 0; k < kSlots; ++k) {
            const std::uint16_t in = levels[k] < bound ? 0xFFFF : 0;
            n = static_cast<std::uint16_t>(n - in);
            below = static_cast<std::uint16_t>(below + (levels[k] & in));
        }
        count += n;
        sum += below;
    }

    // The rows still in the band written as their columns' values left them.
    void Finish() {
        for (int y = y0_; y <= y1_; ++y) {
            std::uint8_t* k = work_ + static_cast<std::ptrdiff_t>(y) * w_;
            for (int x = x0_; x <= x1_; ++x) k[x] = Work(y, x);
        }
    }

private:
    // A column's levels in slots, a row's slot its number modulo the band's
    // height, unordered: the counts below a limit take every slot at once,
    // 16 bits each (21 rows' sums of three pixels stay below 2^14), eight
    // to a step: as many slots as a band has rows, rounded up to eight. An
    // empty slot is white, counted below no limit up to it; past it, every
    // level of the column is.
    static constexpr int kSlots = (kWindowSide + 7) / 8 * 8;
    static_assert(kWindowSide <= kSlots && kWindowSide * 3 * 255 < 65536);
    static constexpr std::uint16_t kEmpty = 255;
    std::uint16_t* Levels(int x) const { return levels_.get() + static_cast<std::ptrdiff_t>(x) * kSlots; }
    // The source around each level: the three pixels' sum.
    std::uint16_t* Beside(int x) const { return around_.get() + static_cast<std::ptrdiff_t>(x) * kSlots; }

    // The work picture's pixel as it stands: the last value its column took
    // while its row was in a band, else as it was before the windows.
    std::uint8_t Work(int y, int x) const {
        const std::uint8_t s = src_[static_cast<std::ptrdiff_t>(y) * w_ + x];
        if (ints_[3 * w_ + x] >= entered_[y]) return s > ints_[4 * w_ + x] ? 255 : s;
        return work_[static_cast<std::ptrdiff_t>(y) * w_ + x];
    }

    // Row y taken out of the band's sums (-1), written as it stands, or
    // added to them (+1).
    void Row(int y, int sign) {
        const std::uint8_t* s = src_ + static_cast<std::ptrdiff_t>(y) * w_;
        std::uint8_t* k = work_ + static_cast<std::ptrdiff_t>(y) * w_;
        int* level = ints_.get();
        int* marks = level + w_;
        int* around = level + 2 * w_;
        for (int x = x0_; x <= x1_; ++x) {
            if (sign < 0) k[x] = Work(y, x);
            const int marked = k[x] != 255;
            const int three = s[x - 1] + s[x] + s[x + 1];
            level[x] += sign * s[x];
            marks[x] += sign * marked;
            around[x] += sign * marked * three;
            const std::ptrdiff_t slot = static_cast<std::ptrdiff_t>(x) * kSlots + y % kWindowSide;
            levels_[slot] = sign < 0 ? kEmpty : s[x];
            around_[slot] = static_cast<std::uint16_t>(sign < 0 ? 0 : three);
        }
        rows_ += sign;
    }

    const std::uint8_t* src_;
    std::uint8_t* work_;
    int w_, x0_, x1_;
    int y0_ = 0, y1_ = -1, rows_ = 0, band_ = -1;
    std::unique_ptr<int[]> ints_;  // levels, marks, around, band and value of each column's last rewrite
    std::unique_ptr<std::uint16_t[]> levels_;
    std::unique_ptr<std::uint16_t[]> around_;
    std::unique_ptr<int[]> entered_;  // the band each row came in with
};

// One window of the adaptive threshold, columns x0..x1 of the band (both included).
LUM_ALSO_AVX2
void ThresholdWindow(BandColumns& band, int x0, int x1) {
    const int y0 = band.Top(), y1 = band.Bottom();
    const int columns = x1 - x0 + 1;
    const int rows = y1 - y0 + 1;

    int counted = 0;
    for (int c = 0; c < columns; ++c) counted += band.Marks(x0 + c) > kCountedColumnPixels;
    if (counted < kMinCountedColumns) {
        return;  // too few marks: the window leaves the work picture as it is
    }
    int value[kWindowSide];
    for (int c = 0; c < columns; ++c) {
        const int marks = band.Marks(x0 + c);
        value[c] = marks > 0 ? kColumnScale * band.Around(x0 + c) / (100 * 3 * marks) : 0;
    }
    int sum = 0;
    for (int c = 0; c < columns; ++c) sum += band.Level(x0 + c);

    // The mean divides by (rows - 1) x (columns - 1), as the window's nominal
    // size; a span of one pixel divides by 1 there.
    const int base = sum / (std::max(rows - 1, 1) * std::max(columns - 1, 1)) * 9 / 10;
    int darkSum = 0;
    int darkCount = 0;
    for (int x = x0; x <= x1; ++x) band.Below(x, base, darkCount, darkSum);
    const int limit = base + (darkCount > 0 ? darkSum / darkCount : base);

    // Smoothing walks left to right over overlapping pairs, each pair seeing
    // the value its left neighbour pair left behind.
    for (int c = 0; c + 1 < columns; ++c) {
        if (value[c] > 0 && value[c + 1] > 0) {
            value[c] = value[c + 1] = (value[c] + value[c + 1]) / 2;
        }
    }
    for (int c = 0; c < columns; ++c) {
        value[c] = std::min(value[c], limit / 2);
    }

    // A gap of at most 16 columns takes the mean of its neighbours, or the one it has.
    for (int c = 0; c < columns;) {
        if (value[c] != 0) {
            ++c;
            continue;
        }
        int end = c;
        while (end < columns && value[end] == 0) {
            ++end;
        }
        if (end - c <= kMaxGapColumns) {
            const int left = c > 0 ? value[c - 1] : 0;
            const int right = end < columns ? value[end] : 0;
            const int fill = left == 0 ? right : right == 0 ? left : (left + right) / 2;
            std::fill(value + c, value + end, fill);
        }
        c = end;
    }

    band.Rewrite(x0, x1, value);
}

}  // namespace

LUM_ALSO_AVX2
bool BinarizeInto(const std::uint8_t* src, int width, int height, std::uint8_t* work) {
    // Windows run row by row and read the marks earlier windows rewrote.
    const int lastX = width - 1 - kWindowMargin;
    const int lastY = height - 1 - kWindowMargin;
    BandColumns band(src, work, width, height, kWindowMargin, lastX);
    if (!band.Ready()) return false;
    MarkEdges(src, width, height, work);
    for (int y0 = kWindowMargin; y0 <= lastY; y0 += kWindowStep) {
        band.MoveTo(y0, std::min(y0 + kWindowReach, lastY));
        for (int x0 = kWindowMargin; x0 <= lastX; x0 += kWindowStep) {
            ThresholdWindow(band, x0, std::min(x0 + kWindowReach, lastX));
        }
    }
    band.Finish();
    return true;
}

std::int32_t Binarize(GreyImage* image) {
    if (image == nullptr || image->data == nullptr) {
        CheckLog("[TRAVEK] Binarize rsImg is NULL\n");
        return 0;
    }
    if (image->width <= 0 || image->height <= 0) {
        return 0;
    }
    const std::size_t size =
        static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
    std::unique_ptr<std::uint8_t[]> work(new (std::nothrow) std::uint8_t[size]);
    if (!work || !BinarizeInto(image->data, image->width, image->height, work.get())) {
        return 0;
    }
    std::memcpy(image->data, work.get(), size);
    return 0;
}

}  // namespace ocrchecks
