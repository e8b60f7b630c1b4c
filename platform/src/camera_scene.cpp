// The camera's scene: picture files read with libjpeg-turbo and libpng,
// cropped and scaled, the test pattern, and the colour conversions.
#include "camera_scene.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <new>

#include "plat/debug.h"
#include "plat/picture.h"
#include "plat/device.h"
#include "plat/registry.h"
#include "plat/utf.h"
#include "picture_png.h"
#include "regular_file.h"

namespace plat::cam {

namespace {

// Accepts a size only when both sides are between 1 and kMaxSceneSide and the area is at most
// kMaxScenePixels.
bool SizeOk(std::uint64_t w, std::uint64_t h)
{
    // The side checks run first, so the product is at most 16384 x 16384 and cannot overflow. For
    // large pictures the area cap is the tighter limit: 16384 x 4096 passes exactly, and 16384 x
    // 4097 is refused.
    return w >= 1 && h >= 1 && w <= kMaxSceneSide && h <= kMaxSceneSide && w * h <= kMaxScenePixels;
}

// mgr must stay the first member, so that the error-manager pointer libjpeg hands back can be cast
// to the whole struct to reach the jump target.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's fatal-error exit. It never returns: it jumps back to the setjmp in
// ReadJpeg or EncodeJpeg, which then destroy the codec object. The library's message is not
// printed.
void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Decodes straight into out. After a decoder error, out may be partly filled, so ReadPicture
// passes a scratch picture.
bool ReadJpeg(const std::vector<std::uint8_t>& bytes, RgbPicture* out)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegFail;
    // Control returns here a second time, with a nonzero value, when JpegFail jumps from inside
    // any libjpeg call below.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Only the header has been parsed at this point, so the size check below runs before any pixel
    // buffer is allocated.
    jpeg_read_header(&info, TRUE);
    if (!SizeOk(info.image_width, info.image_height)) {
        plat::DebugLine(L"Camera: a JPEG picture of %u x %u is too large", info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Any source colour space, greyscale included, is converted to 3-component RGB, which the row
    // stride below assumes.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->rgb.assign(static_cast<std::size_t>(out->width) * out->height * 3, 0);
    while (info.output_scanline < info.output_height) {
        // Each scanline is decoded directly into its place in out->rgb, with no intermediate row
        // buffer.
        JSAMPROW row = out->rgb.data() + static_cast<std::size_t>(info.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Transparent pixels show black.
bool ReadPng(const std::vector<std::uint8_t>& bytes, RgbPicture* out)
{
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    try {
        // The decoder is also given the pixel cap, and SizeOk then checks each side. An allocation
        // failure inside it is caught below rather than escaping.
        if (!detail::ReadPngRgba(bytes.data(), bytes.size(), &w, &h, &rgba, kMaxScenePixels) || !SizeOk(w, h)) {
            plat::DebugLine(L"Camera: the PNG picture is broken or too large");
            return false;
        }
    } catch (const std::bad_alloc&) {
        plat::DebugLine(L"Camera: no memory for a PNG picture of %d x %d", w, h);
        return false;
    }
    out->width = w;
    out->height = h;
    out->rgb.resize(static_cast<std::size_t>(w) * h * 3);
    // Alpha is dropped by premultiplying each colour by it, with rounding. Red 200 at alpha 128
    // gives (25600 + 127) / 255 = 100, and alpha 0 gives black.
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
        for (int c = 0; c < 3; ++c)
            out->rgb[3 * i + c] = static_cast<std::uint8_t>((rgba[4 * i + c] * rgba[4 * i + 3] + 127) / 255);
    return true;
}

// Binary PGM (P5) and PPM (P6) with 8-bit samples.
bool ReadPnm(const std::vector<std::uint8_t>& bytes, RgbPicture* out)
{
    // The two-byte magic was already checked by ReadPicture, so parsing starts after it.
    std::size_t pos = 2;
    // Reads the next decimal header field, first skipping white space and whole '#' comment lines.
    // It returns false when no digit is found.
    auto number = [&](long* v) {
        for (;;) {
            while (pos < bytes.size() && std::isspace(bytes[pos])) ++pos;
            if (pos < bytes.size() && bytes[pos] == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
                continue;
            }
            break;
        }
        long n = 0;
        bool any = false;
        // Digits stop being taken once the value reaches 100000, keeping n far from overflow. A
        // width, height or maxval that large fails the checks below anyway.
        while (pos < bytes.size() && std::isdigit(bytes[pos]) && n < 100000) {
            n = n * 10 + (bytes[pos++] - '0');
            any = true;
        }
        *v = n;
        return any;
    };
    // bytes[1] is '5' for greyscale or '6' for RGB. ReadPicture guarantees at least 8 bytes.
    const bool grey = bytes[1] == '5';
    long w = 0, h = 0, maxval = 0;
    // Only maxval 255 is accepted, because the samples are copied without any rescaling.
    if (!number(&w) || !number(&h) || !number(&maxval) || !SizeOk(w, h) || maxval != 255) return false;
    ++pos;  // the single white space before the samples
    const std::size_t channels = grey ? 1 : 3;
    const std::size_t need = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * channels;
    // The first test guards the subtraction when the header ran to the end of the data. Bytes
    // after the samples are ignored.
    if (bytes.size() < pos || bytes.size() - pos < need) return false;
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    out->rgb.resize(static_cast<std::size_t>(w) * h * 3);
    const std::uint8_t* src = bytes.data() + pos;
    if (grey) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
            out->rgb[3 * i] = out->rgb[3 * i + 1] = out->rgb[3 * i + 2] = src[i];
    } else {
        std::memcpy(out->rgb.data(), src, need);
    }
    return true;
}

// Needed because the chroma formulas can leave 0..255; see the pure-blue example below.
inline std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Full-range YCbCr in 16.16 fixed point.
inline int Luma(int r, int g, int b) { return (19595 * r + 38470 * g + 7471 * b + 32768) >> 16; }
// The coefficients are scaled by 65536, and the +32768 rounds before the shift. For grey inputs
// the terms cancel, giving 128, and white gives luma 255. Pure blue gives Cb 128 + 128 = 256,
// which Clamp brings to 255.
inline int Cb(int r, int g, int b) { return ((-11059 * r - 21709 * g + 32768 * b + 32768) >> 16) + 128; }
// Pure red gives Cr 256 in the same way, and Clamp brings it to 255.
inline int Cr(int r, int g, int b) { return ((32768 * r - 27439 * g - 5329 * b + 32768) >> 16) + 128; }

// A missing value or any failure gives an empty string, which Refresh treats as the sample card.
std::wstring ReadString(const WCHAR* name)
{
    WCHAR buffer[MAX_PATH + 1] = {};
    if (FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, kCameraKey, name, buffer, MAX_PATH + 1))) return {};
    return buffer;
}

// Lower-cases each character, so that source names, extensions and folder sorting ignore case.
std::wstring Lower(std::wstring s)
{
    for (auto& c : s) c = static_cast<WCHAR>(std::towlower(c));
    return s;
}

// Filters folder entries by extension only. The format is still decided by the first bytes when
// the file is read.
bool IsPictureName(const std::filesystem::path& p)
{
    const std::wstring ext = Lower(p.extension().wstring());
    return ext == L".jpg" || ext == L".jpeg" || ext == L".png" || ext == L".pgm" || ext == L".ppm";
}

// The 3 x 5 digits of the pattern's frame number.
constexpr std::uint16_t kDigits[10] = {0x7B6F, 0x2492, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};

}  // namespace

// A missing or empty Source counts as configured; only "none", in any case, turns the camera off.
bool CameraConfigured()
{
    return Lower(ReadString(L"Source")) != L"none";
}

// Decodes into a local picture and moves it into out only on success, so a failed read leaves the
// caller's picture untouched.
bool ReadPicture(const std::filesystem::path& file, RgbPicture* out)
{
    std::vector<std::uint8_t> bytes;
    // A nonzero result from ReadRegularFile is treated as failure. Files under 8 bytes are
    // refused, so that the magic-byte tests and ReadPnm's bytes[1] stay in range.
    if (detail::ReadRegularFile(file, kMaxPictureFileBytes, &bytes) || bytes.size() < 8) return false;
    RgbPicture picture;
    bool ok = false;
    // The format is chosen from the leading bytes: the JPEG start-of-image marker, the start of
    // the PNG signature, or the binary PNM magic. Anything else leaves ok false.
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        ok = ReadJpeg(bytes, &picture);
    else if (bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        ok = ReadPng(bytes, &picture);
    else if (bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6'))
        ok = ReadPnm(bytes, &picture);
    if (!ok || picture.width <= 0 || picture.height <= 0) return false;
    *out = std::move(picture);
    return true;
}

// libjpeg allocates and grows the output buffer. Its bytes are copied into the returned vector and
// the buffer is freed. Any libjpeg error yields an empty vector.
std::vector<std::uint8_t> EncodeJpeg(const RgbPicture& picture, int quality)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // On an error jump, the partly written output buffer must be freed as well as the codec object
    // destroyed.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults derives the component layout from the colour space and component count, so
    // it must come after them. The quality and sampling overrides must come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.write_JFIF_header = FALSE;  // the program writes its own EXIF block
    // Luma sampled 2 x 2 against chroma 1 x 1 gives 4:2:0 subsampling.
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The API takes non-const row pointers, hence the cast. Rows are fed one at a time,
        // top-down.
        JSAMPROW row = const_cast<std::uint8_t*>(picture.rgb.data()) +
                       static_cast<std::size_t>(info.next_scanline) * picture.width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// out must hold w*h luma bytes followed by Cr and then Cb planes of (w/2)*(h/2) bytes each. For
// 640 x 480, Cr starts at 307200, Cb at 384000, and the frame is 460800 bytes.
void RgbToYv12(const RgbPicture& p, std::uint8_t* out)
{
    const int w = p.width, h = p.height;
    std::uint8_t* y = out;
    std::uint8_t* cr = out + static_cast<std::size_t>(w) * h;
    std::uint8_t* cb = cr + static_cast<std::size_t>(w / 2) * (h / 2);
    const std::uint8_t* s = p.rgb.data();
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* line = s + static_cast<std::size_t>(row) * w * 3;
        for (int x = 0; x < w; ++x) y[static_cast<std::size_t>(row) * w + x] = Clamp(Luma(line[3 * x], line[3 * x + 1], line[3 * x + 2]));
    }
    // Each chroma sample is the rounded mean of a 2 x 2 RGB block, converted once. An odd last row
    // or column contributes no chroma.
    for (int row = 0; row < h / 2; ++row) {
        const std::uint8_t* a = s + static_cast<std::size_t>(2 * row) * w * 3;
        const std::uint8_t* b = a + static_cast<std::size_t>(w) * 3;
        for (int x = 0; x < w / 2; ++x) {
            const int r = (a[6 * x] + a[6 * x + 3] + b[6 * x] + b[6 * x + 3] + 2) >> 2;
            const int g = (a[6 * x + 1] + a[6 * x + 4] + b[6 * x + 1] + b[6 * x + 4] + 2) >> 2;
            const int bl = (a[6 * x + 2] + a[6 * x + 5] + b[6 * x + 2] + b[6 * x + 5] + 2) >> 2;
            cb[static_cast<std::size_t>(row) * (w / 2) + x] = Clamp(Cb(r, g, bl));
            cr[static_cast<std::size_t>(row) * (w / 2) + x] = Clamp(Cr(r, g, bl));
        }
    }
}

// out must hold Y, then Cb, then Cr, with each chroma plane (w/2)*h bytes, so an even-width frame
// needs 2*w*h bytes.
void RgbToPlanar422(const RgbPicture& p, std::uint8_t* out)
{
    const int w = p.width, h = p.height;
    std::uint8_t* y = out;
    std::uint8_t* cb = out + static_cast<std::size_t>(w) * h;
    std::uint8_t* cr = cb + static_cast<std::size_t>(w / 2) * h;
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* a = p.rgb.data() + static_cast<std::size_t>(row) * w * 3;
        for (int x = 0; x < w; ++x) y[static_cast<std::size_t>(row) * w + x] = Clamp(Luma(a[3 * x], a[3 * x + 1], a[3 * x + 2]));
        // Chroma is averaged over horizontal pairs only; every row keeps its own chroma.
        for (int x = 0; x < w / 2; ++x) {
            const int r = (a[6 * x] + a[6 * x + 3] + 1) >> 1;
            const int g = (a[6 * x + 1] + a[6 * x + 4] + 1) >> 1;
            const int b = (a[6 * x + 2] + a[6 * x + 5] + 1) >> 1;
            cb[static_cast<std::size_t>(row) * (w / 2) + x] = Clamp(Cb(r, g, b));
            cr[static_cast<std::size_t>(row) * (w / 2) + x] = Clamp(Cr(r, g, b));
        }
    }
}

// The result is always width x height, pre-filled with 128 grey, so an empty source or target
// still yields a usable picture.
RgbPicture CropScale(const RgbPicture& src, int width, int height, double zoom)
{
    RgbPicture out;
    out.width = width;
    out.height = height;
    out.rgb.assign(static_cast<std::size_t>(width) * height * 3, 128);
    if (src.width <= 0 || src.height <= 0 || width <= 0 || height <= 0) return out;
    // The largest centred region of the target's shape, narrowed by the zoom.
    double cw = src.width, ch = src.height;
    // Compares aspect ratios without dividing. When the source is wider than the target, its width
    // is cut; otherwise its height is. A 4000 x 3000 source for 1920 x 1080 keeps 4000 x 2250.
    if (cw * height > ch * width)
        cw = ch * width / height;
    else
        ch = cw * height / width;
    // A zoom below 1 would crop beyond the source, so it is raised to 1. At zoom 2 the example
    // crop becomes 2000 x 1125, with x0 1000 and y0 937.5.
    zoom = std::max(1.0, zoom);
    cw /= zoom;
    ch /= zoom;
    const double x0 = (src.width - cw) / 2, y0 = (src.height - ch) / 2;
    // sx and sy are source pixels per target pixel. In the example both are about 1.04, so nx and
    // ny are 2 and each target pixel averages 4 samples.
    const double sx = cw / width, sy = ch / height;
    // Each target pixel averages the source pixels it covers (at most 4 x 4
    // samples spread over the area), so that reductions do not alias.
    const int nx = std::clamp(static_cast<int>(std::ceil(sx)), 1, 4);
    const int ny = std::clamp(static_cast<int>(std::ceil(sy)), 1, 4);
    // The sample columns of every target column, worked out once for all rows.
    std::vector<std::size_t> columns(static_cast<std::size_t>(width) * nx);
    for (int x = 0; x < width; ++x) {
        for (int i = 0; i < nx; ++i) {
            // Samples sit at the centres of nx equal slices of the target pixel's footprint. The
            // clamp keeps edge rounding inside the source, and the stored offsets are already in
            // bytes.
            const double fx = x0 + (x + (i + 0.5) / nx) * sx;
            columns[static_cast<std::size_t>(x) * nx + i] =
                static_cast<std::size_t>(std::clamp(static_cast<int>(fx), 0, src.width - 1)) * 3;
        }
    }
    const int n = nx * ny;
    const std::uint8_t* rows[4];
    for (int y = 0; y < height; ++y) {
        for (int j = 0; j < ny; ++j) {
            const double fy = y0 + (y + (j + 0.5) / ny) * sy;
            const int iy = std::clamp(static_cast<int>(fy), 0, src.height - 1);
            rows[j] = src.rgb.data() + static_cast<std::size_t>(iy) * src.width * 3;
        }
        std::uint8_t* dst = out.rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const std::size_t* at = columns.data() + static_cast<std::size_t>(x) * nx;
            int acc[3] = {0, 0, 0};
            for (int j = 0; j < ny; ++j) {
                for (int i = 0; i < nx; ++i) {
                    const std::uint8_t* p = rows[j] + at[i];
                    acc[0] += p[0];
                    acc[1] += p[1];
                    acc[2] += p[2];
                }
            }
            // acc is at most 16 x 255, which fits an int; adding n/2 rounds the mean to the
            // nearest value.
            for (int c = 0; c < 3; ++c) dst[3 * x + c] = static_cast<std::uint8_t>((acc[c] + n / 2) / n);
        }
    }
    return out;
}

// The registry is read before the lock is taken, so renders are not held up by it. Focus is taken
// on every call, but only a change of Source or Path reloads the picture.
void Scene::Refresh()
{
    std::wstring source = Lower(ReadString(L"Source"));
    std::wstring path = ReadString(L"Path");
    DWORD focus = 1;
    if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, kCameraKey, L"Focus", &focus))) focus = 1;
    std::lock_guard lock(lock_);
    focus_ = focus;
    // configured_ makes the first call always load. After that, unchanged settings keep the
    // picture and both caches.
    if (configured_ && source == source_ && path == path_) return;
    configured_ = true;
    source_ = source;
    path_ = path;
    if (source.empty())
        kind_ = Kind::Card;
    else if (source == L"picture")
        kind_ = Kind::Picture;
    else if (source == L"folder")
        kind_ = Kind::Folder;
    else if (source == L"pattern")
        kind_ = Kind::Pattern;
    else if (source == L"none")
        kind_ = Kind::None;
    else {
        plat::DebugLine(L"Camera: unknown source \"%ls\", showing the pattern", source.c_str());
        kind_ = Kind::Pattern;
    }
    folder_.clear();
    folderIndex_ = 0;
    if (kind_ == Kind::Folder) {
        // The error_code overload leaves the list empty, instead of throwing, when the folder is
        // missing or unreadable.
        if (auto dir = MapDevicePath(path.c_str())) {
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(*dir, ec))
                if (e.is_regular_file() && IsPictureName(e.path())) folder_.push_back(e.path());
            // Sorted by lower-cased name, so the order does not depend on the order
            // directory_iterator yields.
            std::sort(folder_.begin(), folder_.end(),
                      [](const auto& a, const auto& b) { return Lower(a.filename().wstring()) < Lower(b.filename().wstring()); });
        }
    }
    // LoadCurrent takes no lock of its own and relies on lock_ being held here.
    LoadCurrent();
}

