// Progressive coding by spectral selection (T.81 G.1.1): the coefficient
// passes fill the store with every block's quantised coefficients, then one
// interleaved DC scan and three AC bands per component follow, with fixed
// Huffman tables that give codes to the end-of-band runs.
#include "jpeg/JpegEncoderProgressive.h"

#include "jpeg/JpegStreamWriter.h"
#include "jpeg/JpegTables.h"

#include <algorithm>

namespace {

// Band of zig-zag positions ss..se that one AC scan codes for one component, with its restart
// spacing.
struct AcBand {
    int ss;
    int se;
    int rowsPerRestart;  // block rows per restart interval; 0 for none
};

// Bands are coded in this order, each for every component before the next band starts: with three
// components, scans 1 to 3 code 1..5, scans 4 to 6 code 6..15 and scans 7 to 9 code 16..63.
constexpr AcBand kBands[3] = {{1, 5, 4}, {6, 15, 8}, {16, 63, 0}};

// Code lengths of the size-0 symbols: EOB, EOB1 to EOB14 and ZRL.
constexpr uint8_t kRunLengthCodeLengths[2][16] = {
    {4, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 11},
    {2, 12, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 10},
};

// values holds the table's symbols in code-length order, and spec.values is set to point at them.
struct ProgressiveTable {
    uint8_t values[160];
    jpeg::HuffmanSpec spec;
    JpegHuffmanCodes codes;
};

// The table of run r and size s (s up to 9) with the lengths of K.5 (K.6),
// the run-length symbols in place of size 10, symbols ordered by length and
// then by entry 10r + s.
ProgressiveTable MakeProgressiveTable(int t)
{
    // The standard AC table supplies the lengths of every symbol of size 1 to 9.
    uint16_t stdCode[256];
    uint8_t stdLength[256];
    jpeg::DeriveHuffmanCodes(t == 0 ? jpeg::kStdAcLuma : jpeg::kStdAcChroma, stdCode, stdLength);
    ProgressiveTable table{};
    int k = 0;
    // Walking lengths 1 to 16, and within each the symbols by run then size, lists each of the 160
    // run/size pairs once if its length is in 1..16, and counts how many fall at each length for
    // the DHT bits.
    for (int len = 1; len <= 16; ++len) {
        int count = 0;
        for (int r = 0; r < 16; ++r) {
            for (int s = 0; s <= 9; ++s) {
                int symbol = 16 * r + s;
                // Size 0 takes the run-length lengths: run 0 is EOB, runs 1 to 14 are EOB1 to
                // EOB14, and run 15 is ZRL (symbol 0xF0).
                int l = s == 0 ? kRunLengthCodeLengths[t][r] : stdLength[symbol];
                if (l == len) {
                    table.values[k++] = static_cast<uint8_t>(symbol);
                    ++count;
                }
            }
        }
        table.spec.bits[len - 1] = static_cast<uint8_t>(count);
    }
    table.spec.values = table.values;
    table.spec.count = k;
    // Codes are derived from the same bits and values that WriteDhtProgressive writes, so coder
    // and header agree.
    jpeg::DeriveHuffmanCodes(table.spec, table.codes.code, table.codes.length);
    FillSymbolCodes(table.codes);
    return table;
}

const ProgressiveTable& ProgressiveAc(int t)
{
    // Function-local statics: both tables are built once, on the first call, and C++ makes that
    // initialisation happen once across threads.
    static const ProgressiveTable tables[2] = {MakeProgressiveTable(0), MakeProgressiveTable(1)};
    return tables[t];
}

int ScanCount(const JpegEncoderImpl* e)
{
    // One interleaved DC scan plus three bands per component: 4 scans for grey, 10 for three
    // components.
    return 1 + 3 * e->geometry.components;
}

// Blocks of a component that an AC scan covers: only those inside the
// component's own size (T.81 A.2.2), not the MCU padding beyond.
void AcScanBlocks(const JpegEncoderImpl* e, int c, int32_t* cols, int32_t* rows)
{
    const JpegComponentSpec& cs = e->geometry.component[c];
    int32_t hmax = e->geometry.component[0].h, vmax = e->geometry.component[0].v;
    // Component size is the picture size scaled by h / hmax, rounded up, with component 0's
    // factors taken as the maximum. Width 100 with hmax 2 and chroma h 1 gives (100 + 1) / 2 = 50
    // samples and 7 block columns; luma gives 13.
    int32_t w = (e->width * cs.h + hmax - 1) / hmax;
    int32_t h = (e->height * cs.v + vmax - 1) / vmax;
    *cols = (w + 7) / 8;
    *rows = (h + 7) / 8;
}

int16_t* StoredBlock(JpegEncoderImpl* e, int c, int32_t col, int32_t row)
{
    // Blocks of a component lie row-major from its offset. coefficientOffset and
    // componentBlockCols are filled by StoreCoefficients, which must run first.
    return e->progressive.coefficients + e->progressive.coefficientOffset[c] +
           64 * (static_cast<size_t>(row) * e->progressive.componentBlockCols[c] + static_cast<size_t>(col));
}

// Coefficient passes: every block of every plane, transformed and quantised.
void StoreCoefficients(JpegEncoderImpl* e)
{
    size_t offset = 0;
    const int32_t hmax = e->geometry.component[0].h, vmax = e->geometry.component[0].v;
    for (int c = 0; c < e->geometry.components; ++c) {
        const JpegComponentSpec& cs = e->geometry.component[c];
        // The padded grid includes the MCU padding: paddedWidth 112 gives 14 luma columns, while
        // the AC scans of a 100-wide picture read only 13. The DC scan walks the whole grid
        // through the MCUs.
        int32_t cols = e->paddedWidth * cs.h / hmax / 8;
        int32_t rows = e->paddedHeight * cs.v / vmax / 8;
        e->progressive.coefficientOffset[c] = offset;
        e->progressive.componentBlockCols[c] = cols;
        offset += 64 * static_cast<size_t>(cols) * rows;
        const uint8_t* plane = e->view.plane[c];
        const size_t stride = static_cast<size_t>(e->view.stride[c]);
        const int table = c == 0 ? 0 : 1;
        // Paired transforms are off when activity classing is on, so then every block goes through
        // JpegTransformBlock and its classes.
        const bool pairs = JpegPairedTransforms(e);
        for (int32_t by = 0; by < rows; ++by) {
            for (int32_t bx = 0; bx < cols; ++bx) {
                int16_t* block = StoredBlock(e, c, bx, by);
                // A pair reads 16 samples per row, so it is taken only when a right neighbour
                // exists; an odd last column is done alone.
                const uint8_t* p = plane + 8 * by * stride + 8 * static_cast<size_t>(bx);
                // Two neighbours at once where the transform takes pairs.
                const bool pair = pairs && bx + 1 < cols;
                WidenBlockSamples(p, stride, block, pair);
                // acMasks runs parallel to the coefficient store, one mask per 64 coefficients, so
                // the index is the block's place in the whole store.
                uint64_t* mask = e->progressive.acMasks + (block - e->progressive.coefficients) / 64;
                if (pair) {
                    int counts[2];
                    ForwardDctQuantize8x8Pair(block, block + 64, *e->quant[table], &counts[0], &counts[1]);
                    mask[0] = ZigzagNonZeroAcMask(block);
                    mask[1] = ZigzagNonZeroAcMask(block + 64);
                    ++bx;
                    continue;
                }
                // The returned count is not needed here; the mask records which AC coefficients
                // are set.
                JpegTransformBlock(e, block, table);
                mask[0] = ZigzagNonZeroAcMask(block);
            }
        }
    }
}

void AppendScanBytes(JpegEncoderImpl* e)
{
    // Only whole bytes move. Bits still in the accumulator stay for the next block, so consecutive
    // blocks join without padding.
    e->writer->AppendBytes(e->entropy.scan->bytes, e->entropy.scan->count);
    e->entropy.scan->count = 0;
}

void PutEobRun(JpegEncoderImpl* e, const JpegHuffmanCodes& ac)
{
    if (e->progressive.eobRun > 0) {
        // count restarts so that only the run's bytes are appended.
        e->entropy.scan->count = 0;
        PutEndOfBandRun(*e->entropy.scan, ac, e->progressive.eobRun);
        e->progressive.eobRun = 0;
        AppendScanBytes(e);
    }
}

void CodeDcMcu(JpegEncoderImpl* e, int32_t col, int32_t row)
{
    ScanBitBuffer& s = *e->entropy.scan;
    s.count = 0;
    // Interleaved DC order: per MCU, component by component, v rows of h blocks each. With 4:2:0
    // that is four Y blocks, then one Cb and one Cr.
    for (int c = 0; c < e->geometry.components; ++c) {
        const JpegComponentSpec& cs = e->geometry.component[c];
        const JpegHuffmanCodes& dc = *e->entropy.dcCodes[c == 0 ? 0 : 1];
        for (int by = 0; by < cs.v; ++by) {
            for (int bx = 0; bx < cs.h; ++bx) {
                int16_t* block = StoredBlock(e, c, col * cs.h + bx, row * cs.v + by);
                int d = block[0] - e->entropy.dcPredictor[c];
                e->entropy.dcPredictor[c] = block[0];
                int cat = MagnitudeCategory(d);
                // Code and value bits go out in one put. d = -3 has category 2 and bits (-4) & 3 =
                // 00; d = 5 has category 3 and bits 101.
                PutScanBits(s, dc.length[cat] + cat,
                            (static_cast<uint32_t>(dc.code[cat]) << cat) | MagnitudeBits(d, cat));
            }
        }
    }
    AppendScanBytes(e);
}

}  // namespace

