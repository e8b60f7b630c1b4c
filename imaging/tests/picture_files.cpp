/*
 * Builds in-memory picture files for the loader tests. BMP files are written field by field into a
 * zero-filled buffer, little-endian. PNG and GIF files come from libpng and giflib, through write
 * callbacks that append to a vector, and JPEG files come from jpegtest::PeerEncode. The broken or
 * partial inputs are made here as well: a BMP with headers only, a short RLE8 BMP, a PNG header
 * padded with zeros, a hand-coded GIF frame, and Cut for truncating any file.
 */
#include "picture_files.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstring>

#include "JpegDecoderTestSupport.h"

namespace picturetest {

namespace {

// Writes the low byte first; the buffer must already hold at + 2 bytes.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Little-endian in four bytes, so 0xF800 is stored as 00 F8 00 00; the buffer must hold at + 4
// bytes.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// File and information headers; the pixels start at offset.
std::vector<uint8_t> BmpHeaders(int w, int h, int bpp, uint32_t compression, size_t offset, size_t imageBytes)
{
    // Zero filling leaves every unset header field, and all the pixels, at 0.
    std::vector<uint8_t> b(offset + imageBytes, 0);
    b[0] = 'B', b[1] = 'M';
    // The file size goes at offset 2, the pixel offset at 10, then the 40-byte information header
    // starts at 14 with its own size.
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, static_cast<uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<uint32_t>(w));
    // A negative height is stored as its two's complement, the marker of a top-down BMP.
    Put32(b, 22, static_cast<uint32_t>(h));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<uint32_t>(bpp));
    Put32(b, 30, compression);
    Put32(b, 34, static_cast<uint32_t>(imageBytes));
    return b;
}

// Row-major RGB indexing, computed in size_t.
const uint8_t* At(const Rgb& p, int x, int y) { return &p.px[3 * (static_cast<size_t>(y) * p.width + x)]; }

}  // namespace