// The caller must hold lock_. Bumping version_ stops a RenderRgb that is still scaling the
// previous picture from caching its result.
void Scene::LoadCurrent()
{
    picture_.reset();
    frames_.clear();
    stills_.clear();
    ++version_;
    std::filesystem::path file;
    std::wstring shown;
    if (kind_ == Kind::Picture && path_.empty()) {
        plat::DebugLine(L"Camera: source \"picture\" without a \"Path\", grey frames");
        return;
    }
    if (kind_ == Kind::Card || kind_ == Kind::Picture) {
        shown = kind_ == Kind::Card ? kSampleCardPath : path_;
        // A path that does not map leaves file empty, which is reported below as an unreadable
        // picture.
        if (auto p = MapDevicePath(shown.c_str())) file = *p;
    } else if (kind_ == Kind::Folder) {
        shown = path_;
        if (folder_.empty()) {
            plat::DebugLine(L"Camera: no pictures in \"%ls\", grey frames", path_.c_str());
            return;
        }
        // The modulo keeps the index in range.
        file = folder_[folderIndex_ % folder_.size()];
        shown = file.filename().wstring();
    } else {
        // Pattern and None keep no picture: the pattern is drawn per frame, and None renders grey.
        return;
    }
    RgbPicture read;
    if (file.empty() || !ReadPicture(file, &read)) {
        plat::DebugLine(L"Camera: cannot read the picture \"%ls\", grey frames", shown.c_str());
        return;
    }
    // Held as shared const, so a RenderRgb already scaling it keeps it alive after a reload.
    picture_ = std::make_shared<const RgbPicture>(std::move(read));
}

