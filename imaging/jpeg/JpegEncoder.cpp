// The encoder object: creation and its checks, configuration, the frame
// entry points and release.
#include "jpeg/JpegEncoder.h"

#include "exif/ExifWriter.h"
#include "jpeg/JpegEncoderState.h"
#include "jpeg/JpegEncoderProgressive.h"
#include "jpeg/JpegEncoderThumbnail.h"
#include "jpeg/JpegRateControl.h"
#include "jpeg/JpegStreamWriter.h"
#include "jpeg/JpegTables.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Used as the writer's spill buffer capacity, which AllocateWork records alongside the buffer.
constexpr uint32_t kSpillBytes = 8192;   // one worst-case MCU plus markers, with room to spare
constexpr uint32_t kEdgeBytes = 1024;    // one MCU of the widest input layout
// 3 × 21841 = 65523 bytes, which leaves 12 bytes under the 65535 that a 16-bit segment length can
// count.
constexpr int32_t kMaxUncompressedThumbPixels = 21841;  // 3 bytes a pixel must fit one segment

// Adds in 64 bits and clamps to the 32-bit maximum instead of wrapping, so size figures built from
// several parts never come out small. For example, 0xFFFFFFF0 + 0x20 gives 0xFFFFFFFF.
uint32_t SaturatingAdd(uint64_t a, uint64_t b)
{
    uint64_t s = a + b;
    return s > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                    : static_cast<uint32_t>(s);
}

// The thumbnail's share of the output size figure: 0 unless thumbnailOn is exactly 1, otherwise
// the rounded area set by AllocateThumbnail, times 3 for kind 0. A 160×120 kind 0 thumbnail (never
// rounded) counts 57600 bytes, and kind 1 counts one byte a pixel.
uint32_t ThumbnailBytes(const JpegEncoderImpl* e)
{
    if (e->thumbnailOn != 1) {
        return 0;
    }
    uint64_t pixels = static_cast<uint64_t>(e->thumbnailWidthRounded) * e->thumbnailHeightRounded;
    // Adding 0 only clamps the 64-bit product into 32 bits.
    return SaturatingAdd(e->thumbnailKind == 0 ? 3 * pixels : pixels, 0);
}

// Multiplier on the estimated entropy-coded size. 4:2:0 and NV12 are the 1.0 baseline, and any
// format not listed here falls back to 1.4.
float FormatSizeFactor(int32_t format)
{
    switch (format) {
    case kJpegYuv420:
    case kJpegNv12:
        return 1.0f;
    case kJpegYuv444:
        return 2.0f;
    case kJpegGrey:
        return 0.67f;
    case kJpegInterleaved444:
        return 3.0f;
    default:
        return 1.4f;
    }
}

// Bytes of everything but the entropy-coded data, so that the size figure
// also holds for tiny pictures with a large header.
uint32_t HeaderBytes(const JpegEncoderImpl* e)
{
    // 18 bytes on the JFIF APP0 path, 16 on the APP14 path that interleaved 4:4:4 always takes.
    // The branch order matches WriteHeader, where the format outranks headerKind.
    uint32_t app = 18;
    if (e->inputFormat == kJpegInterleaved444) {
        app = 16;
    } else if (e->headerKind == 1) {
        app = exif::kExifBlockMaxBytes + (e->thumbnailOn ? exif::kExifIfd1MaxBytes : 0);
    }
    if (e->thumbnailOn) {
        app += 2 + 12 + 16;  // thumbnail SOI, JFXX fields, APP14 of the thumbnail
    }
    // In whole-frame mode, every MCU row may end in a restart marker. Other modes size one MCU row
    // at a time, matching the one-row height used by ComputeOutputSizeFigure.
    uint32_t rows = e->outputMode == 0 ? static_cast<uint32_t>(e->geometry.mcuRows) : 1;
    if (e->codingMode == 2) {
        // Ten scans with their DRI and SOS, larger DHT, and a flush and marker
        // per restart interval of each scan.
        rows = 2 * static_cast<uint32_t>(e->paddedHeight / 8) + static_cast<uint32_t>(e->geometry.mcuRows) + 16 * 10;
    }
    // SOI, APPn, tables and scan header, a flushed byte and RSTn per MCU row, EOI, word completion.
    return 2 + app + JpegSequentialHeaderBytes(e->geometry.components) + 3 * rows + 2 + 4;
}

