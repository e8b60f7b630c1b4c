/*
 * Decodes JPEG, PNG, binary PGM/PPM and TIFF files into packed 8-bit RGB, then reshapes and
 * converts them the way the recognition path needs. ReadPicture sniffs the leading bytes and hands
 * either the path or its already open file to one reader. Each reader leaves an empty picture and
 * a message on failure, so callers test px for emptiness. Scale, FitInto and Crop work on Rgb or
 * Grey through shared templates that take the bytes per pixel, and ToProgramGrey passes every
 * pixel through RGB565 and the table from ProgramGreyTable. WritePgm writes a Grey back as binary
 * P5.
 */
#include "PictureFile.h"

#include "jpeg/JpegDecoder.h"
#include "pixels/Rgb565.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

// The page reader (after the others: it defines TRUE and FALSE).
#include <leptonica/allheaders.h>

namespace ocrtool {
namespace {

// The frame size that later scaling needs; ReadJpeg reduces only while both sides stay at least
// this large.
constexpr int kLargestNeededWidth = 1280;
constexpr int kLargestNeededHeight = 960;


// Through the program's own decoder, at the largest reduction that still
// leaves the program's recognition size.
Rgb ReadJpeg(const std::string& path, std::string& error) {
    // The whole file goes to memory, since the decoder takes a buffer and a length rather than a
    // path.
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JpegImageInfo info{};
    std::uint8_t thumbKind = 0;
    std::uint32_t thumbLength = 0;
    JpegDecoder* decoder = nullptr;
    const auto size = static_cast<std::uint32_t>(data.size());
    // This first decoder, made at scale 1, is used to learn the full width and height in info.
    if (gCreateJpegImageDecoder(&decoder, data.data(), size, &info, &thumbKind, &thumbLength, 1) != kJpegOk) {
        error = "bad JPEG file";
        return {};
    }
    int scale = 1;
    // Largest reduction first: a 4000 x 3000 photo gives 500 x 375 at 8 and 1000 x 750 at 4, both
    // too small, so 2 is taken (2000 x 1500); a 2000 x 1500 photo stays at 1.
    for (int s : {8, 4, 2}) {
        if (info.width / s >= kLargestNeededWidth && info.height / s >= kLargestNeededHeight) {
            scale = s;
            break;
        }
    }
    // The scale goes in at creation, so a reduced decode releases the first decoder and makes a
    // new one over the same bytes.
    if (scale > 1) {
        decoder->Release(decoder);
        decoder = nullptr;
        if (gCreateJpegImageDecoder(&decoder, data.data(), size, &info, &thumbKind, &thumbLength, scale) != kJpegOk) {
            error = "bad JPEG file";
            return {};
        }
    }
    JpegThumbnailInfo out{};
    gGetJpegOutputInfo(decoder, &out);
    // Decoded rows are evenWidth words apart, which may exceed width; the copy below reads only
    // the first width words of each row.
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(out.evenWidth) * out.evenHeight);
    const std::int32_t result = gDecodeJpegImage(decoder, pixels.data(), static_cast<std::uint32_t>(pixels.size()), &out);
    decoder->Release(decoder);
    if (result != kJpegOk) {
        error = "bad JPEG file";
        return {};
    }
    Rgb rgb;
    rgb.width = out.width;
    rgb.height = out.height;
    rgb.px.resize(static_cast<std::size_t>(rgb.width) * rgb.height * 3);
    for (int y = 0; y < rgb.height; ++y) {
        for (int x = 0; x < rgb.width; ++x) {
            // Each RGB565 word is widened by shifting its 5, 6 and 5 bits to the top of each byte,
            // so a full red of 0x1F gives 248, not 255.
            const std::uint16_t v = pixels[static_cast<std::size_t>(y) * out.evenWidth + x];
            std::uint8_t* o = &rgb.px[(static_cast<std::size_t>(y) * rgb.width + x) * 3];
            o[0] = static_cast<std::uint8_t>((v >> 11) << 3);
            o[1] = static_cast<std::uint8_t>(((v >> 5) & 0x3F) << 2);
            o[2] = static_cast<std::uint8_t>((v & 0x1F) << 3);
        }
    }
    return rgb;
}

Rgb ReadPng(const std::string& path, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The simplified libpng API: begin reads the header for the size, and setting the format
    // afterwards makes finish deliver 3 bytes a pixel whatever the file stores.
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "bad PNG file";
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    Rgb out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // PNG_IMAGE_SIZE reads the format set just above, giving width x height x 3 bytes.
    out.px.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, matching the buffer.
    if (!png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr)) {
        error = "bad PNG file";
        return {};
    }
    return out;
}