bool Scene::Present()
{
    std::lock_guard lock(lock_);
    return kind_ != Kind::None;
}

bool Scene::FocusWorks()
{
    std::lock_guard lock(lock_);
    return focus_ != 0;
}

void Scene::NextPicture()
{
    std::lock_guard lock(lock_);
    // A folder of one picture is not reloaded. Otherwise the index advances and wraps, and
    // LoadCurrent empties the caches.
    if (kind_ != Kind::Folder || folder_.size() < 2) return;
    folderIndex_ = (folderIndex_ + 1) % folder_.size();
    LoadCurrent();
}

// Reads no member state, which is why the renders can call it after releasing the lock.
RgbPicture Scene::Pattern(int width, int height, std::uint32_t frameNumber) const
{
    RgbPicture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    static constexpr std::uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                                {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bars are width/8 wide: at 640 pixels, x = 100 falls in bar 1.
            const auto* c = bars[x * 8 / width];
            std::memcpy(&p.rgb[(static_cast<std::size_t>(y) * width + x) * 3], c, 3);
        }
    // A marker that moves one step a frame along the bottom quarter.
    const int size = std::max(2, height / 8);
    const int span = std::max(1, width - size);
    // The marker advances 4 pixels a frame and wraps over span. For 640 x 480, size is 60 and span
    // 580, so frame 150 puts it at 600 % 580 = 20.
    const int mx = static_cast<int>((frameNumber * 4u) % static_cast<std::uint32_t>(span));
    // The y >= 0 test stops drawing in pictures shorter than 2*size. The marker's left half is
    // white and its right half black.
    for (int y = height - 2 * size; y < height - size && y >= 0; ++y)
        for (int x = mx; x < mx + size && x < width; ++x) {
            auto* px = &p.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            px[0] = px[1] = px[2] = (x - mx < size / 2) ? 255 : 0;
        }
    // The frame number, top left, in 3 x 5 digits.
    const int scale = std::max(1, height / 60);
    // At 480 rows scale is 8. Each digit takes 3 cells plus a one-cell gap, so digit d starts at x
    // = 16 + 32d.
    const std::string digits = std::to_string(frameNumber);
    for (std::size_t d = 0; d < digits.size(); ++d) {
        const std::uint16_t glyph = kDigits[digits[d] - '0'];
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx) {
                // Glyph bits are read row by row from bit 14, the top-left cell, downward. Each
                // cell covers scale x scale pixels, with set cells black and clear cells white.
                const bool on = glyph & (1u << (14 - (gy * 3 + gx)));
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        const int x = 2 * scale + static_cast<int>(d) * 4 * scale + gx * scale + sx;
                        const int y = 2 * scale + gy * scale + sy;
                        if (x >= width || y >= height) continue;
                        auto* px = &p.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                        px[0] = px[1] = px[2] = on ? 0 : 255;
                    }
            }
    }
    return p;
}

