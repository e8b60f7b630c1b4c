// jpegtool encode: a PPM, PGM or raw frame file through the encoder.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "JpegToolCommands.h"
#include "jpeg/JpegEncoder.h"
#include "jpeg/JpegEncoderKernels.h"

namespace jpegtool {

namespace {

// A picture's samples where they lie in the input file (not copied).
struct Picture {
    // Stays 0 until ParsePnm reads the header; ParsePnm sets channels before it knows whether the
    // header is valid.
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 PGM, 3 PPM, 0 raw frame
    // Points at file.data() plus the header length, so it is usable only while the InputFile it
    // came from is.
    const uint8_t* data = nullptr;
    size_t bytes = 0;
};

// Takes only binary P5 (one channel) or P6 (three channels) with maxval 255. Width, height and
// maxval are decimal fields separated by white space and by '#' comments that run to the end of
// the line. Any other header returns false, and pic may then hold a channel count.
bool ParsePnm(const InputFile& file, Picture& pic)
{
    if (file.size() < 2 || file.data() == nullptr || file[0] != 'P' || (file[1] != '5' && file[1] != '6')) {
        return false;
    }
    pic.channels = file[1] == '6' ? 3 : 1;
    size_t pos = 2;
    long fields[3] = {};
    for (long& field : fields) {
        while (pos < file.size() && (std::isspace(file[pos]) || file[pos] == '#')) {
            if (file[pos] == '#') {
                while (pos < file.size() && file[pos] != '\n') {
                    ++pos;
                }
            } else {
                ++pos;
            }
        }
        if (pos >= file.size() || !std::isdigit(file[pos])) {
            return false;
        }
        field = 0;
        // A field stops growing once it reaches 1000000, so a long run of digits cannot overflow a
        // long; such a value then fails the range check below.
        while (pos < file.size() && std::isdigit(file[pos]) && field < 1000000) {
            field = field * 10 + (file[pos++] - '0');
        }
    }
    ++pos;  // the single white-space character before the samples
    // Example: "P6 640 480 255\n" gives fields 640, 480 and 255, and the samples begin right after
    // the newline. A 16-bit maxval is rejected.
    if (fields[0] < 1 || fields[0] > 65535 || fields[1] < 1 || fields[1] > 65535 || fields[2] != 255) {
        return false;
    }
    pic.width = static_cast<int>(fields[0]);
    pic.height = static_cast<int>(fields[1]);
    pic.bytes = static_cast<size_t>(pic.width) * pic.height * pic.channels;
    // pos is one past the end when the file stops right after maxval. The first test keeps the
    // subtraction from wrapping. Bytes after the samples are allowed and ignored.
    if (pos > file.size() || file.size() - pos < pic.bytes) {
        return false;
    }
    pic.data = file.data() + pos;
    return true;
}

// Interleaved RGB rearranged for the planar and RGB565 input formats.
std::vector<uint8_t> FromRgb(const Picture& pic, int format)
{
    size_t n = static_cast<size_t>(pic.width) * pic.height;
    std::vector<uint8_t> out;
    // Format 5 gets three planes of n bytes each: all R samples, then all G, then all B.
    if (format == 5) {
        out.resize(3 * n);
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c) {
                out[c * n + i] = pic.data[3 * i + c];
            }
        }
    } else if (format == 7) {
        out.resize(2 * n);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = &pic.data[3 * i];
            // Packs 5-6-5 bits and stores the low byte first. Example: (255,128,0) gives 0xF800 |
            // 0x0400 | 0 = 0xFC00, stored as 0x00, 0xFC.
            uint16_t v = static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
            out[2 * i] = static_cast<uint8_t>(v);
            out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    // Empty for any other format; LoadFrame calls this only for 5 and 7.
    return out;
}

// Bytes of one plane of a frame: rows of stride bytes.
struct PlaneSpan {
    size_t offset;
    size_t stride;
    int rows;
};

// Planes follow each other with no gap. Each row is width/xDiv units of unitBytes, and each plane
// has height/yDiv rows. Example: width 640, height 480, xDiv 2, yDiv 2, unitBytes 1 gives stride
// 320 and 240 rows, so the next plane starts 76800 bytes later. Integer division drops a final odd
// column or row of a subsampled plane.
std::vector<PlaneSpan> FramePlanes(const JpegInputLayout& l, int width, int height)
{
    std::vector<PlaneSpan> planes;
    size_t offset = 0;
    for (int p = 0; p < l.planes; ++p) {
        size_t stride = static_cast<size_t>(width / l.plane[p].xDiv) * l.plane[p].unitBytes;
        int rows = height / l.plane[p].yDiv;
        planes.push_back({offset, stride, rows});
        offset += stride * rows;
    }
    return planes;
}

// Takes the whole string as a decimal number within lo..hi. Empty text, trailing characters or an
// out-of-range value fail and leave out unchanged.
bool ParseInt(const std::string& s, long lo, long hi, int& out)
{
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != 0 || v < lo || v > hi) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// Splits at the first 'x' and needs 1..65535 on each side: "160x120" sets w 160 and h 120, while
// "160" or "x120" fails. w may already be set when h fails.
bool ParseSize(const std::string& s, int& w, int& h)
{
    size_t x = s.find('x');
    return x != std::string::npos && ParseInt(s.substr(0, x), 1, 65535, w) && ParseInt(s.substr(x + 1), 1, 65535, h);
}

int EncodeUsage()
{
    std::fprintf(stderr,
                 "usage: jpegtool encode IN.ppm|IN.pgm|IN.yuv OUT.jpg [--quality Q] [--format N] [--mode 0|1|2]\n"
                 "       [--size WxH] (raw frames) [--stripe-rows N] (mode 2) [--progressive] [--target-bytes N]\n"
                 "       [--thumbnail WxH] [--rgb-thumbnail] [--exif] %s\n",
                 kExifOptions);
    // 2 is the exit status Encode passes back to main for any usage error.
    return 2;
}

}  // namespace