// A binary 8-bit PGM's or PPM's levels as stored, grey or R, G, B per pixel.
bool ReadPnmLevels(std::FILE* file, std::vector<std::uint8_t>& raw, int& width, int& height, bool& colour,
                   std::string& error) {
    // The scan reads the magic (at most two characters), width, height and maxval; a header
    // comment stops %d and is refused like any other malformed header, and only maxval 255 with
    // sides up to 20000 is taken.
    char magic[3] = {};
    int max = 0;
    if (std::fscanf(file, "%2s %d %d %d", magic, &width, &height, &max) != 4 || width <= 0 || height <= 0 ||
        max != 255 || width > 20000 || height > 20000) {
        error = "unsupported PGM/PPM file (8-bit binary P5/P6 only)";
        return false;
    }
    // Consumes the single whitespace byte after maxval, so fread starts at the first pixel.
    std::fgetc(file);
    // The magic is checked after the numbers, so a text P2 or P3 file that scanned four numbers is
    // still refused here.
    colour = std::string(magic) == "P6";
    if (!colour && std::string(magic) != "P5") {
        error = "unsupported PGM/PPM file (8-bit binary P5/P6 only)";
        return false;
    }
    // The byte count is width x height, times 3 for P6; a shorter file fails and extra bytes are
    // ignored.
    raw.resize(static_cast<std::size_t>(width) * height * (colour ? 3 : 1));
    if (std::fread(raw.data(), 1, raw.size(), file) != raw.size()) {
        error = "short PGM/PPM file";
        return false;
    }
    return true;
}

Rgb ReadPnm(std::FILE* file, std::string& error) {
    std::vector<std::uint8_t> raw;
    Rgb out;
    bool colour = false;
    if (!ReadPnmLevels(file, raw, out.width, out.height, colour, error)) return {};
    // P6 bytes are already R, G, B and move in whole; each P5 level is copied into all three
    // channels.
    if (colour) {
        out.px = std::move(raw);
    } else {
        out.px.resize(raw.size() * 3);
        for (std::size_t i = 0; i < raw.size(); ++i) out.px[3 * i] = out.px[3 * i + 1] = out.px[3 * i + 2] = raw[i];
    }
    return out;
}

// TIFF pages (scanned documents), through the page reader the engine links.
Rgb ReadTiff(const std::string& path, std::string& error) {
    // The read pix is freed once converted, and only the 32-bit copy is walked below.
    PIX* pix = pixRead(path.c_str());
    PIX* rgb = pix ? pixConvertTo32(pix) : nullptr;
    pixDestroy(&pix);
    if (!rgb) {
        error = "cannot decode TIFF " + path;
        return {};
    }
    Rgb out;
    out.width = static_cast<int>(pixGetWidth(rgb));
    out.height = static_cast<int>(pixGetHeight(rgb));
    out.px.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            l_int32 r = 0, g = 0, b = 0;
            // Reads the 32-bit copy pixel by pixel into packed R, G, B.
            pixGetRGBPixel(rgb, x, y, &r, &g, &b);
            std::uint8_t* o = &out.px[(static_cast<std::size_t>(y) * out.width + x) * 3];
            o[0] = static_cast<std::uint8_t>(r);
            o[1] = static_cast<std::uint8_t>(g);
            o[2] = static_cast<std::uint8_t>(b);
        }
    }
    pixDestroy(&rgb);
    return out;
}

}  // namespace

Rgb ReadPicture(const std::string& path, std::string& error) {
    // The FILE closes on every return through unique_ptr; the JPEG, PNG and TIFF readers reopen by
    // path, and only the PNM reader uses this handle.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        error = "cannot open " + path;
        return {};
    }
    unsigned char head[8] = {};
    const std::size_t n = std::fread(head, 1, sizeof(head), file.get());
    // Rewound so that ReadPnm scans its header from the first byte.
    std::rewind(file.get());
    // Formats are told apart by leading bytes only, never by extension; a file with fewer bytes
    // than a test needs skips that test.
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ReadJpeg(path, error);
    if (n >= 8 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G') return ReadPng(path, error);
    if (n >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '6')) return ReadPnm(file.get(), error);
    if (n >= 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                   (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42))) {
        return ReadTiff(path, error);
    }
    error = "unknown picture format: " + path;
    return {};
}