// out must hold width*height*3/2 bytes. Pattern frames change with the frame number, so they are
// drawn uncached and outside the lock.
void Scene::RenderYv12(int width, int height, double zoom, std::uint32_t frameNumber, std::uint8_t* out)
{
    std::unique_lock lock(lock_);
    if (kind_ == Kind::Pattern) {
        lock.unlock();
        RgbToYv12(Pattern(width, height, frameNumber), out);
        return;
    }
    const std::size_t size = static_cast<std::size_t>(width) * height * 3 / 2;
    // Zoom is keyed in hundredths, so 1.5 becomes 150 and zooms that round alike share a frame.
    const auto key = std::make_tuple(width, height, static_cast<int>(std::lround(zoom * 100)));
    auto it = frames_.find(key);
    if (it == frames_.end()) {
        // Without a picture, every plane stays 128, a neutral mid grey.
        std::vector<std::uint8_t> frame(size, 128);
        if (picture_) RgbToYv12(CropScale(*picture_, width, height, zoom), frame.data());
        // Rather than evicting single entries, the cache is emptied once it holds more than 8
        // frames.
        if (frames_.size() > 8) frames_.clear();
        it = frames_.emplace(key, std::move(frame)).first;
    }
    // The copy happens under the lock, because another render may clear frames_.
    std::memcpy(out, it->second.data(), size);
}

