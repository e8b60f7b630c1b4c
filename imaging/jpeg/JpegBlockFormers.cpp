// MCU formers: one MCU of the input, in its own layout, into 8 x 8 sample
// blocks (Y blocks, then Cb, then Cr), converting colour where the format
// needs it. Samples are widened without level shift.
#include "CpuFeatures.h"
#include "jpeg/JpegEncoder.h"
#include "jpeg/JpegEncoderKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Indexed by format number alongside kFormers; entry 0 is empty, matching the null former, and
// JpegInputLayoutFor hands out only entries inside its range check.
constexpr JpegInputLayout kLayouts[12] = {
    {},
    {3, {{1, 1, 1}, {2, 1, 2}, {2, 1, 2}}, 16, 16, 4, 3, 2, 2},  // 1 planar 4:2:0
    {3, {{1, 1, 1}, {2, 1, 1}, {2, 1, 1}}, 16, 8, 2, 3, 2, 1},   // 2 planar 4:2:2
    {3, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 8, 8, 1, 3, 1, 1},    // 3 planar 4:4:4
    {1, {{1, 1, 1}, {}, {}}, 8, 8, 1, 1, 1, 1},                  // 4 grey
    {3, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 16, 16, 4, 3, 2, 2},  // 5 planar RGB
    {1, {{1, 3, 1}, {}, {}}, 16, 16, 4, 3, 2, 2},                // 6 interleaved RGB
    {1, {{1, 2, 1}, {}, {}}, 16, 16, 4, 3, 2, 2},                // 7 RGB565
    {1, {{2, 4, 1}, {}, {}}, 16, 16, 4, 3, 2, 2},                // 8 Y0 Cb Y1 Cr as 4:2:0
    {1, {{2, 4, 1}, {}, {}}, 16, 8, 2, 3, 2, 1},                 // 9 Y0 Cb Y1 Cr
    {1, {{1, 3, 1}, {}, {}}, 8, 8, 1, 3, 1, 1},                  // 10 interleaved, as coded
    {2, {{1, 1, 1}, {2, 2, 2}, {}}, 16, 16, 4, 3, 2, 2},         // 11 Y, Cb Cr pairs
};

inline void Form8x8(const uint8_t* p, int32_t stride, int16_t* out)
{
    WidenBlockSamples(p, static_cast<size_t>(stride), out, false);
}

// A 16-wide luma area into blocks left to right, then top to bottom.
inline void FormLuma16(const uint8_t* p, int32_t stride, int rows, int16_t* out)
{
    // Each call fills 128 values, two side-by-side blocks, so 16 rows give four Y blocks (0-255)
    // and 8 rows give two (0-127); the chroma offsets in FormMcu420 and FormMcu422 follow from
    // that.
    for (int by = 0; by < rows / 8; ++by) {
        WidenBlockSamples(p + by * 8 * stride, static_cast<size_t>(stride), out + by * 128, true);
    }
}

// Block (y/8)*2 + x/8, then row and column inside it: (9, 3) is 64 + 25 = 89 and (2, 10) is 128 +
// 18 = 146. Eight pixels from a multiple of 8 are contiguous.
inline int16_t* LumaAt(int16_t* out, int x, int y)
{
    return out + ((y >> 3) * 2 + (x >> 3)) * 64 + (y & 7) * 8 + (x & 7);
}

#if defined(__SSE2__)
const bool kSse2 = imaging::KernelsAtLeast(imaging::KernelSet::kSse2);

// Two signed 16-bit factors for pmaddwd: lo for the even lane, hi for the odd.
inline __m128i Pair(int lo, int hi)
{
    // Both factors sit in each 32-bit lane, so pmaddwd on interleaved a, b pairs gives lo*a + hi*b
    // per lane, e.g. Pair(19595, 19235) on (R, G) gives 19595 R + 19235 G.
    return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16) |
                                               static_cast<uint16_t>(lo)));
}
#endif