// Defined outside the unnamed namespace, so it has external linkage and other translation units
// can name it.
const char* const kExifOptions = "[--make S] [--model S] [--date 'YYYY:MM:DD HH:MM:SS'] [--orientation 1-8] [--gps LAT,LON[,ALT]]";

// Resets every field to zero first, so anything not set here stays 0. The remaining lines fill in
// what the tool itself can state: version text, software name, pixel size, orientation and
// resolution.
void DefaultExif(ExifInfo& x, int width, int height)
{
    x = ExifInfo{};
    std::snprintf(x.ExifVersion, sizeof(x.ExifVersion), "0220");
    std::snprintf(x.Software, sizeof(x.Software), "jpegtool");
    x.PixelXDimension = static_cast<uint32_t>(width);
    x.PixelYDimension = static_cast<uint32_t>(height);
    x.Orientation = 1;
    x.ColorSpace = 1;
    x.XResolution = {72, 1};
    x.YResolution = {72, 1};
    x.ResolutionUnit = 2;
    // Values the tool does not know are 0, written as 0/1 rather than an undefined 0/0.
    for (ExifRationalValue* r : {&x.FocalLength, &x.ExposureTime, &x.FNumber, &x.SubjectDistance,
                                 &x.FocalPlaneXResolution, &x.FocalPlaneYResolution, &x.DigitalZoomRatio}) {
        *r = {0, 1};
    }
    x.ExposureBiasValue = {0, 1};
    x.FocalPlaneResolutionUnit = 2;
}

// Only make, model, date, orientation and GPS come from given. Everything else is the default, so
// the pixel size always follows the picture being encoded.
void FillExif(ExifInfo& out, const ExifInfo& given, int width, int height)
{
    DefaultExif(out, width, height);
    // Whole arrays are copied; the snprintf calls in ParseExifOption keep each string terminated
    // within its array.
    std::memcpy(out.Make, given.Make, sizeof(given.Make));
    std::memcpy(out.Model, given.Model, sizeof(given.Model));
    std::memcpy(out.DateTimeOriginal, given.DateTimeOriginal, sizeof(given.DateTimeOriginal));
    if (out.DateTimeOriginal[0] == '\0') {
        // No --date: the time of the shot, as a camera writes it.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(out.DateTimeOriginal, sizeof(out.DateTimeOriginal), "%Y:%m:%d %H:%M:%S", &local);
    }
    // 0 means no --orientation was given, because ParseExifOption stores only 1..8.
    out.Orientation = given.Orientation != 0 ? given.Orientation : 1;
    out.GpsLatitude = given.GpsLatitude;
    out.GpsLongitude = given.GpsLongitude;
    out.GpsAltitude = given.GpsAltitude;
    out.GpsHasFix = given.GpsHasFix;
}

