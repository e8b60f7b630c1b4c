// The JPEG savers of CImageUtil: camera frames and bitmaps through the
// program's encoder, with the EXIF values their caller read of the camera,
// the accelerometer and the GPS.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ImageUtil.h"
#include "ImagingInternal.h"
#include "jpeg/JpegEncoder.h"

namespace {

// Indexed by the clamped quality setting: setting 0 gives 95 for a file and 85 in memory, setting
// 3 gives 50 and 40.
constexpr int kFileQuality[4] = {95, 80, 65, 50};
constexpr int kMemoryQuality[4] = {85, 70, 55, 40};

// Any setting outside 0 to 3 falls back to 0, the best; for example 7 or -1 picks 95 for a file.
int QualitySetting(const ExifValues& values) { return values.quality < 0 || values.quality > 3 ? 0 : values.quality; }

// A null text becomes empty; snprintf cuts a longer text to the field and always ends it with a
// zero.
void CopyText(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text ? text : ""); }

// The local time as EXIF writes it.
void StampNow(ExifInfo* exif)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // The modulo keeps each number to its printed width, four digits for the year and two for the
    // rest, so the text is always 19 characters plus the zero.
    std::snprintf(exif->DateTimeOriginal, sizeof exif->DateTimeOriginal, "%04u:%02u:%02u %02u:%02u:%02u",
                  t.wYear % 10000u, t.wMonth % 100u, t.wDay % 100u, t.wHour % 100u, t.wMinute % 100u,
                  t.wSecond % 100u);
}

// The camera's own picture: make, model, date, orientation and position.
void FillCameraExif(ExifInfo* exif, uint32_t width, uint32_t height, const ExifValues& values)
{
    CopyText(exif->ExifVersion, sizeof exif->ExifVersion, "0220");
    CopyText(exif->Make, sizeof exif->Make, values.make);
    CopyText(exif->Model, sizeof exif->Model, values.model);
    StampNow(exif);
    exif->PixelXDimension = width;
    exif->PixelYDimension = height;
    // The orientation goes in as given; nothing here turns the pixels to match it.
    exif->Orientation = static_cast<uint32_t>(values.orientation);
    // Zero is no valid colour space or resolution: readers reject the file's
    // tags. 72 dots an inch and sRGB are what every viewer assumes anyway.
    exif->XResolution = {72, 1};
    exif->YResolution = {72, 1};
    exif->ResolutionUnit = 2;
    exif->FocalPlaneResolutionUnit = 2;
    exif->ColorSpace = 1;
    // Without a fix the GPS fields keep the zeros of the value-initialised params, and GpsHasFix
    // stays 0.
    if (values.hasPosition) {
        exif->GpsLatitude = values.latitude;
        exif->GpsLongitude = values.longitude;
        exif->GpsAltitude = values.altitude;
        exif->GpsHasFix = 1;
    }
}

struct EncoderDeleter {
    // The encoder's functions take the encoder itself as first argument, Release included; the
    // unique_ptr calls it on every return after creation.
    void operator()(JpegEncoder* e) const { e->Release(e); }
};
using EncoderPtr = std::unique_ptr<JpegEncoder, EncoderDeleter>;