void PutEndOfBandRun(ScanBitBuffer& s, const JpegHuffmanCodes& ac, int32_t run)
{
    // run must be at least 1. n is floor(log2 run): run 5 gives n 2, symbol 0x20 (EOB2) and extra
    // bits 5 & 3 = 01, while run 1 gives EOB with no extra bits.
    int n = 31 - __builtin_clz(static_cast<uint32_t>(run));
    int symbol = n << 4;
    PutScanBits(s, ac.length[symbol] + n,
                (static_cast<uint32_t>(ac.code[symbol]) << n) | (static_cast<uint32_t>(run) & ((1u << n) - 1)));
}

void EncodeBlockProgressiveAc(const int16_t* block, int ss, int se, int32_t& eobRun, ScanBitBuffer& s,
                              const JpegHuffmanCodes& ac)
{
    EncodeBlockProgressiveAc(block, ZigzagNonZeroAcMask(block), ss, se, eobRun, s, ac);
}

void EncodeBlockProgressiveAc(const int16_t* block, uint64_t acMask, int ss, int se, int32_t& eobRun, ScanBitBuffer& s,
                              const JpegHuffmanCodes& ac)
{
    // The previous block's bytes must already have been appended, since count restarts at 0.
    s.count = 0;
    // The non-zero coefficients of the band ss..se only.
    uint64_t band = (~uint64_t{0} >> (63 - se)) & (~uint64_t{0} << ss);
    // The band mask keeps bits ss..se: ~0 >> (63 - se) clears the bits above se, and ~0 << ss
    // clears those below ss. For ss 6 and se 15 it keeps bits 6 to 15.
    uint64_t pending = acMask & band;
    // Starting at ss - 1 makes the first run count the zeros from ss up to the first coded
    // position.
    int previous = ss - 1;
    while (pending != 0) {
        int k = __builtin_ctzll(pending);
        pending &= pending - 1;
        // A pending end-of-band run covers earlier blocks, so it must go out before this block's
        // first coefficient.
        if (eobRun > 0) {
            PutEndOfBandRun(s, ac, eobRun);
            eobRun = 0;
        }
        int run = k - previous - 1;
        // A run of 16 or more zeros needs ZRL symbols first: a run of 37 gives two ZRLs and then a
        // run of 5 in the symbol.
        while (run >= 16) {
            PutScanBits(s, ac.length[0xF0], ac.code[0xF0]);  // ZRL
            run -= 16;
        }
        int c = block[jpeg::kZigzagToNatural[k]];
        int cat = MagnitudeCategory(c);
        int symbol = (run << 4) | cat;
        PutScanBits(s, ac.length[symbol] + cat,
                    (static_cast<uint32_t>(ac.code[symbol]) << cat) | MagnitudeBits(c, cat));
        previous = k;
    }
    // A block whose band ends in zeros, or holds no non-zero coefficient, only lengthens the run.
    // The run is written when it reaches kMaxEobRun, or later by the next coefficient, a restart
    // or the end of the scan.
    if (previous != se && ++eobRun == kMaxEobRun) {
        PutEndOfBandRun(s, ac, eobRun);
        eobRun = 0;
    }
}