// Returns 1 when args[i] is an EXIF option and its value was taken; i is left on the value, so the
// caller's ++i steps past it. Returns 0 when args[i] is not an EXIF option, with i unchanged.
// Returns -1 when it is one but its value is missing or invalid. Text longer than a field is cut
// to fit.
int ParseExifOption(const std::vector<std::string>& args, size_t& i, ExifInfo& x)
{
    const std::string& a = args[i];
    if (i + 1 >= args.size()) {
        // With no following argument, an EXIF option name is an error, while any other name is
        // left for the caller to judge.
        return a == "--make" || a == "--model" || a == "--date" || a == "--orientation" || a == "--gps" ? -1 : 0;
    }
    const std::string& v = args[i + 1];
    if (a == "--make") {
        std::snprintf(x.Make, sizeof(x.Make), "%s", v.c_str());
    } else if (a == "--model") {
        std::snprintf(x.Model, sizeof(x.Model), "%s", v.c_str());
    } else if (a == "--date") {
        std::snprintf(x.DateTimeOriginal, sizeof(x.DateTimeOriginal), "%s", v.c_str());
    } else if (a == "--orientation") {
        int o = 0;
        if (!ParseInt(v, 1, 8, o)) {
            return -1;
        }
        x.Orientation = static_cast<uint32_t>(o);
    } else if (a == "--gps") {
        double lat = 0, lon = 0, alt = 0;
        // "--gps 48.8,2.3" sets latitude and longitude with altitude 0, and a third number sets
        // the altitude. Fewer than two numbers, or a latitude or longitude out of range, fails.
        int n = std::sscanf(v.c_str(), "%lf,%lf,%lf", &lat, &lon, &alt);
        if (n < 2 || lat < -90 || lat > 90 || lon < -180 || lon > 180) {
            return -1;
        }
        x.GpsLatitude = lat;
        x.GpsLongitude = lon;
        x.GpsAltitude = static_cast<float>(alt);
        x.GpsHasFix = 1;
    } else {
        return 0;
    }
    ++i;
    return 1;
}

// What the command line asks of the encoder.
struct EncodeOptions {
    // format 0 means none was asked for, and LoadFrame then picks one from the file. width and
    // height stay 0 until --size or a PNM header sets them. thumbKind drops from 1 to 0 only with
    // --rgb-thumbnail.
    int quality = 75, format = 0, mode = 0, width = 0, height = 0, stripeRows = 1;
    int progressive = 0, thumbW = 0, thumbH = 0, thumbKind = 1, exifOn = 0, targetBytes = 0;
    ExifInfo exif{};
    bool exifGiven = false;
};

// The options after the two file names; false, having named it, on one it
// does not take.
bool ParseEncodeOptions(const std::vector<std::string>& args, EncodeOptions& o)
{
    // Starts at 2 because args[0] and args[1] are the input and output names. An option that takes
    // a value advances i once more, so its value is never read as an option.
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        bool ok = hasValue;
        // EXIF options are tried first, and ParseExifOption may advance i itself.
        int exifOption = ParseExifOption(args, i, o.exif);
        if (exifOption != 0) {
            ok = exifOption > 0;
            // exifGiven makes ParamsOf write an EXIF header even without --exif.
            o.exifGiven = true;
        } else if (a == "--progressive") {
            o.progressive = 1;
            ok = true;
        } else if (a == "--exif") {
            o.exifOn = 1;
            ok = true;
        } else if (a == "--rgb-thumbnail") {
            o.thumbKind = 0;
            ok = true;
        } else if (a == "--thumbnail" && hasValue) {
            ok = ParseSize(args[++i], o.thumbW, o.thumbH);
        } else if (a == "--target-bytes" && hasValue) {
            ok = ParseInt(args[++i], 1, 0x7FFFFFFF, o.targetBytes);
        } else if (a == "--quality" && hasValue) {
            ok = ParseInt(args[++i], 1, 100, o.quality);
        } else if (a == "--format" && hasValue) {
            ok = ParseInt(args[++i], 1, 11, o.format);
        } else if (a == "--mode" && hasValue) {
            ok = ParseInt(args[++i], 0, 2, o.mode);
        } else if (a == "--stripe-rows" && hasValue) {
            ok = ParseInt(args[++i], 1, 65535, o.stripeRows);
        } else if (a == "--size" && hasValue) {
            ok = ParseSize(args[++i], o.width, o.height);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "jpegtool encode: bad option %s\n", a.c_str());
            return false;
        }
    }
    return true;
}

