// Picture files by content: BMP read here, PNG through libpng, GIF through
// giflib, JPEG through the program's registered decoder.
#include "plat/picture.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "plat/error.h"
#include "picture_png.h"

namespace plat {

namespace {

// Null until RegisterJpegPictureDecoder stores a decoder; atomic so registration and decoding may
// run on different threads. JPEG data fails with ERROR_NOT_SUPPORTED while it is null.
std::atomic<JpegPictureDecoder> g_jpeg{nullptr};

// Takes long long so a negative or oversized side from a header is rejected before anything
// narrows it to int.
bool SideOk(long long w, long long h) { return w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide; }

// Deflate gives at most 1032 bytes for one, so a PNG of `size` bytes holds
// no more rows than that (with room for a small file's own overhead).
bool PngDataCanHold(size_t size, size_t rowBytes, size_t height)
{
    // Each row carries one filter byte, hence rowBytes + 1. Example: rowBytes 1000 and 500 rows
    // need 500,500 bytes, so the file must be at least 422 bytes long.
    return (rowBytes + 1) * height <= size * 1032 + 65536;
}

// One GIF code of at least 2 bits stands for at most 4096 pixels.
size_t GifPixelsIn(size_t size) { return size * 16384 + 65536; }

// Keeps the top 5, 6 and 5 bits of red, green and blue: (255, 128, 0) gives 31 << 11 | 32 << 5 | 0
// = 0xFC00.
WORD To565(unsigned r, unsigned g, unsigned b) { return static_cast<WORD>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); }

// The last byte is widened to 32 bits before the shift, so a byte of 0x80 or more is not shifted
// into the sign of an int.
uint32_t Le32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Pixels start at zero and the alpha plane is empty unless asked for. On bad_alloc the sides may
// already be set; DecodePicture clears the picture on any failure.
bool Allocate(Picture* out, int w, int h, bool alpha)
{
    try {
        out->width = w;
        out->height = h;
        out->pixels.assign(static_cast<size_t>(w) * h, 0);
        out->alpha.assign(alpha ? static_cast<size_t>(w) * h : 0, 0);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ----- BMP -----------------------------------------------------------------

// A channel under a bit mask, widened to 8 bits.
unsigned Channel(uint32_t v, uint32_t mask)
{
    // A zero mask gives 0, which also keeps the bit-count builtins away from zero, where they are
    // undefined.
    if (!mask)
        return 0;
    int shift = __builtin_ctz(mask);
    uint32_t m = mask >> shift;
    int bits = 32 - __builtin_clz(m);
    uint32_t c = (v & mask) >> shift;
    // Fields of 8 bits or more keep their top 8 bits; narrower ones are scaled with rounding. For
    // mask 0x7C00: shift 10, m 31, bits 5, and a field of 16 gives (4080 + 15) / 31 = 132, while
    // 31 gives 255.
    return bits >= 8 ? c >> (bits - 8) : (c * 255 + m / 2) / m;
}

// Reads uncompressed and bit-field BMPs of 1, 4, 8, 16, 24 or 32 bits per pixel into 565 pixels,
// without alpha.
DWORD DecodeBmp(const BYTE* data, size_t size, Picture* out)
{
    // Twenty-six bytes cover the 14-byte file header and the core header's fields up to its bit
    // count.
    if (size < 26)
        return ERROR_INVALID_DATA;
    uint32_t pixelOffset = Le32(data + 10), headerSize = Le32(data + 14);
    long long w, h;
    int bpp;
    uint32_t compression = 0;
    size_t paletteEntry = 4;
    // The core header has 16-bit sides and 3-byte palette entries, and no compression field.
    if (headerSize == 12) {  // the old core header
        w = Le16(data + 18);
        // Read as signed, so a negative height marks rows stored top-down.
        h = static_cast<int16_t>(Le16(data + 20));
        bpp = Le16(data + 24);
        paletteEntry = 3;
    } else {
        // A header of 40 bytes or more is needed, and the data must reach byte 54, so reads up to
        // the colour count at 46 stay inside it.
        if (headerSize < 40 || size < 14 + size_t(40))
            return ERROR_INVALID_DATA;
        w = static_cast<int32_t>(Le32(data + 18));
        h = static_cast<int32_t>(Le32(data + 22));
        bpp = Le16(data + 28);
        compression = Le32(data + 30);
    }
    if (compression == 1 || compression == 2)
        return ERROR_NOT_SUPPORTED;  // run-length coded
    // Only 0 (plain) and 3 (bit fields) remain.
    if (compression != 0 && compression != 3)
        return ERROR_NOT_SUPPORTED;
    bool topDown = h < 0;
    if (topDown)
        h = -h;
    if (!SideOk(w, h))
        return ERROR_INVALID_DATA;
    // Used only for 16 and 32 bits per pixel; the defaults are five bits per channel at 16 bits
    // and one byte per channel at 32.
    uint32_t masks[3];
    if (compression == 3) {
        if (bpp != 16 && bpp != 32)
            return ERROR_INVALID_DATA;
        size_t at = 14 + 40;  // after a 40-byte header, or inside a larger one
        if (size < at + 12)
            return ERROR_INVALID_DATA;
        for (int i = 0; i < 3; ++i)
            masks[i] = Le32(data + at + 4 * i);
    } else if (bpp == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return ERROR_INVALID_DATA;
    // Rows are padded to whole 4-byte words: 3 pixels at 24 bits take (72 + 31) / 32 * 4 = 12
    // bytes, 9 of them used.
    size_t stride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
    // pixelOffset is tested against size first, so size - pixelOffset cannot wrap.
    if (pixelOffset > size || stride * static_cast<size_t>(h) > size - pixelOffset)
        return ERROR_INVALID_DATA;
    std::vector<WORD> palette;
    if (bpp <= 8) {
        size_t at = 14 + headerSize;
        // A non-zero colour count in the info header wins; otherwise the full 2^bpp entries are
        // read.
        size_t count = headerSize >= 40 && Le32(data + 46) ? Le32(data + 46) : (size_t(1) << bpp);
        // The palette must end before the pixel data and hold at most 256 entries.
        if (count > 256 || at + count * paletteEntry > pixelOffset)
            return ERROR_INVALID_DATA;
        for (size_t i = 0; i < count; ++i) {
            const BYTE* e = data + at + i * paletteEntry;
            // Entries are stored blue, green, red.
            palette.push_back(To565(e[2], e[1], e[0]));
        }
        // Padded to 256 so any index a pixel can hold has an entry; unused ones are black.
        palette.resize(256, 0);
    }
    if (!Allocate(out, static_cast<int>(w), static_cast<int>(h), false))
        return ERROR_NOT_ENOUGH_MEMORY;
    for (long long y = 0; y < h; ++y) {
        // Bottom-up files store the last row first: with h = 4, output row 0 comes from stored row
        // 3.
        const BYTE* row = data + pixelOffset + stride * static_cast<size_t>(topDown ? y : h - 1 - y);
        WORD* dst = &out->pixels[static_cast<size_t>(y) * w];
        for (long long x = 0; x < w; ++x) {
            switch (bpp) {
            // Most significant bit first: pixel 10 is bit 5 of byte 1.
            case 1: dst[x] = palette[row[x / 8] >> (7 - x % 8) & 1]; break;
            // The high nibble is the left pixel.
            case 4: dst[x] = palette[row[x / 2] >> (x % 2 ? 0 : 4) & 15]; break;
            case 8: dst[x] = palette[row[x]]; break;
            case 24: dst[x] = To565(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            default: {
                // 16- and 32-bit pixels go through the masks; with plain coding at 32 bits the top
                // byte is ignored.
                uint32_t v = bpp == 16 ? Le16(row + 2 * x) : Le32(row + 4 * x);
                dst[x] = To565(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]));
            }
            }
        }
    }
    return 0;
}

// ----- PNG -----------------------------------------------------------------

struct MemoryReader {
    // at is the next byte to read and never exceeds size, so size - at cannot wrap.
    const BYTE* data;
    size_t size, at;
};

// Discards the message and jumps back to the setjmp in ReadPngRgba.
void Quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void NoWarning(png_structp, png_const_charp) {}
void ReadFromMemory(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Asking past the end raises a libpng error, which ends in that jump.
    if (n > r->size - r->at)
        png_error(png, "short");
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

// No pixel cap is passed beyond ReadPngRgba's own checks; SideOk then applies the picture limits.
// bad_alloc from its buffers is turned into ERROR_NOT_ENOUGH_MEMORY.
DWORD DecodePng(const BYTE* data, size_t size, Picture* out)
{
    std::vector<png_byte> rgba;
    int w = 0, h = 0;
    try {
        if (!detail::ReadPngRgba(data, size, &w, &h, &rgba, UINT64_MAX) || !SideOk(w, h))
            return ERROR_INVALID_DATA;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    bool transparent = false;
    // Looks at every fourth byte, the alpha; an alpha plane is made only if some pixel is not
    // fully opaque.
    for (size_t i = 3; i < rgba.size() && !transparent; i += 4)
        transparent = rgba[i] != 0xFF;
    if (!Allocate(out, w, h, transparent))
        return ERROR_NOT_ENOUGH_MEMORY;
    for (size_t i = 0; i < out->pixels.size(); ++i) {
        const png_byte* p = &rgba[4 * i];
        out->pixels[i] = To565(p[0], p[1], p[2]);
        if (transparent)
            out->alpha[i] = p[3];
    }
    return 0;
}

// ----- GIF -----------------------------------------------------------------

int ReadGif(GifFileType* gif, GifByteType* out, int n)
{
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    // A negative request is taken as 0, and at the end only what is left is returned, so a read
    // past the end comes back short.
    size_t take = std::min(static_cast<size_t>(n < 0 ? 0 : n), r->size - r->at);
    std::memcpy(out, r->data + r->at, take);
    r->at += take;
    return static_cast<int>(take);
}

// The first frame, read record by record so that nothing larger than the
// checked screen is ever allocated.
DWORD ReadFirstGifFrame(GifFileType* gif, size_t size, Picture* out)
{
    if (!SideOk(gif->SWidth, gif->SHeight))
        return ERROR_INVALID_DATA;
    // Example: a 1000-byte file may code at most 16,384,000 + 65,536 = 16,449,536 pixels.
    const size_t budget = GifPixelsIn(size);
    // Taken from the last graphics control extension seen before the first image.
    int transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return ERROR_INVALID_DATA;
        // The file ended without any image.
        if (type == TERMINATE_RECORD_TYPE)
            return ERROR_INVALID_DATA;  // no frame
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return ERROR_INVALID_DATA;
            // block[0] is the sub-block length; four bytes are needed for the control block.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb{};
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    transparentIndex = gcb.TransparentColor;
            }
            // The remaining sub-blocks are read to the end so the next record type is read from
            // the right place.
            while (block)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return ERROR_INVALID_DATA;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) != GIF_OK)
            return ERROR_INVALID_DATA;
        const GifImageDesc& d = gif->Image;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // The frame must lie inside the screen: on a screen 100 wide, Left 90 with Width 20
        // reaches 110 and is rejected.
        if (!map || d.Left < 0 || d.Top < 0 || d.Width < 1 || d.Height < 1 || d.Left + d.Width > gif->SWidth ||
            d.Top + d.Height > gif->SHeight)
            return ERROR_INVALID_DATA;
        if (static_cast<size_t>(d.Width) * d.Height > budget)
            return ERROR_INVALID_DATA;  // more pixels than the file can code
        // A screen larger than the file could fill is the first frame alone.
        int screenWidth = gif->SWidth, screenHeight = gif->SHeight, left = d.Left, top = d.Top;
        // Example: for a 1000-byte file a 5000 by 5000 screen, 25,000,000 pixels, is over budget,
        // so the output shrinks to the frame at the origin.
        if (static_cast<size_t>(screenWidth) * screenHeight > budget) {
            screenWidth = d.Width, screenHeight = d.Height;
            left = top = 0;
        }
        // Outside the first frame the screen shows through: transparent.
        bool partial = d.Width != screenWidth || d.Height != screenHeight;
        // Pixels outside a smaller frame are never written, so they need an alpha of zero.
        bool transparent = transparentIndex != NO_TRANSPARENT_COLOR || partial;
        if (!Allocate(out, screenWidth, screenHeight, transparent))
            return ERROR_NOT_ENOUGH_MEMORY;
        std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
        // Interlaced rows come in four passes: 0, 8, 16…, then 4, 12…, then 2, 6…, then 1, 3…;
        // each DGifGetLine gives the next stored row, so y follows that order.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        int passes = d.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass)
            for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += d.Interlace ? kStep[pass] : 1) {
                if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK)
                    return ERROR_INVALID_DATA;
                for (int x = 0; x < d.Width; ++x) {
                    int index = line[x];
                    size_t at = static_cast<size_t>(top + y) * screenWidth + left + x;
                    // A transparent pixel keeps colour and alpha zero.
                    if (index == transparentIndex)
                        continue;
                    // An index outside the colour map leaves the colour zero, yet the pixel is
                    // still marked opaque below.
                    if (index < map->ColorCount) {
                        const GifColorType& c = map->Colors[index];
                        out->pixels[at] = To565(c.Red, c.Green, c.Blue);
                    }
                    if (transparent)
                        out->alpha[at] = 0xFF;
                }
            }
        // Only the first frame is read; later records stay unread.
        return 0;
    }
}