const jpeg::HuffmanSpec& JpegProgressiveAcSpec(int table)
{
    return ProgressiveAc(table).spec;
}

const JpegHuffmanCodes& JpegProgressiveAcCodes(int table)
{
    return ProgressiveAc(table).codes;
}

void WriteDhtProgressive(JpegEncoderImpl* e)
{
    JpegBitWriter& w = *e->writer;
    // A grey picture uses only table 0.
    int tables = e->geometry.components == 1 ? 1 : 2;
    for (int t = 0; t < tables; ++t) {
        const jpeg::HuffmanSpec& dc = t == 0 ? jpeg::kStdDcLuma : jpeg::kStdDcChroma;
        w.PutMarker(jpeg::kDht);
        // 31 counts the 2 length bytes, the class and id byte, the 16 counts and the 12 symbols of
        // the standard DC tables.
        w.PutWord(31);
        w.PutByte(static_cast<uint8_t>(t));
        for (int i = 0; i < 16; ++i) {
            w.PutByte(dc.bits[i]);
        }
        for (int i = 0; i < dc.count; ++i) {
            w.PutByte(dc.values[i]);
        }
        const jpeg::HuffmanSpec& ac = JpegProgressiveAcSpec(t);
        w.PutMarker(jpeg::kDht);
        // 3 counts the length field and the class and id byte; 0x10 marks an AC table.
        w.PutWord(static_cast<uint16_t>(3 + 16 + ac.count));
        w.PutByte(static_cast<uint8_t>(0x10 | t));
        for (int i = 0; i < 16; ++i) {
            w.PutByte(ac.bits[i]);
        }
        for (int i = 0; i < ac.count; ++i) {
            w.PutByte(ac.values[i]);
        }
    }
}