// The frame the encoder reads: the file's own samples where the format
// takes them as they are, else a rearranged copy.
struct EncodeFrame {
    const uint8_t* data = nullptr;
    size_t size = 0;
    // When a copy is made, data points into this vector, so data stays usable only while this
    // object keeps the vector unchanged.
    std::vector<uint8_t> rearranged;
};

// A PNM picture gives the frame, its size and (unless asked for) its format;
// any other file is a raw frame of the format and size asked for. False,
// having said why, when the two do not fit.
bool LoadFrame(const InputFile& file, Picture& pic, EncodeOptions& o, EncodeFrame& frame)
{
    // A file that fails ParsePnm for any reason, a malformed header included, is treated as a raw
    // frame. For a PNM picture its header size replaces any --size.
    if (ParsePnm(file, pic)) {
        if (pic.channels == 1) {
            o.format = o.format == 0 ? kJpegGrey : o.format;
            if (o.format != kJpegGrey) {
                std::fprintf(stderr, "jpegtool encode: a PGM file is coded as format 4\n");
                return false;
            }
            frame.data = pic.data;
            frame.size = pic.bytes;
        } else {
            o.format = o.format == 0 ? kJpegRgb : o.format;
            if (o.format != 5 && o.format != 6 && o.format != 7 && o.format != 10) {
                std::fprintf(stderr, "jpegtool encode: a PPM file is coded as format 5, 6, 7 or 10\n");
                return false;
            }
            // Formats 5 and 7 need the rearranged copy; 6 and 10 take the file's interleaved
            // samples as they are.
            if (o.format == 5 || o.format == 7) {
                frame.rearranged = FromRgb(pic, o.format);
                frame.data = frame.rearranged.data();
                frame.size = frame.rearranged.size();
            } else {
                frame.data = pic.data;
                frame.size = pic.bytes;
            }
        }
        o.width = pic.width;
        o.height = pic.height;
        return true;
    }
    // Only --size is required here; Encode checks the raw file's length against the layout
    // afterwards.
    o.format = o.format == 0 ? kJpegYuv420 : o.format;
    if (o.width == 0) {
        std::fprintf(stderr, "jpegtool encode: a raw frame needs --size WxH\n");
        return false;
    }
    frame.data = file.data();
    frame.size = file.size();
    return true;
}

// codingMode is 2 with --progressive, else 1. A thumbnail is on whenever a thumbnail width was
// given. headerKind stays 0 unless EXIF was asked for or any EXIF option was given.
JpegEncodeParams ParamsOf(const EncodeOptions& o)
{
    JpegEncodeParams params{};
    params.width = o.width;
    params.height = o.height;
    params.bitsPerSample = 8;
    params.inputFormat = o.format;
    params.quality = o.quality;
    params.codingMode = o.progressive ? 2 : 1;
    params.outputMode = o.mode;
    params.stripeRows = o.stripeRows;
    params.thumbnailOn = o.thumbW > 0 ? 1 : 0;
    params.thumbnailKind = o.thumbKind;
    params.thumbnailWidth = o.thumbW;
    params.thumbnailHeight = o.thumbH;
    if (o.exifOn || o.exifGiven) {
        FillExif(params.exif, o.exif, o.width, o.height);
        params.headerKind = 1;
    }
    return params;
}