// Estimates the largest output a frame may need. A quartic in quality gives a per-area factor,
// which is scaled by the padded width, the height being sized and the format factor. The result is
// then given a 2.5 margin, and the thumbnail, 1024 spare bytes and the header are added. It also
// refreshes rate.thumbnailFigure, which SetConfig later reads for its byte-target minimum.
uint32_t ComputeOutputSizeFigure(JpegEncoderImpl* e)
{
    float q = static_cast<float>(e->quality);
    float q2 = q * q;
    float q3 = q2 * q;
    float q4 = q3 * q;
    // At quality 50, f ≈ 8685. At quality 100, f ≈ 40661.
    float f = 5492.3174f - 622.603f * q + 38.75716f * q2 - 0.7109806f * q3 + 0.0042083757f * q4;
    float h = static_cast<float>(e->outputMode == 0 ? e->paddedHeight : e->geometry.mcuHeight);
    float w = static_cast<float>(e->paddedWidth);
    // For example, 640×480 4:2:0 at quality 50 gives v ≈ 8685 × 307200 × 0.0000394571 ≈ 105270, so
    // data ≈ 263,000 bytes.
    float v = f * h * w * FormatSizeFactor(e->inputFormat) * 0.00003945707f;
    double data = 2.5 * static_cast<double>(v);
    // Clamped before the 32-bit additions below.
    uint64_t dataBytes = data >= 4294967295.0 ? 4294967295ull : static_cast<uint64_t>(data);
    e->rate.thumbnailFigure = ThumbnailBytes(e);
    return SaturatingAdd(SaturatingAdd(e->rate.thumbnailFigure, 1024) + static_cast<uint64_t>(HeaderBytes(e)), dataBytes);
}

// Builds a code table from a Huffman spec: code and length arrays first, then FillSymbolCodes
// completes the same struct.
JpegHuffmanCodes DeriveCodes(const jpeg::HuffmanSpec& spec)
{
    JpegHuffmanCodes c;
    jpeg::DeriveHuffmanCodes(spec, c.code, c.length);
    FillSymbolCodes(c);
    return c;
}

// A null encoder is accepted and reported as kJpegOk. JpegFreeTracked is given e and runs before
// delete, because the tracked allocations are registered on this object.
int32_t Release(JpegEncoder* self)
{
    auto* e = static_cast<JpegEncoderImpl*>(self);
    if (e == nullptr) {
        return kJpegOk;
    }
    JpegFreeTracked(e);
    delete e;
    return kJpegOk;
}

// Declared ahead because EncodeToBuffer asks it for the wrap size.
int32_t GetConfig(JpegEncoder* self, int32_t id, uint32_t* value);

// SOI and the header: APP14, JFIF or EXIF, with the thumbnail. 0 or -1.
int32_t WriteHeader(JpegEncoderImpl* e)
{
    // The writer must already be attached to the caller's output; both entry points call Attach
    // just before this.
    JpegBitWriter& w = *e->writer;
    w.PutMarker(jpeg::kSoi);
    if (e->inputFormat == kJpegInterleaved444 || e->headerKind == 0) {
        if (e->inputFormat == kJpegInterleaved444) {
            WriteAdobeApp14(w);
        } else {
            WriteJfifApp0(w);
        }
        if (e->thumbnailOn && JpegWriteJfxxThumbnail(e) != kJpegOk) {
            return kJpegFailed;
        }
    } else {
        // A stack block sized for the largest EXIF APP1; WriteExifApp1 returns how much of it was
        // used.
        uint8_t app1[exif::kExifBlockMaxBytes];
        const uint32_t size = exif::WriteExifApp1(app1, e->thumbnailOn ? 1 : 0, e->exif);
        // Pending writer bytes are stored before the raw block is appended, so the block lands
        // after SOI in stream order.
        w.StorePendingBytes();
        w.AppendBytes(app1, size);
        if (e->thumbnailOn && JpegWriteExifThumbnail(e) != kJpegOk) {
            return kJpegFailed;
        }
    }
    w.StorePendingBytes();
    // Overflow is checked once at the end, so any write that ran past the output capacity fails
    // the whole header.
    return w.Overflowed() ? kJpegFailed : kJpegOk;
}