int32_t JpegRunProgressive(JpegEncoderImpl* e, bool wholeStream)
{
    JpegBitWriter& w = *e->writer;
    // A negative scan index starts a new stream. Every coefficient is stored before any scan is
    // coded, so the whole input must be in the view at this call.
    if (e->progressive.progressiveScan < 0) {
        WriteDqt(e);
        WriteSof(e);
        WriteDhtProgressive(e);
        for (int t = 0; t < 2; ++t) {
            e->entropy.acCodes[t] = &JpegProgressiveAcCodes(t);
        }
        StoreCoefficients(e);
        e->progressive.progressiveScan = 0;
        e->progressive.scanOpen = 0;
        e->entropy.scan->Clear();
    }
    const int scans = ScanCount(e);
    for (;;) {
        if (!wholeStream && w.spillCount != 0) {
            return kJpegMoreOutput;
        }
        const int index = e->progressive.progressiveScan;
        const bool dc = index == 0;
        // Scan 0 is DC. After it, the component changes fastest: index = 1 + components * band +
        // comp.
        const int comp = dc ? 0 : (index - 1) % e->geometry.components;
        // The DC scan restarts after every MCU row.
        const AcBand band = dc ? AcBand{0, 0, 1} : kBands[(index - 1) / e->geometry.components];
        const JpegHuffmanCodes& ac = *e->entropy.acCodes[comp == 0 ? 0 : 1];
        int32_t cols, rows;
        if (dc) {
            cols = e->geometry.mcuCols;
            rows = e->geometry.mcuRows;
        } else {
            AcScanBlocks(e, comp, &cols, &rows);
        }
        // Restart intervals must fit DRI's 16 bits, however wide the picture.
        int32_t rowsPerRestart = std::min<int32_t>(band.rowsPerRestart, 65535 / cols);
        // scanOpen keeps a scan's header from being written again when a call resumes mid-scan
        // after kJpegMoreOutput.
        if (!e->progressive.scanOpen) {
            // The clamp above keeps rowsPerRestart * cols within 65535. With cols 20000, 65535 /
            // 20000 = 3, so band 1's 4 rows become 3; with cols above 65535 it is 0, giving DRI 0
            // and no restarts.
            WriteDri(w, static_cast<uint16_t>(rowsPerRestart * cols));
            if (dc) {
                WriteSosProgressive(e, -1, 0, 0);
            } else {
                WriteSosProgressive(e, comp, band.ss, band.se);
            }
            e->progressive.scanOpen = 1;
            e->progressive.scanRow = 0;
            e->progressive.scanCol = 0;
            e->progressive.restartNumber = 0;
            e->progressive.eobRun = 0;
            e->entropy.dcPredictor[0] = e->entropy.dcPredictor[1] = e->entropy.dcPredictor[2] = 0;
        }
        if (e->progressive.scanRow < rows) {
            if (e->progressive.scanCol < cols) {
                // The rest of the row, without working the scan out again per block.
                const int16_t* block =
                    dc ? nullptr : StoredBlock(e, comp, e->progressive.scanCol, e->progressive.scanRow);
                // The mask pointer moves in step with the block pointer, and both are recomputed
                // from scanCol when a call resumes.
                const uint64_t* mask = dc ? nullptr : e->progressive.acMasks + (block - e->progressive.coefficients) / 64;
                do {
                    if (dc) {
                        CodeDcMcu(e, e->progressive.scanCol, e->progressive.scanRow);
                    } else {
                        EncodeBlockProgressiveAc(block, *mask++, band.ss, band.se, e->progressive.eobRun,
                                                 *e->entropy.scan, ac);
                        AppendScanBytes(e);
                        block += 64;
                    }
                    ++e->progressive.scanCol;
                    // scanCol is advanced before these checks, so a return with kJpegMoreOutput
                    // resumes at the next block.
                    if (w.lost || (wholeStream && w.Overflowed())) {
                        return kJpegFailed;
                    }
                    if (w.Overflowed()) {
                        return kJpegMoreOutput;
                    }
                } while (e->progressive.scanCol < cols);
                continue;
            }
            ++e->progressive.scanRow;
            e->progressive.scanCol = 0;
            // Restarts fall only between rows, never after the last one: with 4 rows per restart,
            // after rows 4, 8 and so on. A pending EOB run is written first, since a run cannot
            // continue past the marker.
            if (rowsPerRestart > 0 && e->progressive.scanRow < rows && e->progressive.scanRow % rowsPerRestart == 0) {
                if (!dc) {
                    PutEobRun(e, ac);
                }
                FlushScanAndPutMarker(e, static_cast<uint8_t>(jpeg::kRst0 + e->progressive.restartNumber));
                // RST markers cycle through 0 to 7.
                e->progressive.restartNumber = (e->progressive.restartNumber + 1) % 8;
                e->entropy.dcPredictor[0] = e->entropy.dcPredictor[1] = e->entropy.dcPredictor[2] = 0;
            }
            continue;
        }
        if (!dc) {
            PutEobRun(e, ac);
        }
        e->progressive.scanOpen = 0;
        ++e->progressive.progressiveScan;
        if (e->progressive.progressiveScan < scans) {
            e->entropy.scan->count = 0;
            // Between scans the pending bits are padded to a whole byte and appended, and the
            // accumulator is cleared before the next scan's header.
            FlushScanBits(*e->entropy.scan);
            AppendScanBytes(e);
            e->entropy.scan->Clear();
            continue;
        }
        FlushScanAndPutMarker(e, jpeg::kEoi);
        CompleteLastWord(w);
        // A scan index of -1 makes the next call start a new stream.
        e->progressive.progressiveScan = -1;
        if (w.lost || (wholeStream && w.Overflowed())) {
            return kJpegFailed;
        }
        return w.Overflowed() ? kJpegMoreOutput : kJpegOk;
    }
}