// 16 x 16 RGB pixels (three planes of 16-bit samples, row by row) to four Y
// blocks and the Cb and Cr of each 2 x 2 group, with the integer formulas of
// the scalar path below.
void ConvertRgb420(const int16_t* r, const int16_t* g, const int16_t* b, int16_t* out)
{
#if defined(__SSE2__)
    if (kSse2) {
        // pmaddwd takes signed 16-bit factors: 38470 G is split as 19235 G twice,
        // 32768 S as 16384 S twice.
        const __m128i yRg = Pair(19595, 19235), yGb = Pair(19235, 7471);
        const __m128i cbRg = Pair(-11059, -21709), crGb = Pair(-27439, -5329), half = Pair(16384, 16384);
        const __m128i ones = _mm_set1_epi16(1), chromaOffset = _mm_set1_epi32(128);
        auto load = [](const int16_t* p, int y, int h) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(p + y * 16 + h * 8));
        };
        for (int y = 0; y < 16; ++y) {
            for (int h = 0; h < 2; ++h) {
                __m128i vr = load(r, y, h), vg = load(g, y, h), vb = load(b, y, h);
                // R-G pairs times (19595, 19235) plus G-B pairs times (19235, 7471) add up to
                // 19595 R + 38470 G + 7471 B, the scalar luma sum, for pixels 0-3 (lo) and 4-7
                // (hi) of this half row.
                __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(vr, vg), yRg),
                                           _mm_madd_epi16(_mm_unpacklo_epi16(vg, vb), yGb));
                __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(vr, vg), yRg),
                                           _mm_madd_epi16(_mm_unpackhi_epi16(vg, vb), yGb));
                // The 16-bit shift removes the fixed-point scale, and the eight luma values of
                // this half row go out in one store at the block row LumaAt gives for x = 8h.
                __m128i luma = _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(LumaAt(out, 8 * h, y)), luma);
            }
        }
        // Sums of 2 x 2 pixels: pmaddwd by 1 adds horizontal pairs, then the two rows.
        auto sums = [&](const int16_t* p, int j) {
            __m128i s[2];
            for (int h = 0; h < 2; ++h) {
                // Each row's pmaddwd by ones adds pixel pairs into four 32-bit sums; adding rows
                // 2j and 2j+1 gives the four 2 x 2 sums of this half, and the pack orders the
                // eight groups of chroma row j left to right.
                s[h] = _mm_add_epi32(_mm_madd_epi16(load(p, 2 * j, h), ones),
                                     _mm_madd_epi16(load(p, 2 * j + 1, h), ones));
            }
            return _mm_packs_epi32(s[0], s[1]);  // at most 1020
        };
        for (int j = 0; j < 8; ++j) {
            __m128i sr = sums(r, j), sg = sums(g, j), sb = sums(b, j);
            __m128i cbLo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(sr, sg), cbRg),
                                         _mm_madd_epi16(_mm_unpacklo_epi16(sb, sb), half));
            __m128i cbHi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(sr, sg), cbRg),
                                         _mm_madd_epi16(_mm_unpackhi_epi16(sb, sb), half));
            __m128i crLo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(sr, sr), half),
                                         _mm_madd_epi16(_mm_unpacklo_epi16(sg, sb), crGb));
            __m128i crHi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(sr, sr), half),
                                         _mm_madd_epi16(_mm_unpackhi_epi16(sg, sb), crGb));
            // Shifting by 18 removes the 16-bit scale and divides the four-pixel sum by 4; 128
            // centres chroma. Each set of factors sums to zero, so grey gives 128; a blue sum of
            // 1020 gives (32768*1020) >> 18 = 127, plus 128 = 255.
            auto finish = [&](__m128i lo, __m128i hi) {
                return _mm_packs_epi32(_mm_add_epi32(_mm_srai_epi32(lo, 18), chromaOffset),
                                       _mm_add_epi32(_mm_srai_epi32(hi, 18), chromaOffset));
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 256 + 8 * j), finish(cbLo, cbHi));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 320 + 8 * j), finish(crLo, crHi));
        }
        return;
    }