int Encode(const std::vector<std::string>& args)
{
    if (args.size() < 2) {
        return EncodeUsage();
    }
    EncodeOptions o;
    if (!ParseEncodeOptions(args, o)) {
        return EncodeUsage();
    }
    InputFile file;
    if (!file.Open(args[0])) {
        return 1;
    }
    Picture pic;
    EncodeFrame source;
    if (!LoadFrame(file, pic, o, source)) {
        return 1;
    }
    // width, height and format are final only after LoadFrame, which may take them from the PNM
    // header.
    const uint8_t* frame = source.data;
    const int width = o.width, height = o.height, format = o.format, mode = o.mode;
    const JpegInputLayout* layout = JpegInputLayoutFor(format);
    std::vector<PlaneSpan> planes = FramePlanes(*layout, width, height);
    // The frame's byte count is where the last plane ends. With the 640x480 example planes above,
    // a frame whose layout has planes of 307200, 76800 and 76800 bytes needs 460800.
    size_t frameBytes = planes.back().offset + planes.back().stride * planes.back().rows;
    if (source.size < frameBytes) {
        std::fprintf(stderr, "jpegtool encode: %s holds %zu bytes, format %d at %dx%d needs %zu\n", args[0].c_str(),
                     source.size, format, width, height, frameBytes);
        return 1;
    }

    JpegEncodeParams params = ParamsOf(o);
    JpegEncoder* enc = nullptr;
    int32_t rc = gCreateJpegImageEncoder(&enc, &params);
    if (rc != kJpegOk) {
        std::fprintf(stderr, "jpegtool encode: cannot create the encoder (%d)\n", rc);
        return 1;
    }
    // The target is set after creation and before any Encode call. A refusal releases the encoder
    // before returning.
    if (o.targetBytes > 0 && (rc = enc->SetConfig(enc, kJpegConfigTargetBytes, o.targetBytes)) != kJpegOk) {
        std::fprintf(stderr, "jpegtool encode: target refused (%d)\n", rc);
        enc->Release(enc);
        return 1;
    }
    uint32_t capacity = 0;
    // The encoder reports the output buffer size it needs, and each Encode call writes at most
    // capacity bytes into out.
    enc->GetConfig(enc, kJpegConfigOutputSize, &capacity);
    // Not cleared: only the bytes the encoder writes are touched.
    LargeBuffer out(capacity);
    OutputFile dst;
    if (out.data() == nullptr || !dst.Open(args[1])) {
        enc->Release(enc);
        return 1;
    }

    // Output mode 2 takes the frame in stripes, each laid out as planes of a full stripe.
    int rowsPerStripe = o.stripeRows * layout->mcuHeight;
    std::vector<uint8_t> stripe;
    int top = 0;
    auto makeStripe = [&]() {
        stripe.clear();
        for (const PlaneSpan& p : planes) {
            // div recovers the plane's vertical subsampling from its row count. Example: height
            // 480 and 240 rows give 2, so a 16-row stripe at top 32 copies 8 plane rows starting
            // at row 16.
            int div = height / p.rows;
            int first = top / div, full = rowsPerStripe / div;
            int rows = std::min(full, p.rows - first);
            size_t at = stripe.size();
            // Each plane in the stripe always has a full stripe's rows. Because clear emptied the
            // vector, resize fills them with zeros, and the last stripe copies only the rows left,
            // leaving the rest zero.
            stripe.resize(at + p.stride * full, 0);
            std::memcpy(stripe.data() + at, frame + p.offset + p.stride * first, p.stride * rows);
        }
    };
    if (mode == 2) {
        makeStripe();
    }
    size_t total = 0;
    int calls = 0;
    // kJpegMoreOutput means the buffer filled, so the call is repeated for the rest.
    // kJpegNextStripe means the stripe was used up, so the next one is built. Any other code ends
    // the loop, and only kJpegOk counts as success.
    for (;;) {
        uint32_t size = capacity;
        rc = enc->Encode(enc, mode == 2 ? stripe.data() : frame, out.data(), &size);
        ++calls;
        // Each call's bytes are written as soon as they arrive, including those from the final
        // call.
        dst.Write(out.data(), size);
        total += size;
        if (rc == kJpegNextStripe) {
            top += rowsPerStripe;
            makeStripe();
        } else if (rc != kJpegMoreOutput) {
            break;
        }
    }
    enc->Release(enc);
    // The result of Close is part of success, so a write that fails at close makes the command
    // fail.
    const bool written = dst.Close();
    if (rc != kJpegOk || !written) {
        std::fprintf(stderr, "jpegtool encode: encoding failed (%d)\n", rc);
        return 1;
    }
    std::printf("%s: %dx%d format %d quality %d, %zu bytes in %d call(s)\n", args[1].c_str(), width, height, format,
                o.quality, total, calls);
    return 0;
}

}  // namespace jpegtool