DWORD DecodeGif(const BYTE* data, size_t size, Picture* out)
{
    MemoryReader reader{data, size, 0};
    int error = 0;
    // DGifOpen reads the header and screen description through ReadGif.
    GifFileType* gif = DGifOpen(&reader, &ReadGif, &error);
    if (!gif)
        return ERROR_INVALID_DATA;
    DWORD result = ReadFirstGifFrame(gif, size, out);
    // Closed after the frame whatever the result.
    DGifCloseFile(gif, &error);
    return result;
}

}  // namespace

namespace detail {

// setjmp lives in this function alone.
bool ReadPngRgba(const BYTE* data, size_t size, int* w, int* h, std::vector<png_byte>* rgba, std::uint64_t maxPixels)
{
    // Destroys the reader on every way out: a longjmp back to the setjmp
    // below, a return, or bad_alloc from the buffers.
    struct Reader {
        png_structp png = nullptr;
        png_infop info = nullptr;
        // The info pointer is passed only once it exists.
        ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } r;
    // Errors jump back to the setjmp below; warnings are dropped.
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &Quietly, &NoWarning);
    if (!r.png)
        return false;
    r.info = png_create_info_struct(r.png);
    png_structp png = r.png;
    png_infop info = r.info;
    MemoryReader reader{data, size, 0};
    std::vector<png_bytep> rows;
    // setjmp returns non-zero when an error handler jumps back; the function then returns false
    // and the Reader frees libpng's state.
    if (!info || setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &reader, &ReadFromMemory);
    // Wider or taller images make png_read_info fail.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    // Only IHDR, PLTE, tRNS and IDAT make the picture. libpng reserves an
    // ancillary chunk's claimed length before reading it (its own size limit
    // is only a warning) and keeps every text inflated, so a small file could
    // make it reserve gigabytes: every other chunk is skipped unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Reads up to the image data; from here width, height and the file's own row size are known.
    png_read_info(png, info);
    // rowBytes is still the file's row size here. Example: 16384 pixels of 8-bit RGBA, 65,536
    // bytes a row, need a file of about 1,040,401 bytes.
    if (!PngDataCanHold(size, png_get_rowbytes(png, info), png_get_image_height(png, info)) ||
        std::uint64_t{png_get_image_width(png, info)} * png_get_image_height(png, info) > maxPixels)
        png_error(png, "more pixels than data or than wanted");
    // Palettes, low-bit grey and tRNS become full channels, 16-bit samples are cut to 8, grey
    // becomes RGB, and an opaque alpha is added where absent: always 4 bytes a pixel. libpng also
    // undoes interlacing.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *w = static_cast<int>(png_get_image_width(png, info));
    *h = static_cast<int>(png_get_image_height(png, info));
    // Anything but 4 bytes a pixel after the transforms would not fit rgba.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(*w) * 4)
        png_error(png, "row size");
    // Sized only after every check; a bad_alloc here leaves through the caller.
    rgba->resize(static_cast<size_t>(*w) * *h * 4);
    rows.resize(static_cast<size_t>(*h));
    for (int y = 0; y < *h; ++y)
        rows[y] = rgba->data() + static_cast<size_t>(y) * *w * 4;
    // A corrupt stream jumps back to the setjmp above.
    png_read_image(png, rows.data());
    return true;
}

}  // namespace detail

// A later call replaces the decoder; storing null turns JPEG support off again.
void RegisterJpegPictureDecoder(JpegPictureDecoder decoder) { g_jpeg.store(decoder); }

DWORD DecodePicture(const BYTE* data, size_t size, int minWidth, int minHeight, Picture* out)
{
    if (!data || !out)
        return ERROR_INVALID_PARAMETER;
    *out = Picture{};
    // Data matching no signature stays ERROR_NOT_SUPPORTED.
    DWORD result = ERROR_NOT_SUPPORTED;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        result = DecodeBmp(data, size, out);
    } else if (size >= 8 && png_sig_cmp(data, 0, 8) == 0) {
        result = DecodePng(data, size, out);
    } else if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0)) {
        result = DecodeGif(data, size, out);
    } else if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        // minWidth and minHeight reach only the JPEG decoder; the other formats ignore them.
        JpegPictureDecoder jpeg = g_jpeg.load();
        result = jpeg ? jpeg(data, size, minWidth, minHeight, out) : ERROR_NOT_SUPPORTED;
    }
    // A failed decode never leaves a partial picture for the caller.
    if (result != 0)
        *out = Picture{};
    return result;
}

}  // namespace plat