#endif
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The three factors sum to 65536, so equal R, G and B come back unchanged: 255 each
            // gives 255*65536 >> 16 = 255.
            int32_t v = 19595 * r[y * 16 + x] + 38470 * g[y * 16 + x] + 7471 * b[y * 16 + x];
            *LumaAt(out, x, y) = static_cast<int16_t>(v >> 16);
        }
    }
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            int at = 2 * j * 16 + 2 * i;
            int32_t sr = r[at] + r[at + 1] + r[at + 16] + r[at + 17];
            int32_t sg = g[at] + g[at + 1] + g[at + 16] + g[at + 17];
            int32_t sb = b[at] + b[at + 1] + b[at + 16] + b[at + 17];
            out[256 + j * 8 + i] = static_cast<int16_t>(((-11059 * sr - 21709 * sg + 32768 * sb) >> 18) + 128);
            out[320 + j * 8 + i] = static_cast<int16_t>(((32768 * sr - 27439 * sg - 5329 * sb) >> 18) + 128);
        }
    }
}

// The pixels of the MCU into three 16-bit planes, then converted together.
template <class Fetch>
inline void FormRgb420(Fetch fetch, int16_t* out)
{
    // 16-byte alignment is needed: ConvertRgb420 reads these planes with aligned loads, and each
    // half row starts 16 bytes after the last.
    alignas(16) int16_t r[256];
    alignas(16) int16_t g[256];
    alignas(16) int16_t b[256];
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            int32_t pr, pg, pb;
            fetch(x, y, pr, pg, pb);
            r[y * 16 + x] = static_cast<int16_t>(pr);
            g[y * 16 + x] = static_cast<int16_t>(pg);
            b[y * 16 + x] = static_cast<int16_t>(pb);
        }
    }
    ConvertRgb420(r, g, b, out);
}

void FormMcu420(const McuSource& s, int16_t* out)
{
    // Four Y blocks, then Cb at 256 and Cr at 320; the chroma planes are read as already
    // subsampled 8 x 8 blocks.
    FormLuma16(s.plane[0], s.stride[0], 16, out);
    Form8x8(s.plane[1], s.stride[1], out + 256);
    Form8x8(s.plane[2], s.stride[2], out + 320);
}

void FormMcu422(const McuSource& s, int16_t* out)
{
    // A 16 x 8 MCU has two Y blocks, so Cb follows at 128 and Cr at 192.
    FormLuma16(s.plane[0], s.stride[0], 8, out);
    Form8x8(s.plane[1], s.stride[1], out + 128);
    Form8x8(s.plane[2], s.stride[2], out + 192);
}

void FormMcu444(const McuSource& s, int16_t* out)
{
    Form8x8(s.plane[0], s.stride[0], out);
    Form8x8(s.plane[1], s.stride[1], out + 64);
    Form8x8(s.plane[2], s.stride[2], out + 128);
}

void FormMcuGrey(const McuSource& s, int16_t* out)
{
    Form8x8(s.plane[0], s.stride[0], out);
}

void FormMcuRgbPlanar(const McuSource& s, int16_t* out)
{
    FormRgb420(
        [&](int x, int y, int32_t& r, int32_t& g, int32_t& b) {
            r = s.plane[0][y * s.stride[0] + x];
            g = s.plane[1][y * s.stride[1] + x];
            b = s.plane[2][y * s.stride[2] + x];
        },
        out);
}

void FormMcuRgb(const McuSource& s, int16_t* out)
{
    FormRgb420(
        [&](int x, int y, int32_t& r, int32_t& g, int32_t& b) {
            const uint8_t* p = s.plane[0] + y * s.stride[0] + 3 * x;
            r = p[0];
            g = p[1];
            b = p[2];
        },
        out);
}

void FormMcuRgb565(const McuSource& s, int16_t* out)
{
    FormRgb420(
        [&](int x, int y, int32_t& r, int32_t& g, int32_t& b) {
            const uint8_t* p = s.plane[0] + y * s.stride[0] + 2 * x;
            // A little-endian 16-bit pixel: red in the top 5 bits, green in the middle 6, blue in
            // the low 5.
            uint32_t w = p[0] | (p[1] << 8);
            r = Widen5(w >> 11);
            g = Widen6((w >> 5) & 0x3F);
            b = Widen5(w & 0x1F);
        },
        out);
}