// Puts the cursor before the first MCU row (mcuRow -1) and before any progressive scan (-1), so
// the next Encode call treats its input as a new frame.
void StartNewFrame(JpegEncoderImpl* e)
{
    e->newFrame = 1;
    e->mcuRow = -1;
    e->mcuCol = 0;
    e->draining = 0;
    e->progressive.progressiveScan = -1;
}

// Encodes a frame over one or more calls. The first call prepares the input, writes the header and
// starts rate control. Each later call gets a fresh output buffer and continues while
// kJpegMoreOutput is returned. On return, *size holds the writer's position.
int32_t Encode(JpegEncoder* self, const uint8_t* input, uint8_t* output, uint32_t* size)
{
    auto* e = static_cast<JpegEncoderImpl*>(self);
    if (e == nullptr || input == nullptr || output == nullptr || size == nullptr) {
        return kJpegFailed;
    }
    // Every call, continuation calls included, needs a buffer at least as large as the current
    // size figure.
    if (*size < e->rate.outputSizeFigure) {
        *size = 0;
        return kJpegOutputTooSmall;
    }
    JpegBitWriter& w = *e->writer;
    if (e->newFrame) {
        JpegPrepareInput(e, input);
        w.Attach(output, *size);
        if (WriteHeader(e) != kJpegOk) {
            StartNewFrame(e);
            *size = 0;
            return kJpegFailed;
        }
        // Progressive frames drop byte-target mode 1 to fixed quality 0; this persists past the
        // frame. Mode 2 already applied its quality through SetConfig.
        if (e->codingMode == 2) {
            e->rate.rateMode = e->rate.rateMode == 1 ? 0 : e->rate.rateMode;
        } else if (e->rate.rateMode == 1) {
            JpegStartRateFrame(e);
        }
        e->newFrame = 0;
        e->draining = 0;
        e->progressive.progressiveScan = -1;
    } else {
        // On continuation calls, the input pointer is taken again only when viewInPlace is set.
        w.Reattach(output, *size);
        if (e->viewInPlace) {
            JpegSetInputView(e, input);
        }
    }

    int32_t rc;
    // In draining, no coding runs; each call reports kJpegMoreOutput until the writer's spill
    // count reaches zero.
    if (e->draining) {
        rc = w.spillCount != 0 ? kJpegMoreOutput : kJpegOk;
    } else {
        bool whole = e->outputMode == 0;
        rc = e->codingMode == 2 ? JpegRunProgressive(e, whole) : JpegRunSequential(e, whole);
        // MoreOutput with both cursors back at -1 means every MCU was coded and only spilled bytes
        // remain.
        if (rc == kJpegMoreOutput && e->mcuRow < 0 && e->progressive.progressiveScan < 0) {
            e->draining = 1;
        }
    }
    // kJpegMoreOutput keeps the frame's state for the next call; both end states reset it.
    if (rc == kJpegOk || rc == kJpegFailed) {
        // A failed frame leaves its partial stream; the next call starts afresh.
        StartNewFrame(e);
    }
    *size = w.position;
    return rc;
}

// Puts this encoder's SOI and header (with any thumbnail) in front of an existing JPEG stream and
// copies the rest of that stream after it, in one call. The required size is the source length
// plus the thumbnail figure plus 1024. A 50000-byte source with no thumbnail needs 51024 bytes.
// GetConfig also stores that sum as the size figure the next Encode checks.
int32_t EncodeToBuffer(JpegEncoder* self, const JpegSourceStream* source, const uint8_t* input, uint8_t* output,
                       uint32_t* size)
{
    auto* e = static_cast<JpegEncoderImpl*>(self);
    if (e == nullptr || source == nullptr || input == nullptr || output == nullptr || size == nullptr) {
        return kJpegFailed;
    }
    uint32_t required = source->length;
    GetConfig(e, kJpegConfigWrapSize, &required);
    if (*size < required) {
        *size = 0;
        return kJpegOutputTooSmall;
    }
    // Only between frames, and only over a stream that starts with SOI.
    if (!e->newFrame || source->data == nullptr || source->length < 2 || source->data[0] != 0xFF ||
        source->data[1] != jpeg::kSoi) {
        return kJpegBadParameter;
    }
    JpegBitWriter& w = *e->writer;
    JpegPrepareInput(e, input);
    w.Attach(output, *size);
    if (WriteHeader(e) != kJpegOk) {
        StartNewFrame(e);
        *size = 0;
        return kJpegFailed;
    }
    // Skips the source's own SOI, since WriteHeader has already written one. Everything after it,
    // its own APP segments included, is copied unchanged.
    w.AppendBytes(source->data + 2, source->length - 2);
    StartNewFrame(e);
    if (w.Overflowed()) {
        *size = 0;
        return kJpegFailed;
    }
    *size = w.position;
    return kJpegOk;
}