Grey ReadGreyPgm(const std::string& path, std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    char magic[2] = {};
    // Anything but P5, including a missing file, returns empty without setting error, so a caller
    // can fall back to ReadPicture; only a broken P5 sets error.
    if (!file || std::fread(magic, 1, 2, file.get()) != 2 || magic[0] != 'P' || magic[1] != '5') return {};
    // Rewound so that ReadPnmLevels scans the magic again; colour then always comes back false.
    std::rewind(file.get());
    Grey out;
    bool colour = false;
    if (!ReadPnmLevels(file.get(), out.px, out.width, out.height, colour, error)) return {};
    return out;
}

namespace {

// Area-average scaling of a picture of `channels` bytes a pixel.
template <int channels, typename Picture>
Picture ScaleOf(const Picture& src, int width, int height) {
    if (src.width == width && src.height == height) return src;  // each pixel its own average
    Picture out;
    out.width = width;
    out.height = height;
    out.px.resize(static_cast<std::size_t>(width) * height * channels);
    const double sx = static_cast<double>(src.width) / width, sy = static_cast<double>(src.height) / height;
    std::vector<int> x0s(static_cast<std::size_t>(width)), x1s(x0s.size());
    // Box x covers source columns [x * sx, (x + 1) * sx), truncated: scaling 1280 to 320 gives sx
    // 4, and box 1 covers columns 4 to 7.
    for (int x = 0; x < width; ++x) {
        x0s[x] = static_cast<int>(x * sx);
        // max keeps each box at least one column wide when enlarging, and min keeps it inside the
        // source: 100 to 300 gives sx 1/3, and x 4 covers columns [1, 2).
        x1s[x] = std::max(x0s[x] + 1, std::min(src.width, static_cast<int>((x + 1) * sx)));
    }
    // Each box's rows summed column by column first, then its columns.
    const std::size_t row = static_cast<std::size_t>(src.width) * channels;
    // One running sum per source byte over the rows of the current box, cleared for each output
    // row.
    std::vector<unsigned> columns(row);
    for (int y = 0; y < height; ++y) {
        const int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, std::min(src.height, static_cast<int>((y + 1) * sy)));
        std::fill(columns.begin(), columns.end(), 0u);
        for (int yy = y0; yy < y1; ++yy) {
            const std::uint8_t* p = &src.px[static_cast<std::size_t>(yy) * row];
            for (std::size_t i = 0; i < row; ++i) columns[i] += p[i];
        }
        for (int x = 0; x < width; ++x) {
            unsigned sum[channels] = {};
            for (int xx = x0s[x]; xx < x1s[x]; ++xx) {
                for (int c = 0; c < channels; ++c) sum[c] += columns[static_cast<std::size_t>(xx) * channels + c];
            }
            // count is the box area in pixels, and adding count / 2 rounds the mean to the nearest
            // level: a sum of 10 over 4 pixels gives 3, not 2.
            const unsigned count = static_cast<unsigned>((y1 - y0) * (x1s[x] - x0s[x]));
            std::uint8_t* o = &out.px[(static_cast<std::size_t>(y) * width + x) * channels];
            for (int c = 0; c < channels; ++c) o[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

}  // namespace

Rgb Scale(const Rgb& src, int width, int height) { return ScaleOf<3>(src, width, height); }

Grey Scale(const Grey& src, int width, int height) { return ScaleOf<1>(src, width, height); }

namespace {

// Keeps the top 5, 6 and 5 bits of R, G and B, with red highest: 255, 128, 0 gives 0xFC00.
std::uint16_t Rgb565Of(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
}

}  // namespace

// One word per pixel in row order, packed the way Rgb565Of packs it.
std::vector<std::uint16_t> ToRgb565(const Rgb& src) {
    std::vector<std::uint16_t> out(static_cast<std::size_t>(src.width) * src.height);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = Rgb565Of(&src.px[3 * i]);
    return out;
}

Grey ToProgramGrey(const Rgb& src) {
    // Through RGB565, as the program sees a picture.
    const auto& table = pixels::ProgramGreyTable();
    Grey out;
    out.width = src.width;
    out.height = src.height;
    out.px.resize(static_cast<std::size_t>(src.width) * src.height);
    // Through pointers held in locals: a byte written could otherwise be
    // either vector's own pointer, read again at every pixel.
    const std::uint8_t* in = src.px.data();
    std::uint8_t* grey = out.px.data();
    // Each grey is the table entry at the pixel's 16-bit word, so colours that match in their top
    // bits get the same grey.
    for (std::size_t i = 0, n = out.px.size(); i < n; ++i) grey[i] = table[Rgb565Of(in + 3 * i)];
    return out;
}

Grey ToProgramGrey(const Grey& src) {
    // A grey level is its own red, green and blue: 256 of the table's words.
    const auto& table = pixels::ProgramGreyTable();
    // The 256-entry lookup is built once, and each pixel is then mapped through it; the result
    // matches converting an RGB picture whose three channels all hold the level.
    std::uint8_t levels[256];
    for (int v = 0; v < 256; ++v) {
        const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)};
        levels[v] = table[Rgb565Of(rgb)];
    }
    Grey out;
    out.width = src.width;
    out.height = src.height;
    out.px.resize(src.px.size());
    std::transform(src.px.begin(), src.px.end(), out.px.begin(), [&levels](std::uint8_t v) { return levels[v]; });
    return out;
}

Rgb FitInto(const Rgb& src, int width, int height) {
    if (src.width <= 0 || src.height <= 0) return {};
    // The smaller ratio makes the whole picture fit: 4000 x 3000 into 1280 x 960 gives 0.32 both
    // ways and leaves no bands, while 3000 x 3000 gives 0.32, a 960 x 960 square with 160-pixel
    // bands left and right.
    const double scale = std::min(static_cast<double>(width) / src.width, static_cast<double>(height) / src.height);
    // The clamp keeps rounding from exceeding the target or falling to 0.
    const int w = std::clamp(static_cast<int>(std::lround(src.width * scale)), 1, width);
    const int h = std::clamp(static_cast<int>(std::lround(src.height * scale)), 1, height);
    const Rgb inner = Scale(src, w, h);
    // The bands take the picture's mean colour, so that they add no edges.
    unsigned long long sum[3] = {0, 0, 0};
    for (std::size_t i = 0; i < inner.px.size(); ++i) sum[i % 3] += inner.px[i];
    const std::size_t pixels = inner.px.size() / 3;
    Rgb out;
    out.width = width;
    out.height = height;
    out.px.resize(static_cast<std::size_t>(width) * height * 3);
    // Each byte takes its channel's mean, truncated; i % 3 picks the channel because both pictures
    // pack 3 bytes a pixel.
    for (std::size_t i = 0; i < out.px.size(); ++i) out.px[i] = static_cast<std::uint8_t>(sum[i % 3] / pixels);
    // Integer halving centres the picture, and an odd gap leaves the extra pixel on the right or
    // at the bottom.
    const int left = (width - w) / 2, top = (height - h) / 2;
    for (int y = 0; y < h; ++y) {
        std::copy_n(&inner.px[static_cast<std::size_t>(y) * w * 3], static_cast<std::size_t>(w) * 3,
                    &out.px[(static_cast<std::size_t>(top + y) * width + left) * 3]);
    }
    return out;
}

namespace {

// Rows and columns [left, right) x [top, bottom) of a picture of `channels` bytes a pixel.
template <typename Picture>
Picture CropOf(const Picture& src, int channels, int left, int top, int right, int bottom) {
    Picture out;
    // Bounds are clamped into the picture, with right and bottom kept no less than left and top,
    // so bounds out of range or reversed give a smaller or empty crop that reads only inside src:
    // left -10 and right 50 on a 40-wide picture copy columns 0 to 39.
    left = std::clamp(left, 0, src.width);
    right = std::clamp(right, left, src.width);
    top = std::clamp(top, 0, src.height);
    bottom = std::clamp(bottom, top, src.height);
    out.width = right - left;
    out.height = bottom - top;
    const std::size_t row = static_cast<std::size_t>(out.width) * channels;
    out.px.resize(row * out.height);
    for (int y = 0; y < out.height; ++y) {
        // One row at a time, since source rows are src.width pixels apart and output rows are
        // out.width apart.
        std::copy_n(&src.px[(static_cast<std::size_t>(top + y) * src.width + left) * channels], row, &out.px[y * row]);
    }
    return out;
}

}  // namespace

Grey Crop(const Grey& src, int left, int top, int right, int bottom) { return CropOf(src, 1, left, top, right, bottom); }

Rgb Crop(const Rgb& src, int left, int top, int right, int bottom) { return CropOf(src, 3, left, top, right, bottom); }

bool WritePgm(const std::string& path, const Grey& grey) {
    std::ofstream out(path, std::ios::binary);
    // The header is P5, the size and maxval 255, then the levels; the return value is the stream's
    // state after the write, so a failed open or write gives false.
    out << "P5\n" << grey.width << ' ' << grey.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(grey.px.data()), static_cast<std::streamsize>(grey.px.size()));
    return static_cast<bool>(out);
}

}  // namespace ocrtool
