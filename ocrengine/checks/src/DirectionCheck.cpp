/*
 * Decides whether the text in a grey picture runs across or down, and turns the full picture a
 * quarter turn clockwise when it does not run across. DetectCardType checks its input and calls
 * FindLines. FindLines shrinks pictures of 320000 pixels or more to 320 wide, binarises them with
 * BinarizeInto, collects text-line boxes with FindTextLines and scales those boxes back to source
 * pixels. Vote then scores the boxes by their shape. CheckImageDirection runs this on the small
 * picture and rotates only the full one.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "Binarizer.h"
#include "ocrchecks/CheckLog.h"
#include "TextLines.h"
#include "ocrchecks/ImageChecks.h"

namespace ocrchecks {

namespace {

// Compared against width * height. For example, 800 x 600 = 480000 is scaled, while 500 x 600 =
// 300000 is used as it is.
constexpr long long kScaleFromPixels = 320000;  // pictures this big are looked at 320 wide
constexpr int kScaledWidth = 320;
constexpr double kScaleBack = 0.003125;         // 1 / 320

// DetectCardType returns these values as they stand in mode 1; in any other mode it returns 1 for
// kHorizontal and 0 for kVertical.
enum Direction : std::int32_t { kHorizontal = 0, kVertical = 1, kUndecided = 2 };

// A region of an 8-bit (depth flag 0) picture for the nearest-neighbour scaler.
struct PlaneRect {
    std::int32_t stride;
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    std::uint8_t* pixels;
    std::int32_t depthFlag;
};

// Returns without writing anything when either depth flag is non-zero or either rectangle is
// empty. Otherwise it copies when the sizes match, or samples nearest neighbours with truncating
// integer steps. For example, shrinking 800 to 320 wide reads source column 799 * 800 / 320 = 1997
// / 800... that is, for destination column 319 it reads 319 * 800 / 320 = 797.
void ScalePlane(const PlaneRect& src, const PlaneRect& dst) {
    if (src.depthFlag != 0 || dst.depthFlag != 0) {
        return;
    }
    const long long sw = src.right - src.left, sh = src.bottom - src.top;
    const long long dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
        return;
    }
    auto srcRow = [&](long long y) { return src.pixels + (src.top + y) * src.stride + src.left; };
    auto dstRow = [&](long long y) { return dst.pixels + (dst.top + y) * dst.stride + dst.left; };
    if (sw == dw && sh == dh) {
        // One memcpy is enough only when both planes are packed rows that start at the origin.
        if (src.stride == sw && dst.stride == dw && src.left == 0 && src.top == 0 &&
            dst.left == 0 && dst.top == 0) {
            std::memcpy(dst.pixels, src.pixels, static_cast<std::size_t>(sw * sh));
        } else {
            for (long long y = 0; y < dh; ++y) {
                std::memcpy(dstRow(y), srcRow(y), static_cast<std::size_t>(dw));
            }
        }
        return;
    }
    // Exact integer factors: no rounding drift at the last column or row.
    for (long long y = 0; y < dh; ++y) {
        const std::uint8_t* in = srcRow(y * sh / dh);
        std::uint8_t* out = dstRow(y);
        for (long long x = 0; x < dw; ++x) {
            out[x] = in[x * sw / dw];
        }
    }
}

// A quarter turn clockwise: new (row i, column j) = old (row h - 1 - j, column i).
bool TurnClockwise(GreyImage& image) {
    const long long w = image.width, h = image.height;
    const auto size = static_cast<std::size_t>(w * h);
    // Returns false with the picture unchanged when the w * h scratch buffer cannot be had.
    std::unique_ptr<std::uint8_t[]> work(new (std::nothrow) std::uint8_t[size]);
    if (!work) {
        return false;
    }
    for (long long i = 0; i < w; ++i) {
        std::uint8_t* out = work.get() + i * h;
        for (long long j = 0; j < h; ++j) {
            out[j] = image.data[(h - 1 - j) * w + i];
        }
    }
    // The turned picture has the same byte count, so it goes back into the caller's buffer, and
    // width and height then swap.
    std::memcpy(image.data, work.get(), size);
    image.width = static_cast<std::int32_t>(h);
    image.height = static_cast<std::int32_t>(w);
    return true;
}

// Boxes vote by aspect ratio. For example, 100 x 20 gives horizontal 4, 50 x 20 gives horizontal
// 3, and 20 x 30 gives vertical 1. A box at most twice as wide as it is tall, but not narrower
// than it is tall, such as 30 x 20, casts no vote. Ties, including no boxes at all, are undecided.
std::int32_t Vote(const std::vector<CheckRect>& lines) {
    if (lines.empty()) {
        return kUndecided;
    }
    long long horizontal = 0, vertical = 0;
    for (const CheckRect& r : lines) {
        const long long width = static_cast<long long>(r.right) - r.left;
        const long long height = static_cast<long long>(r.bottom) - r.top;
        if (width > 3 * height) {
            horizontal += 4;
        } else if (height > 3 * width) {
            vertical += 4;
        } else if (width > 2 * height) {
            horizontal += 3;
        } else if (height > 2 * width) {
            vertical += 3;
        } else if (height > width) {
            vertical += 1;
        }
    }
    return horizontal > vertical ? kHorizontal : vertical > horizontal ? kVertical : kUndecided;
}

// False when the picture is too flat to be scaled to 320 wide.
bool FindLines(const std::uint8_t* pixels, int w, int h, std::vector<CheckRect>& lines) {
    const std::uint8_t* src = pixels;
    int sw = w, sh = h;
    double factor = 1.0;
    std::vector<std::uint8_t> scaled;
    if (static_cast<long long>(w) * h >= kScaleFromPixels) {
        // Integer order: h / w first would truncate to 0 for every landscape picture.
        const long long height = static_cast<long long>(h) * kScaledWidth / w;
        // Zero when the picture is flat enough that h * 320 < w. For example, 400000 x 1 is over
        // the pixel limit yet scales to height 0.
        if (height <= 0 || height > INT32_MAX) {
            return false;
        }
        sw = kScaledWidth;
        sh = static_cast<int>(height);
        scaled.resize(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
        ScalePlane(PlaneRect{w, 0, 0, w, h, const_cast<std::uint8_t*>(pixels), 0},
                   PlaneRect{sw, 0, 0, sw, sh, scaled.data(), 0});
        src = scaled.data();
        // Equals w / 320. For an 800 x 600 picture the factor is 2.5, so a box of (10, 4, 100, 20)
        // becomes (25, 10, 250, 50), truncated toward zero.
        factor = w * kScaleBack;
    }
    // These vectors can throw when memory runs out; DetectCardType catches that and returns 0.
    std::vector<std::uint8_t> work(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
    if (!BinarizeInto(src, sw, sh, work.data())) {
        return false;
    }
    lines = FindTextLines(work.data(), sw, sh, kMaxTextLines);
    if (!scaled.empty()) {
        for (CheckRect& r : lines) {
            r = CheckRect{static_cast<std::int32_t>(r.left * factor),
                          static_cast<std::int32_t>(r.top * factor),
                          static_cast<std::int32_t>(r.right * factor),
                          static_cast<std::int32_t>(r.bottom * factor)};
        }
    }
    return true;
}

}  // namespace

std::int32_t DetectCardType(std::int32_t mode, const std::uint8_t* pixels, std::int32_t width,
                            std::int32_t height, std::int32_t* count, CheckRect* rects) {
    // Zeroed first, so every early return reports no lines.
    if (count != nullptr) {
        *count = 0;
    }
    if (pixels == nullptr) {
        CheckLog("[TRAVEK] DetectCardType pucImage is NULL\n");
        return 0;
    }
    if (width <= 0 || height <= 0) {
        return 0;
    }
    std::vector<CheckRect> lines;
    try {
        if (!FindLines(pixels, width, height, lines)) {
            return 0;
        }
    } catch (const std::exception&) {
        return 0;  // no work picture: cannot tell
    }
    if (count != nullptr) {
        *count = static_cast<std::int32_t>(lines.size());
    }
    if (rects != nullptr) {
        // rects must have room for every box FindTextLines returns. The boxes are in the caller's
        // pixel coordinates.
        std::copy(lines.begin(), lines.end(), rects);
    }
    const std::int32_t direction = Vote(lines);
    // Failures also return 0. In mode 1 that equals kHorizontal; in any other mode it means
    // vertical.
    if (mode == 1 || direction == kUndecided) {
        return direction;
    }
    return direction == kHorizontal ? 1 : 0;
}

std::int32_t CheckImageDirection(const GreyImage* small, GreyImage* full) {
    CheckLog("[OCR_ENGINE] CheckImageDirection Start\n");
    if (small == nullptr || small->data == nullptr) {
        CheckLog("[OCR_ENGINE] small Image is NULL, HORIZONTAL LINES[%d]\n", 0);
        // A missing small picture counts as horizontal, so the full picture is left as it is.
        return 1;
    }
    std::int32_t lines = 0;
    // A detection failure returns 0 here, which equals kHorizontal, so it also leaves the full
    // picture unturned.
    if (DetectCardType(1, small->data, small->width, small->height, &lines, nullptr) ==
        kHorizontal) {
        CheckLog("[OCR_ENGINE] HORIZONTAL LINES[%d]\n", lines);
        return 1;
    }
    // An undecided result turns the picture too. If the full picture is missing, empty, or cannot
    // be turned for lack of memory, the result is 1 and the picture stays unchanged.
    if (full == nullptr || full->data == nullptr || full->width <= 0 || full->height <= 0 ||
        !TurnClockwise(*full)) {
        return 1;
    }
    CheckLog("[OCR_ENGINE] VERTICAL LINES[%d]\n", lines);
    return 0;
}

}  // namespace ocrchecks