// Ids outside 0..kJpegConfigChromaSwap, and ids in range without a case, return kJpegNullArgument.
int32_t SetConfig(JpegEncoder* self, int32_t id, int32_t value)
{
    auto* e = static_cast<JpegEncoderImpl*>(self);
    if (e == nullptr || id < 0 || id > kJpegConfigChromaSwap) {
        return kJpegNullArgument;
    }
    switch (id) {
    case kJpegConfigQuality:
        if (value < 1 || value > 100) {
            return kJpegBadSize;
        }
        e->quality = value;
        // Setting a quality returns to fixed-quality mode, where GetConfig recomputes the figure
        // on every size query.
        e->rate.rateMode = 0;
        e->rate.outputSizeFigure = ComputeOutputSizeFigure(e);
        return kJpegOk;
    case kJpegConfigTargetBytes:
    case kJpegConfigTargetQuality: {
        // Byte or quality targets are refused in stripe mode 2.
        if (e->outputMode == 2) {
            return kJpegFailed;
        }
        // A negative value becomes a very large unsigned target.
        uint32_t target = static_cast<uint32_t>(value);
        if (id == kJpegConfigTargetBytes) {
            // The floor is the thumbnail figure + width × height / 64 + 1024. A 640×480 picture
            // with no thumbnail needs at least 4800 + 1024 = 5824 bytes.
            uint64_t minimum = static_cast<uint64_t>(e->rate.thumbnailFigure) +
                               ((static_cast<uint64_t>(e->width) * static_cast<uint64_t>(e->height)) >> 6) + 1024;
            if (target < minimum) {
                return kJpegBadSize;
            }
            e->rate.targetBytes = target;
            e->rate.rateMode = 1;
        } else {
            e->quality = JpegQualityFromTarget(e, target);
            e->rate.rateMode = 2;
        }
        // Only sequential whole-frame coding takes the target as its size figure. Otherwise the
        // previous figure stays, and in rate modes GetConfig no longer recomputes it.
        if (e->codingMode == 1 && e->outputMode == 0) {
            e->rate.outputSizeFigure = target;
        }
        return kJpegOk;
    }
    case kJpegConfigChromaSwap:
        // Depends on enum order: only formats from kJpegYuv420 through kJpegYuv444 accept the
        // swap.
        if (e->inputFormat < kJpegYuv420 || e->inputFormat > kJpegYuv444) {
            return kJpegNullArgument;
        }
        // The unsigned cast lets one test reject negatives as well as values above 1.
        if (static_cast<uint32_t>(value) > 1) {
            return kJpegFailed;
        }
        e->chromaSwap = value;
        return kJpegOk;
    default:
        return kJpegNullArgument;
    }
}

// Returns kJpegOk even for an unknown id, leaving *value untouched. The wrap-size query reads
// *value as the source length on entry and overwrites it with the result.
int32_t GetConfig(JpegEncoder* self, int32_t id, uint32_t* value)
{
    auto* e = static_cast<JpegEncoderImpl*>(self);
    if (e == nullptr || value == nullptr) {
        return kJpegNullArgument;
    }
    if (id == kJpegConfigOutputSize) {
        // In rate modes the stored figure stands, because SetConfig set it from the target.
        if (e->rate.rateMode == 0) {
            e->rate.outputSizeFigure = ComputeOutputSizeFigure(e);
        }
        *value = e->rate.outputSizeFigure;
    } else if (id == kJpegConfigWrapSize) {
        e->rate.thumbnailFigure = ThumbnailBytes(e);
        *value = SaturatingAdd(static_cast<uint64_t>(*value) + e->rate.thumbnailFigure, 1024);
        e->rate.outputSizeFigure = *value;
    }
    return kJpegOk;
}