// Columns x < width/2 are red and the rest blue; for width 5 that is columns 0-1 red and 2-4 blue.
// Green stays 0 from the zero-initialised vector.
Rgb HalfRedHalfBlue(int width, int height)
{
    Rgb p{width, height, std::vector<uint8_t>(3 * static_cast<size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* q = &p.px[3 * (static_cast<size_t>(y) * width + x)];
            q[0] = x < width / 2 ? 255 : 0;
            q[2] = x < width / 2 ? 0 : 255;
        }
    return p;
}

Rgb Flat(int width, int height, uint8_t grey)
{
    return {width, height, std::vector<uint8_t>(3 * static_cast<size_t>(width) * height, grey)};
}

std::vector<uint8_t> Bmp24(const Rgb& p, bool topDown)
{
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, and (15+3) & ~3 gives 16.
    size_t stride = (static_cast<size_t>(p.width) * 3 + 3) & ~size_t(3);
    auto b = BmpHeaders(p.width, topDown ? -p.height : p.height, 24, 0, 54, stride * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Bottom-up files store the last picture row first.
            const uint8_t* c = At(p, x, topDown ? y : p.height - 1 - y);
            uint8_t* d = &b[54 + stride * y + 3 * x];
            // BMP pixels are stored as B, G, R.
            d[0] = c[2], d[1] = c[1], d[2] = c[0];
        }
    return b;
}

std::vector<uint8_t> Bmp8(const Rgb& p)
{
    // Colours are numbered in the order they first appear.
    std::vector<uint32_t> palette;
    std::vector<uint8_t> index(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < index.size(); ++i) {
        // Packed as 0x00RRGGBB, so that Put32 lays it out in the palette's byte order.
        uint32_t c = p.px[3 * i] << 16 | p.px[3 * i + 1] << 8 | p.px[3 * i + 2];
        auto it = std::find(palette.begin(), palette.end(), c);
        if (it == palette.end())
            it = palette.insert(palette.end(), c);
        index[i] = static_cast<uint8_t>(it - palette.begin());
    }
    // Width 5 gives (5+3) & ~3 = 8 bytes per row.
    size_t stride = (static_cast<size_t>(p.width) + 3) & ~size_t(3);
    // The pixels follow the 54 bytes of headers and 4 bytes per palette entry.
    size_t offset = 54 + 4 * palette.size();
    auto b = BmpHeaders(p.width, p.height, 8, 0, offset, stride * p.height);
    // The colours-used field tells the reader how long the palette is.
    Put32(b, 46, static_cast<uint32_t>(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i)
        Put32(b, 54 + 4 * i, palette[i]);  // B, G, R, 0 in memory
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            b[offset + stride * (p.height - 1 - y) + x] = index[static_cast<size_t>(y) * p.width + x];
    return b;
}

std::vector<uint8_t> Bmp565(const Rgb& p)
{
    size_t stride = (static_cast<size_t>(p.width) * 2 + 3) & ~size_t(3);
    // Compression 3 is bit fields: the three 4-byte masks sit at 54, 58 and 62, so the pixels
    // start at 66.
    auto b = BmpHeaders(p.width, p.height, 16, 3, 66, stride * p.height);
    Put32(b, 54, 0xF800);
    Put32(b, 58, 0x07E0);
    Put32(b, 62, 0x001F);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = At(p, x, p.height - 1 - y);
            // Keeps the top 5, 6 and 5 bits of red, green and blue; (255, 0, 0) gives 31 << 11 =
            // 0xF800.
            Put16(b, 66 + stride * y + 2 * x, static_cast<uint32_t>((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3));
        }
    return b;
}

// The header claims width x height, but the file ends with the headers.
std::vector<uint8_t> BmpHeaderOnly(int width, int height) { return BmpHeaders(width, height, 24, 0, 54, 0); }

std::vector<uint8_t> BmpRle8()
{
    // A 4x1 RLE8 picture: the 1024 bytes after the headers are a 256-entry palette left at zero.
    auto b = BmpHeaders(4, 1, 8, 1, 54 + 1024, 4);
    // The last two bytes stay 0, 0, the RLE8 end-of-line escape.
    b[54 + 1024] = 4, b[54 + 1025] = 1;  // four of colour 1
    return b;
}

namespace {

// A libpng writer that appends to out.
png_structp NewPngWriter(std::vector<uint8_t>* out, png_infop* info)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    *info = png_create_info_struct(png);
    // The capture-less lambda converts to libpng's function pointer and appends each chunk to the
    // vector; no flush callback is given.
    png_set_write_fn(
        png, out,
        [](png_structp s, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(s));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    return png;
}

}  // namespace

std::vector<uint8_t> Png(const Rgb& p, bool transparentLeft)
{
    std::vector<uint8_t> out;
    png_infop info = nullptr;
    png_structp png = NewPngWriter(&out, &info);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(4 * static_cast<size_t>(p.width));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            std::memcpy(&row[4 * x], At(p, x, y), 3);
            // With transparentLeft, the columns x < width/2 get alpha 0.
            row[4 * x + 3] = transparentLeft && x < p.width / 2 ? 0 : 255;
        }
        png_write_row(png, row.data());
    }
    // Writes the closing chunk before the structs are freed.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> PngHeader(int width, int height, size_t size)
{
    std::vector<uint8_t> out;
    png_infop info = nullptr;
    png_structp png = NewPngWriter(&out, &info);
    // Raises libpng's width and height limits so that large claimed sizes can be written.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Only the signature and header are written: no rows and no end chunk.
    png_write_info(png, info);
    png_destroy_write_struct(&png, &info);
    // Pads with zeros up to size but never shortens the output.
    out.resize(std::max(out.size(), size), 0);
    return out;
}

std::vector<uint8_t> GifOneFrame(int screenWidth, int screenHeight, int frameWidth, int frameHeight)
{
    auto le16 = [](std::vector<uint8_t>& v, int n) {
        v.push_back(static_cast<uint8_t>(n));
        v.push_back(static_cast<uint8_t>(n >> 8));
    };
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    le16(out, screenWidth);
    le16(out, screenHeight);
    // Packed byte 0x80 sets the global table flag with a size field of 0, meaning two entries; the
    // background index and aspect are 0.
    out.insert(out.end(), {0x80, 0, 0, 255, 0, 0, 0, 0, 255});  // two colours: red, blue
    // Image separator, followed by the frame's left, top, width and height.
    out.push_back(0x2C);
    le16(out, 0);
    le16(out, 0);
    le16(out, frameWidth);
    le16(out, frameHeight);
    // No local palette; 2-bit codes: clear (4), colour 0, end (5) in 3 bits each.
    out.insert(out.end(), {0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return out;
}

std::vector<uint8_t> Gif(const Rgb& p, bool interlaced)
{
    std::vector<GifColorType> colours;
    std::vector<GifPixelType> index(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < index.size(); ++i) {
        GifColorType c{p.px[3 * i], p.px[3 * i + 1], p.px[3 * i + 2]};
        auto it = std::find_if(colours.begin(), colours.end(),
                               [&](const GifColorType& k) { return k.Red == c.Red && k.Green == c.Green && k.Blue == c.Blue; });
        if (it == colours.end())
            it = colours.insert(colours.end(), c);
        index[i] = static_cast<GifPixelType>(it - colours.begin());
    }
    // giflib's colour maps take power-of-two sizes, so 1 or 2 colours become 2 and anything larger
    // becomes 256.
    colours.resize(colours.size() <= 2 ? 2 : 256);
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
            v->insert(v->end(), data, data + n);
            return n;
        },
        &error);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, p.width, p.height, interlaced, nullptr);
    // The GIF interlace passes: rows 0, 8, 16…, then 4, 12…, then 2, 6…, then 1, 3…; EGifPutLine
    // takes rows in stored order, so interlaced files are fed pass by pass.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (int y = interlaced ? kStart[pass] : 0; y < p.height; y += interlaced ? kStep[pass] : 1)
            EGifPutLine(gif, &index[static_cast<size_t>(y) * p.width], p.width);
    // Writes the trailer and releases the writer.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

std::vector<uint8_t> Jpeg(const Rgb& p)
{
    jpegtest::Picture pic{static_cast<uint32_t>(p.width), static_cast<uint32_t>(p.height), 3, p.px};
    jpegtest::EncodeOptions options;
    options.quality = 95;
    return jpegtest::PeerEncode(pic, options);
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n)
{
    // Asking for more bytes than the file has returns the whole file.
    bytes.resize(std::min(n, bytes.size()));
    return bytes;
}

}  // namespace picturetest