// A file written under a temporary name and moved over its own name once
// complete, so that no failure leaves a partial picture under the name.
class PictureFile {
public:
    // The temporary name is the path with .part added; path_ only points at the caller's string,
    // which must outlive the object.
    explicit PictureFile(LPCWSTR path) : path_(path), temp_(std::wstring(path) + L".part") {}
    ~PictureFile()
    {
        // Still open means Commit was never reached: the partial temporary file is closed and
        // deleted, and the file under path is untouched.
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            DeleteFileW(temp_.c_str());
        }
    }
    bool Open()
    {
        // No sharing while writing; CREATE_ALWAYS replaces a leftover .part file.
        handle_ = CreateFileW(temp_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle_ != INVALID_HANDLE_VALUE;
    }
    bool Write(const BYTE* data, DWORD size)
    {
        DWORD written = 0;
        return WriteFile(handle_, data, size, &written, nullptr) && written == size;
    }
    bool Commit()
    {
        DebugPrint(L">>>>>>>>>>>>>>>>>>>>>>>>>>FlushFileBuffers(hOutputFile);");
        // Flushed and closed before the move, so the name only ever points at a complete file; the
        // handle is marked closed so the destructor does nothing more.
        bool ok = FlushFileBuffers(handle_) != FALSE;
        ok = CloseHandle(handle_) && ok;
        handle_ = INVALID_HANDLE_VALUE;
        // On a failed flush, close or move the temporary file is deleted and any file already
        // under path stays as it was.
        if (!ok || !MoveFileExW(temp_.c_str(), path_, MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileW(temp_.c_str());
            return false;
        }
        return true;
    }

private:
    LPCWSTR path_;
    std::wstring temp_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Writes chunk after chunk while the encoder has more; any other code than
// 0 and a failed write are the result, and the file is then dropped.
template <class Encode>
HRESULT WriteAll(PictureFile* file, const BYTE* chunk, uint32_t capacity, Encode encode)
{
    // size goes in as the chunk capacity and comes back as the bytes produced. Example: a
    // 25000-byte picture with a 10000-byte chunk takes two calls giving kJpegMoreOutput and a
    // third giving 0 with 5000 bytes, then Commit.
    for (;;) {
        uint32_t size = capacity;
        int32_t result = encode(&size);
        // The file stays open, so the caller's PictureFile deletes the temporary file when it goes
        // out of scope.
        if (result != 0 && result != kJpegMoreOutput)
            return result;
        if (!file->Write(chunk, size))
            return E_FAIL;
        if (result == 0)
            return file->Commit() ? S_OK : E_FAIL;
    }
}

void FillFromBufferParams(JpegEncodeParams* p, int width, int height, int mode)
{
    p->width = width;
    p->height = height;
    p->bitsPerSample = 8;
    // Mode 0 is the camera 4:2:0 frame; any other mode is read as RGB565. Quality, thumbnail and
    // EXIF are left to the caller.
    p->inputFormat = mode == 0 ? kJpegYuv420 : kJpegRgb565;
    p->codingMode = 1;
    p->thumbnailKind = 1;
    p->outputMode = 1;
    p->headerKind = 1;
}

}  // namespace

HRESULT CImageUtil::SaveJpegFromBuffer(LPCWSTR path, const BYTE* pixels, int width, int height, int mode,
                                       const ExifValues& values)
{
    static constexpr LPCWSTR kWhere = L"CImageUtil::SaveJpegFromBuffer";
    if (!path || !pixels)
        return E_FAIL;
    JpegEncodeParams params{};
    FillFromBufferParams(&params, width, height, mode);
    params.quality = kFileQuality[QualitySetting(values)];
    params.thumbnailOn = 1;
    params.thumbnailWidth = 320;
    params.thumbnailHeight = 240;
    // The thumbnail follows the picture for two sizes: a height of 192 gives width x 192,
    // otherwise a width of 272 gives 272 x height; other sizes keep 320 x 240. Example: 272 x 192
    // matches the height test first.
    if (height == 192)
        params.thumbnailWidth = width, params.thumbnailHeight = 192;
    else if (width == 272)
        params.thumbnailWidth = 272, params.thumbnailHeight = height;
    FillCameraExif(&params.exif, static_cast<uint32_t>(width), static_cast<uint32_t>(height), values);
    CopyText(params.exif.Software, sizeof params.exif.Software, "Orva Camera");

    JpegEncoder* raw = nullptr;
    int32_t created = gCreateJpegImageEncoder(&raw, &params);
    if (created != 0) {
        LogFailure(__LINE__, kWhere, L"gCreateJpegImageEncoder FAILED !!!\r\n");
        // The encoder's creation code is returned as the result, so callers can see codes other
        // than E_FAIL.
        return created;
    }
    EncoderPtr encoder(raw);
    if (mode == 0)
        encoder->SetConfig(raw, kJpegConfigChromaSwap, 1);  // camera frames hold Cr before Cb
    uint32_t capacity = 0;
    // The size the encoder reports becomes the chunk's capacity for every Encode call.
    encoder->GetConfig(raw, kJpegConfigOutputSize, &capacity);
    // Opened before the chunk is allocated; if the allocation fails, the destructor removes the
    // empty temporary file.
    PictureFile file(path);
    if (!file.Open()) {
        LogFailure(__LINE__, kWhere, L"CreateFile FAILED !!!\r\n");
        return E_FAIL;
    }
    // A zero capacity still allocates one byte, so the check below fails only when memory runs
    // out.
    std::unique_ptr<BYTE[]> chunk(new (std::nothrow) BYTE[capacity ? capacity : 1]);
    if (!chunk) {
        LogFailure(__LINE__, kWhere, L"malloc FAILED !!!\r\n");
        return E_OUTOFMEMORY;
    }
    return WriteAll(&file, chunk.get(), capacity,
                    [&](uint32_t* size) { return encoder->Encode(raw, pixels, chunk.get(), size); });
}

DWORD CImageUtil::SaveJpegFromBuffer(BYTE* out, DWORD capacity, const BYTE* pixels, int width, int height,
                                     int mode, const ExifValues& values)
{
    static constexpr LPCWSTR kWhere = L"CImageUtil::SaveJpegFromBuffer";
    if (!out || !pixels)
        return 0;
    JpegEncodeParams params{};
    FillFromBufferParams(&params, width, height, mode);
    // The memory saver uses the lower table and leaves thumbnailOn at zero, though the 102 x 88
    // thumbnail size is set.
    params.quality = kMemoryQuality[QualitySetting(values)];
    params.thumbnailWidth = 102;
    params.thumbnailHeight = 88;
    ExifInfo& e = params.exif;
    CopyText(e.ExifVersion, sizeof e.ExifVersion, "0220");
    CopyText(e.Make, sizeof e.Make, values.make);
    CopyText(e.Model, sizeof e.Model, values.model);
    CopyText(e.Software, sizeof e.Software, "Exif Software Version 1.00a");
    StampNow(&e);
    e.PixelXDimension = static_cast<uint32_t>(width);
    e.PixelYDimension = static_cast<uint32_t>(height);
    // Unlike the file saver, orientation is fixed at 1 and no GPS goes in; the exposure, focal and
    // zoom values are fixed, not taken from values.
    e.Orientation = 1;
    e.ColorSpace = 1;
    e.FocalLength = {3254, 10};
    e.ExposureTime = {10, 1};
    e.FNumber = {234, 100};
    e.SubjectDistance = {43, 34};
    e.ExposureBiasValue = {10, 10};
    // EXIF white balance 0 is automatic and 1 manual, so any fixed setting 1 to 4 becomes 1.
    e.WhiteBalance = values.whiteBalance != 0 ? 1 : 0;
    e.ExposureProgram = 2;
    e.FocalPlaneXResolution = {221, 100};
    e.FocalPlaneYResolution = {12, 2};
    e.FocalPlaneResolutionUnit = 1;
    e.XResolution = {72, 1};
    e.YResolution = {72, 1};
    e.ResolutionUnit = 1;
    CopyText(e.UserComment, sizeof e.UserComment, "Velmora: Clearly Brighter Now");
    e.DigitalZoomRatio = {1000, 500};

    JpegEncoder* raw = nullptr;
    if (gCreateJpegImageEncoder(&raw, &params) != 0) {
        LogFailure(__LINE__, kWhere, L"gCreateJpegImageEncoder FAILED !!!\r\n");
        return 0;
    }
    EncoderPtr encoder(raw);
    if (mode == 0)
        encoder->SetConfig(raw, kJpegConfigChromaSwap, 1);
    uint32_t chunkSize = 0;
    encoder->GetConfig(raw, kJpegConfigOutputSize, &chunkSize);
    std::unique_ptr<BYTE[]> chunk(new (std::nothrow) BYTE[chunkSize ? chunkSize : 1]);
    if (!chunk) {
        LogFailure(__LINE__, kWhere, L"malloc buffer FAILED !!!\r\n");
        return 0;
    }
    DWORD total = 0;
    for (;;) {
        uint32_t size = chunkSize;
        int32_t result = encoder->Encode(raw, pixels, chunk.get(), &size);
        if (result != 0 && result != kJpegMoreOutput)
            return 0;
        // total never exceeds capacity, so the subtraction cannot wrap. Example: capacity 50000,
        // total 45000 and a chunk of 8000: 8000 > 5000 returns 0 before anything is copied past
        // out's end.
        if (size > capacity - total)
            return 0;  // the caller's buffer is full
        std::memcpy(out + total, chunk.get(), size);
        total += size;
        if (result == 0)
            return total;
    }
}

HRESULT CImageUtil::SaveJpegWithFrame(LPCWSTR path, const BYTE* frame, HBITMAP overlay, const ExifValues& values)
{
    void* bits = nullptr;
    // A 320-pixel RGB565 row is 640 bytes, already a multiple of 4, so the packed top-down
    // conversion output fills this top-down section row for row.
    HBITMAP picture = CreateRGB565DIBTopDown(320, 240, &bits);
    if (!picture)
        return E_OUTOFMEMORY;
    // The same size in and out with rotation 0 is a plain conversion; any non-zero result becomes
    // E_FAIL.
    HRESULT hr = ScaleYUV420ToRGB565(frame, 320, 240, static_cast<WORD*>(bits), 320, 240, 0) == 0 ? S_OK : E_FAIL;
    if (hr == S_OK && overlay) {
        BITMAP bm{};
        GetObjectW(overlay, sizeof bm, &bm);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, picture);
        // The overlay is stretched from its own size to 320 x 240; its magenta pixels let the
        // frame show through.
        TransparentImage(dc, 0, 0, 320, 240, overlay, 0, 0, bm.bmWidth, bm.bmHeight, RGB(255, 0, 255));
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    if (hr == S_OK)
        hr = SaveJpegFromBuffer(path, static_cast<const BYTE*>(bits), 320, 240, 1, values);
    if (hr != S_OK)
        LogFailure(__LINE__, L"CImageUtil::SaveJpegWithFrame", L"SaveJpegFromBuffer FAILED !!!\r\n");
    // Deleted on every path after creation, and only after the saver has finished with its bits.
    DeleteObject(picture);
    return hr;
}

HRESULT CImageUtil::SaveJpegWithThumbnail(LPCWSTR path, const BYTE* still, DWORD length, int,
                                          const ExifValues& values)
{
    static constexpr LPCWSTR kWhere = L"CImageUtil::SaveJpegWithThumbnail";
    // Sizes are checked before the file is made.
    if (!path || !still || length <= kStillFrameBytes)
        return E_FAIL;
    // The frame is the last kStillFrameBytes (153600) of the buffer. Example: a length of 400000
    // leaves a 246400-byte stream at still and the frame at still + 246400; a stream over
    // kMaxStillStream (1843200) is refused.
    uint32_t streamLength = length - kStillFrameBytes;
    if (streamLength > kMaxStillStream) {
        LogFailure(__LINE__, kWhere, L"reading jpg size FAILED  in SaveJpegWithThumbnail()\r\n");
        return E_FAIL;
    }
    JpegEncodeParams params{};
    params.width = 320;
    params.height = 240;
    params.bitsPerSample = 8;
    params.inputFormat = kJpegYuv422;
    // The thumbnail's quality is fixed at 80; the quality setting in values is not used here.
    params.quality = 80;
    params.codingMode = 1;
    params.activityClassing = 1;
    params.thumbnailOn = 1;
    params.thumbnailKind = 1;
    params.thumbnailWidth = 320;
    params.thumbnailHeight = 240;
    params.outputMode = 0;
    params.headerKind = 1;
    // The picture's size is the wrapped stream's.
    int w = 0, h = 0;
    if (!ReadJpegSize(still, streamLength, &w, &h))
        return E_FAIL;
    FillCameraExif(&params.exif, static_cast<uint32_t>(w), static_cast<uint32_t>(h), values);

    JpegEncoder* raw = nullptr;
    int32_t created = gCreateJpegImageEncoder(&raw, &params);
    if (created != 0)
        return created;
    EncoderPtr encoder(raw);
    uint32_t capacity = streamLength;
    // Starts at the stream length; the encoder may replace it with the size it needs to wrap the
    // stream.
    encoder->GetConfig(raw, kJpegConfigWrapSize, &capacity);
    // Allocated before the file is opened, so running out of memory leaves no temporary file.
    std::unique_ptr<BYTE[]> chunk(new (std::nothrow) BYTE[capacity ? capacity : 1]);
    if (!chunk)
        return E_OUTOFMEMORY;
    PictureFile file(path);
    if (!file.Open()) {
        LogFailure(__LINE__, kWhere, L"CreateFile FAILED !!!\r\n");
        return E_FAIL;
    }
    JpegSourceStream source{still, streamLength};
    // Each call gets the same source object and the 4:2:2 frame just past the stream, which
    // becomes the thumbnail.
    return WriteAll(&file, chunk.get(), capacity, [&](uint32_t* size) {
        return encoder->EncodeToBuffer(raw, &source, still + streamLength, chunk.get(), size);
    });
}