// Every failure after the object exists frees it and all it took.
int32_t Fail(JpegEncoderImpl* e, int32_t code)
{
    // The caller never receives e, so nothing else refers to it afterwards.
    Release(e);
    return code;
}

}  // namespace

// Built once on first use; index 0 is luma, 1 chroma, and no other index is checked.
const JpegHuffmanCodes& JpegStdDcCodes(int table)
{
    static const JpegHuffmanCodes codes[2] = {DeriveCodes(jpeg::kStdDcLuma), DeriveCodes(jpeg::kStdDcChroma)};
    return codes[table];
}

const JpegHuffmanCodes& JpegStdAcCodes(int table)
{
    static const JpegHuffmanCodes codes[2] = {DeriveCodes(jpeg::kStdAcLuma), DeriveCodes(jpeg::kStdAcChroma)};
    return codes[table];
}

// Uses currentFormat, not inputFormat. The MCU counts divide exactly because SetUpGeometry padded
// both sizes to MCU multiples. Component 1 takes the layout's luma sampling factors, and
// components 2 and 3 take 1 in every field after their id. Progressive coding takes its AC codes
// from JpegProgressiveAcCodes.
void JpegSetupSampling(JpegEncoderImpl* e)
{
    const JpegInputLayout* l = JpegInputLayoutFor(e->currentFormat);
    e->geometry.layout = l;
    e->geometry.former = McuFormerFor(e->currentFormat);
    e->geometry.components = l->components;
    e->geometry.mcuWidth = l->mcuWidth;
    e->geometry.mcuHeight = l->mcuHeight;
    e->geometry.mcuCols = e->paddedWidth / l->mcuWidth;
    e->geometry.mcuRows = e->paddedHeight / l->mcuHeight;
    e->geometry.component[0] = {1, static_cast<uint8_t>(l->lumaH), static_cast<uint8_t>(l->lumaV), 0, 0, 0};
    e->geometry.component[1] = {2, 1, 1, 1, 1, 1};
    e->geometry.component[2] = {3, 1, 1, 1, 1, 1};
    for (int t = 0; t < 2; ++t) {
        e->entropy.dcCodes[t] = &JpegStdDcCodes(t);
        e->entropy.acCodes[t] = e->codingMode == 2 ? &JpegProgressiveAcCodes(t) : &JpegStdAcCodes(t);
    }
}