// frameNumber matters only for the pattern, which is built afresh on each call. Picture stills are
// cached and shared with callers.
std::shared_ptr<const RgbPicture> Scene::RenderRgb(int width, int height, double zoom, std::uint32_t frameNumber)
{
    std::unique_lock lock(lock_);
    if (kind_ == Kind::Pattern) {
        lock.unlock();
        return std::make_shared<const RgbPicture>(Pattern(width, height, frameNumber));
    }
    const auto key = std::make_tuple(width, height, static_cast<int>(std::lround(zoom * 100)));
    if (auto it = stills_.find(key); it != stills_.end()) return it->second;
    // The pointer and version copied under the lock keep the source alive and let the result be
    // checked against reloads after scaling.
    const std::shared_ptr<const RgbPicture> source = picture_;
    const std::uint64_t version = version_;
    // Scaled without the lock: the preview's frames go on meanwhile.
    lock.unlock();
    auto picture = std::make_shared<RgbPicture>();
    if (!source) {
        picture->width = width;
        picture->height = height;
        picture->rgb.assign(static_cast<std::size_t>(width) * height * 3, 128);
    } else {
        *picture = CropScale(*source, width, height, zoom);
    }
    lock.lock();
    if (version == version_) {  // kept only while the source is the one scaled
        // Emptied once it holds more than 4 stills. The picture is returned whether it was kept or
        // not.
        if (stills_.size() > 4) stills_.clear();
        stills_.emplace(key, picture);
    }
    return picture;
}

// The lock is released before RenderRgb, which takes lock_ itself; std::mutex is not recursive.
// The result is dropped, and only its stills_ entry remains.
void Scene::Prepare(int width, int height, double zoom)
{
    {
        std::lock_guard lock(lock_);
        if (kind_ == Kind::Pattern || kind_ == Kind::None) return;
    }
    RenderRgb(width, height, zoom, 0);
}

}  // namespace plat::cam