// Y0 Cb Y1 Cr pairs; with 16 rows the chroma of each row pair comes from its first row.
void FormMcuYuyv(const McuSource& s, int rows, int16_t* out)
{
    int16_t* cb = out + (rows == 16 ? 256 : 128);
    int16_t* cr = cb + 64;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* p = s.plane[0] + y * s.stride[0];
        for (int x = 0; x < 16; ++x) {
            *LumaAt(out, x, y) = p[2 * x];
        }
        // Each row holds 16 pixels as 8 Y0 Cb Y1 Cr groups, Cb at byte 4i + 1 and Cr at 4i + 3.
        // With 16 rows step is 2, so only even rows give chroma (row 6 fills chroma row 3) and odd
        // rows' chroma is dropped; with 8 rows every row gives one.
        int step = rows / 8;
        if (y % step == 0) {
            for (int i = 0; i < 8; ++i) {
                cb[(y / step) * 8 + i] = p[4 * i + 1];
                cr[(y / step) * 8 + i] = p[4 * i + 3];
            }
        }
    }
}

void FormMcuYuyvAs420(const McuSource& s, int16_t* out)
{
    FormMcuYuyv(s, 16, out);
}

void FormMcuYuyv422(const McuSource& s, int16_t* out)
{
    FormMcuYuyv(s, 8, out);
}

void FormMcuInterleaved444(const McuSource& s, int16_t* out)
{
    for (int y = 0; y < 8; ++y) {
        const uint8_t* p = s.plane[0] + y * s.stride[0];
        for (int x = 0; x < 8; ++x) {
            // Three bytes per pixel go straight into three blocks without colour conversion.
            out[y * 8 + x] = p[3 * x];
            out[64 + y * 8 + x] = p[3 * x + 1];
            out[128 + y * 8 + x] = p[3 * x + 2];
        }
    }
}

void FormMcuNv12(const McuSource& s, int16_t* out)
{
    FormLuma16(s.plane[0], s.stride[0], 16, out);
    // The second plane holds 8 rows of interleaved Cb, Cr byte pairs, split into the two chroma
    // blocks.
    for (int y = 0; y < 8; ++y) {
        const uint8_t* p = s.plane[1] + y * s.stride[1];
        for (int x = 0; x < 8; ++x) {
            out[256 + y * 8 + x] = p[2 * x];
            out[320 + y * 8 + x] = p[2 * x + 1];
        }
    }
}

constexpr McuFormer kFormers[12] = {
    nullptr,          FormMcu420,        FormMcu422,         FormMcu444,
    FormMcuGrey,      FormMcuRgbPlanar,  FormMcuRgb,         FormMcuRgb565,
    FormMcuYuyvAs420, FormMcuYuyv422,    FormMcuInterleaved444, FormMcuNv12,
};

}  // namespace

McuFormer McuFormerFor(int format)
{
#if defined(__x86_64__)
    // With AVX2 the two packed-RGB formats get their vector formers; this CPU check runs on each
    // call.
    if (imaging::KernelsAtLeast(imaging::KernelSet::kAvx2)) {
        if (format == kJpegRgb) {
            return FormMcuRgbAvx2;
        }
        if (format == kJpegRgbPlanar) {
            return FormMcuRgbPlanarAvx2;
        }
    }
#endif
    // Any format outside kJpegYuv420..kJpegNv12 gets nullptr.
    return format >= kJpegYuv420 && format <= kJpegNv12 ? kFormers[format] : nullptr;
}

const JpegInputLayout* JpegInputLayoutFor(int format)
{
    // Points into a static table, so the layout outlives the call; nullptr outside the same range.
    return format >= kJpegYuv420 && format <= kJpegNv12 ? &kLayouts[format] : nullptr;
}