namespace {

// The thumbnail's size checked, and cut to the picture's; kJpegOk or the refusal.
int32_t CheckThumbnail(JpegEncodeParams* params)
{
    // Kind 0 is the 3-bytes-a-pixel thumbnail that ThumbnailBytes counts; kind 1 is the one
    // AllocateThumbnail rounds and codes.
    if (params->thumbnailKind != 0 && params->thumbnailKind != 1) {
        return kJpegBadParameter;
    }
    // Parity is tested before the clamp below.
    if ((params->thumbnailWidth & 1) != 0 || (params->thumbnailHeight & 1) != 0) {
        return kJpegBadSize;
    }
    // Each side must fit in a byte, and the area must fit one segment. 160×120 = 19200 passes;
    // 200×120 = 24000 is refused.
    if (params->thumbnailKind == 0 &&
        (static_cast<int64_t>(params->thumbnailWidth) * params->thumbnailHeight > kMaxUncompressedThumbPixels ||
         params->thumbnailWidth > 255 || params->thumbnailHeight > 255)) {
        return kJpegBadSize;
    }
    // The clamp writes back into the caller's params.
    if (params->thumbnailWidth > params->width) {
        params->thumbnailWidth = params->width;
    }
    if (params->thumbnailHeight > params->height) {
        params->thumbnailHeight = params->height;
    }
    // The box scaler needs at least two columns and rows to average.
    if (params->thumbnailWidth < 4 || params->thumbnailHeight < 4) {
        return kJpegBadSize;
    }
    return kJpegOk;
}

// What the encoder keeps of the caller's parameters.
void TakeParams(JpegEncoderImpl* e, JpegEncodeParams* params)
{
    e->width = params->width;
    e->height = params->height;
    e->quality = params->quality;
    e->codingMode = params->codingMode;
    e->inputFormat = params->inputFormat;
    e->currentFormat = params->inputFormat;
    e->activityClassing = params->activityClassing == 1 ? 1 : 0;
    e->thumbnailOn = params->thumbnailOn == 1 ? 1 : 0;
    e->thumbnailKind = params->thumbnailKind;
    e->thumbnailWidth = params->thumbnailWidth;
    e->thumbnailHeight = params->thumbnailHeight;
    e->outputMode = params->outputMode;
    e->stripeRows = params->stripeRows;
    if (params->headerKind != 0 && params->headerKind != 1) {
        params->headerKind = 0;
    }
    e->headerKind = params->headerKind;
    e->exif = &params->exif;
    // The first Encode call then starts a frame.
    e->newFrame = 1;
    e->mcuRow = -1;
}

// The rate control's tables and the caller's own quantisation tables.
int32_t SetUpTables(JpegEncoderImpl* e, const JpegEncodeParams* params)
{
    e->rate.blockStats = static_cast<uint32_t*>(JpegTrackedAlloc(e, 64 * sizeof(uint32_t)));
    e->ownLuma = static_cast<uint16_t*>(JpegTrackedAlloc(e, 64 * sizeof(uint16_t)));
    e->ownChroma = static_cast<uint16_t*>(JpegTrackedAlloc(e, 64 * sizeof(uint16_t)));
    e->rate.rateLuma = static_cast<uint16_t*>(JpegTrackedAlloc(e, 64 * sizeof(uint16_t)));
    e->rate.rateChroma = static_cast<uint16_t*>(JpegTrackedAlloc(e, 64 * sizeof(uint16_t)));
    if (e->rate.blockStats == nullptr || e->ownLuma == nullptr || e->ownChroma == nullptr || e->rate.rateLuma == nullptr ||
        e->rate.rateChroma == nullptr) {
        return kJpegNoMemory;
    }
    if (params->useLumaTable == 1) {
        if (params->lumaTable == nullptr) {
            return kJpegBadParameter;
        }
        std::memcpy(e->ownLuma, params->lumaTable, 64 * sizeof(uint16_t));
        e->useOwnLuma = 1;
    }
    if (params->useChromaTable == 1) {
        if (params->chromaTable == nullptr) {
            return kJpegBadParameter;
        }
        std::memcpy(e->ownChroma, params->chromaTable, 64 * sizeof(uint16_t));
        e->useOwnChroma = 1;
    }
    // An out-of-range quality becomes 50, and the size estimate relies on this range.
    if (e->quality < 1 || e->quality > 100) {
        e->quality = 50;
    }
    return kJpegOk;
}

// The padded size of the input's layout, checked with the output mode.
int32_t SetUpGeometry(JpegEncoderImpl* e)
{
    // The input format must have a layout. Odd sizes are refused only along an axis whose MCU
    // spans 16. Padding rounds up, so a width of 100 with 16-wide MCUs becomes 112, and a height
    // of 75 with 8-high MCUs becomes 80.
    const JpegInputLayout* layout = JpegInputLayoutFor(e->inputFormat);
    if (layout == nullptr) {
        return kJpegUnknownFormat;
    }
    if ((layout->mcuWidth == 16 && (e->width & 1) != 0) || (layout->mcuHeight == 16 && (e->height & 1) != 0)) {
        return kJpegBadSize;
    }
    // SOF carries 16-bit sizes; this also keeps every size product in range.
    if (e->width < 1 || e->width > 65535 || e->height < 1 || e->height > 65535) {
        return kJpegBadSize;
    }
    e->paddedWidth = (e->width + layout->mcuWidth - 1) / layout->mcuWidth * layout->mcuWidth;
    e->paddedHeight = (e->height + layout->mcuHeight - 1) / layout->mcuHeight * layout->mcuHeight;
    e->frameWidth = e->width;
    e->frameHeight = e->height;

    int32_t mcuRows = e->paddedHeight / layout->mcuHeight;
    if (e->outputMode < 0 || e->outputMode > 2) {
        return kJpegBadParameter;
    }
    // Stripe mode needs sequential coding, no thumbnail and a stripe height of 1..mcuRows MCU
    // rows.
    if (e->outputMode == 2 &&
        (e->thumbnailOn || e->codingMode != 1 || e->stripeRows <= 0 || e->stripeRows > mcuRows)) {
        return kJpegBadParameter;
    }
    if (e->codingMode != 1 && e->codingMode != 2) {
        return kJpegBadParameter;
    }
    // The components are coded as they are under APP14: no EXIF block to carry IFD1.
    if (e->inputFormat == kJpegInterleaved444 && e->headerKind == 1 && e->thumbnailOn) {
        return kJpegBadParameter;
    }
    return kJpegOk;
}

// The block, edge and scan buffers, and the planes the coding mode needs.
int32_t AllocateWork(JpegEncoderImpl* e)
{
    // The block buffer holds one MCU's blocks. The writer's spill capacity is recorded with its
    // buffer.
    e->blocks = static_cast<int16_t*>(JpegTrackedAlloc(e, kMaxBlocksPerMcu * 64 * sizeof(int16_t)));
    e->edge = static_cast<uint8_t*>(JpegTrackedAlloc(e, kEdgeBytes));
    e->entropy.scan = static_cast<ScanBitBuffer*>(JpegTrackedAlloc(e, sizeof(ScanBitBuffer)));
    e->writer->spill = static_cast<uint8_t*>(JpegTrackedAlloc(e, kSpillBytes));
    e->writer->spillCapacity = kSpillBytes;
    if (e->blocks == nullptr || e->edge == nullptr || e->entropy.scan == nullptr || e->writer->spill == nullptr) {
        return kJpegNoMemory;
    }

    // Sets the geometry before the plane-size question below.
    JpegSetupSampling(e);
    if (JpegNeedsWorkPlanes(e)) {
        e->workPlanes = static_cast<uint8_t*>(
            JpegTrackedAlloc(e, JpegWorkPlaneBytes(e->inputFormat, e->paddedWidth, e->paddedHeight)));
        if (e->workPlanes == nullptr) {
            return kJpegNoMemory;
        }
    }
    if (e->codingMode == 2) {
        // Every block's coefficients, then its non-zero mask.
        size_t samples = JpegWorkPlaneBytes(e->inputFormat, e->paddedWidth, e->paddedHeight);
        e->progressive.coefficients =
            static_cast<int16_t*>(JpegTrackedAlloc(e, samples * sizeof(int16_t) + samples / 64 * sizeof(uint64_t)));
        if (e->progressive.coefficients == nullptr) {
            return kJpegNoMemory;
        }
        e->progressive.acMasks = reinterpret_cast<uint64_t*>(e->progressive.coefficients + samples);
    }
    return kJpegOk;
}

// The thumbnail's planes at its rounded size.
int32_t AllocateThumbnail(JpegEncoderImpl* e)
{
    // Only kind 1 sizes are rounded up, to 8 for grey and interleaved 4:4:4 and to 16 otherwise.
    int32_t align = (e->inputFormat == kJpegGrey || e->inputFormat == kJpegInterleaved444) ? 8 : 16;
    bool jpegThumb = e->thumbnailKind == 1;
    int32_t rw = jpegThumb ? (e->thumbnailWidth + align - 1) / align * align : e->thumbnailWidth;
    int32_t rh = jpegThumb ? (e->thumbnailHeight + align - 1) / align * align : e->thumbnailHeight;
    e->thumbnailWidthRounded = rw;
    e->thumbnailHeightRounded = rh;
    // Plane 0 at full size; planes 1 and 2 as the picture samples them, or
    // quarter size for a JPEG thumbnail (coded 4:2:0) unless the components
    // are coded as they are (format 10).
    int32_t format = e->inputFormat;
    bool quarter = jpegThumb && format != kJpegInterleaved444;
    // Depends on enum order: kJpegRgbPlanar..kJpegYuyv halve the width, and the range up to
    // kJpegYuyvAs420 halves the height.
    bool halfW = quarter || format == kJpegYuv420 || format == kJpegYuv422 ||
                 (format >= kJpegRgbPlanar && format <= kJpegYuyv) || format == kJpegNv12;
    bool halfH = quarter || format == kJpegYuv420 || (format >= kJpegRgbPlanar && format <= kJpegYuyvAs420) ||
                 format == kJpegNv12;
    e->thumb.thumbStride[0] = rw;
    e->thumb.thumbRows[0] = rh;
    for (int p = 1; p < 3; ++p) {
        // For example, a 100×75 kind 1 thumbnail of 4:2:0 input rounds to 112×80, with 56×40
        // chroma planes, for 8960 + 2 × 2240 = 13440 bytes.
        e->thumb.thumbStride[p] = halfW ? (quarter ? ((rw / 2) + 7) / 8 * 8 : (rw + 1) / 2) : rw;
        e->thumb.thumbRows[p] = halfH ? (quarter ? ((rh / 2) + 7) / 8 * 8 : (rh + 1) / 2) : rh;
    }
    size_t bytes = static_cast<size_t>(rw) * rh;
    if (format != kJpegGrey) {
        bytes += 2 * static_cast<size_t>(e->thumb.thumbStride[1]) * e->thumb.thumbRows[1];
    }
    uint8_t* buffer = static_cast<uint8_t*>(JpegTrackedAlloc(e, bytes));
    // One sum for every column of the unpadded picture width.
    e->thumb.thumbColumnSums = static_cast<uint32_t*>(JpegTrackedAlloc(e, static_cast<size_t>(e->width) * sizeof(uint32_t)));
    if (buffer == nullptr || e->thumb.thumbColumnSums == nullptr) {
        return kJpegNoMemory;
    }
    e->thumb.thumbPlane[0] = buffer;
    // Grey input gets only plane 0; planes 1 and 2 are not set.
    if (format != kJpegGrey) {
        e->thumb.thumbPlane[1] = buffer + static_cast<size_t>(rw) * rh;
        e->thumb.thumbPlane[2] = e->thumb.thumbPlane[1] + static_cast<size_t>(e->thumb.thumbStride[1]) * e->thumb.thumbRows[1];
    }
    return kJpegOk;
}

}  // namespace

// Runs in order: the thumbnail checks before any allocation, then the object and its entry points,
// the quantisation tables and writer, and then the kept parameters, tables, geometry, work buffers
// and thumbnail planes. Each step runs only after the previous one succeeded. Any failure after
// the object exists releases everything through Fail, and *encoder is written only on success.
int32_t gCreateJpegImageEncoder(JpegEncoder** encoder, JpegEncodeParams* params)
{
    if (encoder == nullptr || params == nullptr) {
        return kJpegNullArgument;
    }
    if (params->thumbnailOn == 1) {
        int32_t checked = CheckThumbnail(params);
        if (checked != kJpegOk) {
            return checked;
        }
    }

    auto* e = new (std::nothrow) JpegEncoderImpl{};
    if (e == nullptr) {
        return kJpegNoMemory;
    }
    e->Encode = Encode;
    e->EncodeToBuffer = EncodeToBuffer;
    e->SetConfig = SetConfig;
    e->GetConfig = GetConfig;
    e->reserved = nullptr;
    e->Release = Release;

    e->quant[0] = static_cast<JpegQuantTable*>(JpegTrackedAlloc(e, sizeof(JpegQuantTable)));
    e->quant[1] = static_cast<JpegQuantTable*>(JpegTrackedAlloc(e, sizeof(JpegQuantTable)));
    e->writer = static_cast<JpegBitWriter*>(JpegTrackedAlloc(e, sizeof(JpegBitWriter)));
    if (e->quant[0] == nullptr || e->quant[1] == nullptr || e->writer == nullptr) {
        return Fail(e, kJpegNoMemory);
    }
    *e->writer = JpegBitWriter{};

    TakeParams(e, params);

    int32_t code = SetUpTables(e, params);
    if (code == kJpegOk) {
        code = SetUpGeometry(e);
    }
    if (code == kJpegOk) {
        code = AllocateWork(e);
    }
    if (code == kJpegOk && e->thumbnailOn) {
        code = AllocateThumbnail(e);
    }
    if (code != kJpegOk) {
        return Fail(e, code);
    }

    e->progressive.progressiveScan = -1;
    // Computed last because it needs the quality, geometry and rounded thumbnail size set above.
    e->rate.outputSizeFigure = ComputeOutputSizeFigure(e);

    *encoder = e;
    return kJpegOk;
}
