// The imaging factory over the picture reader: one bitmap object (pixels in
// RGB565) that is image, bitmap, sink and bitmap operations at once.
#include "plat/imaging.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "plat/fotrix.h"
#include "plat/gdi.h"
#include "plat/picture.h"

// ---- movable memory -----------------------------------------------------------

namespace {

// The handle is the malloc pointer itself, and data is the payload that GlobalLock returns. size
// records the requested byte count, even when it is 0.
struct GlobalBlock {
    SIZE_T size;
    alignas(16) BYTE data[1];
};

GlobalBlock* BlockOf(HGLOBAL h) { return static_cast<GlobalBlock*>(h); }

// This is how many E_PENDING answers the next decoder created gives before it decodes. Each
// Decoder takes the value and resets it to 0 in one exchange.
std::atomic<int> g_pendingCalls{0};

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // A zero-byte request still allocates one payload byte so that malloc returns a real block,
    // but the recorded size stays 0.
    auto* block = static_cast<GlobalBlock*>(std::malloc(offsetof(GlobalBlock, data) + (bytes ? bytes : 1)));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->size = bytes;
    if (flags & GMEM_ZEROINIT)
        std::memset(block->data, 0, bytes);
    return block;
}

// The block never moves, so every lock returns the same pointer and unlocking has nothing to undo.
LPVOID GlobalLock(HGLOBAL block) { return block ? BlockOf(block)->data : nullptr; }
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }  // no lock count is kept
SIZE_T GlobalSize(HGLOBAL block) { return block ? BlockOf(block)->size : 0; }
// A null return is the convention for a successful free.
HGLOBAL GlobalFree(HGLOBAL block)
{
    std::free(block);
    return nullptr;
}

namespace plat {
// The count applies only to the next Decoder constructed, because its constructor consumes it and
// puts 0 back.
void SetImagingDecodePending(int calls) { g_pendingCalls = calls; }
}  // namespace plat

namespace {

// Objects share reference counting through this template. The count starts at 1 for the creator's
// reference, and the Release that brings it to 0 deletes the object through the concrete Self
// type.
template <class Self, class... Interfaces>
class Object : public Interfaces... {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG left = --refs_;
        if (left == 0)
            delete static_cast<Self*>(this);
        return left;
    }

protected:
    virtual ~Object() = default;
    std::atomic<ULONG> refs_{1};
};

// QueryInterface must hand out each pointer with a reference added, and the caller releases it.
template <class T>
HRESULT Answer(T* object, void** out)
{
    *out = object;
    object->AddRef();
    return S_OK;
}

// ---- the stream ---------------------------------------------------------------

class MemoryStream final : public Object<MemoryStream, IStream> {
public:
    // The stream's length starts as the whole block. SetSize can only shorten it, and the stream
    // never reallocates the block.
    MemoryStream(HGLOBAL block, BOOL owns) : block_(block), owns_(owns), size_(GlobalSize(block)) {}
    ~MemoryStream() override
    {
        if (owns_)
            GlobalFree(block_);
    }
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IStream)
            return Answer(static_cast<IStream*>(this), out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        // Writes are not implemented and nothing reallocates the block, so a size beyond the block
        // is refused.
        if (size.QuadPart > GlobalSize(block_))
            return E_OUTOFMEMORY;
        size_ = static_cast<SIZE_T>(size.QuadPart);
        return S_OK;
    }
    HRESULT Read(void* out, ULONG bytes, ULONG* read) override
    {
        SIZE_T size = size_;
        // n is what is left from at_ to size_, capped at the request, and it is 0 at or past the
        // end. For example, with size 10, position 8 and a request of 5, n is 2 and the call
        // returns S_FALSE.
        ULONG n = static_cast<ULONG>(std::min<SIZE_T>(bytes, at_ < size ? size - at_ : 0));
        if (n)
            std::memcpy(out, static_cast<BYTE*>(GlobalLock(block_)) + at_, n);
        at_ += n;
        if (read)
            *read = n;
        // S_FALSE marks a short read but is still a success code, so callers that check for a
        // negative HRESULT go on.
        return n == bytes ? S_OK : S_FALSE;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        // The base position comes from the origin: 0 for SET, the current position for CUR, and
        // the stream length for END.
        long long base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? static_cast<long long>(at_)
                                                                                   : static_cast<long long>(size_);
        long long to = base + move.QuadPart;
        // An unknown origin or a target before the start is refused and at_ is left alone. A
        // target past the end is allowed, and later reads then return 0 bytes.
        if (origin > STREAM_SEEK_END || to < 0)
            return E_INVALIDARG;
        at_ = static_cast<SIZE_T>(to);
        if (position)
            position->QuadPart = at_;
        return S_OK;
    }

    // The bytes from the current position on.
    std::vector<BYTE> Rest()
    {
        // This copies the bytes from at_ up to size_. From at or past the end it returns an empty
        // vector.
        SIZE_T size = size_;
        const BYTE* p = static_cast<BYTE*>(GlobalLock(block_));
        return at_ < size ? std::vector<BYTE>(p + at_, p + size) : std::vector<BYTE>{};
    }

private:
    HGLOBAL block_;
    BOOL owns_;
    SIZE_T size_;
    SIZE_T at_ = 0;
};

// ---- the bitmap ---------------------------------------------------------------

class Bitmap final : public Object<Bitmap, IImage, IBitmapImage, IBasicBitmapOps, IImageSink> {
public:
    // The pixels are packed with no row padding, so row y starts at y * width. A new bitmap starts
    // with every pixel 0.
    Bitmap(UINT w, UINT h) : width_(w), height_(h), pixels_(static_cast<size_t>(w) * h, 0) {}
    Bitmap(UINT w, UINT h, std::vector<WORD> pixels) : width_(w), height_(h), pixels_(std::move(pixels)) {}

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IImage)
            return Answer(static_cast<IImage*>(this), out);
        if (iid == IID_IBitmapImage)
            return Answer(static_cast<IBitmapImage*>(this), out);
        if (iid == IID_IBasicBitmapOps)
            return Answer(static_cast<IBasicBitmapOps*>(this), out);
        if (iid == IID_IImageSink)
            return Answer(static_cast<IImageSink*>(this), out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The overrides forward to the single counter in Object, so every interface of the bitmap
    // shares one lifetime.
    ULONG AddRef() override { return Object::AddRef(); }
    ULONG Release() override { return Object::Release(); }

    // IImage
    HRESULT GetImageInfo(ImageInfo* info) override
    {
        // The bitmap always reports RGB565 at 96 dpi with a null format GUID.
        if (!info)
            return E_POINTER;
        *info = {GUID_NULL, PixelFormat16bppRGB565, width_, height_, width_, height_, 96.0, 96.0, 0};
        return S_OK;
    }
    HRESULT Draw(HDC dc, const RECT* dst, const RECT* src) override
    {
        if (!dst)
            return E_POINTER;
        // A null source rectangle draws the whole bitmap.
        RECT s = src ? *src : RECT{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
        struct {
            BITMAPINFOHEADER h;
            DWORD masks[3];
        } info{{sizeof(BITMAPINFOHEADER), static_cast<LONG>(width_), -static_cast<LONG>(height_), 1, 16, BI_BITFIELDS,
                0, 0, 0, 0, 0},
               {0xF800, 0x07E0, 0x001F}};
        // A 16-bit DIB needs 4-byte-aligned rows but pixels_ is packed, so it is copied into
        // padded rows first.
        std::vector<WORD> padded = Padded();
        int lines = StretchDIBits(dc, dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top, s.left,
                                  s.top, s.right - s.left, s.bottom - s.top, padded.data(),
                                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
        // StretchDIBits returns 0 lines on failure.
        return lines ? S_OK : E_FAIL;
    }

    // IBitmapImage
    HRESULT GetSize(SIZE* size) override
    {
        if (!size)
            return E_POINTER;
        *size = {static_cast<LONG>(width_), static_cast<LONG>(height_)};
        return S_OK;
    }
    HRESULT GetPixelFormatID(PixelFormatID* format) override
    {
        if (!format)
            return E_POINTER;
        *format = PixelFormat16bppRGB565;
        return S_OK;
    }
    HRESULT LockBits(const RECT* rect, UINT, PixelFormatID format, BitmapData* data) override
    {
        if (!data)
            return E_POINTER;
        // Only RGB565 is accepted, with a rectangle that is null or starts at the origin. The
        // BitmapData always covers the whole bitmap with a stride of width * 2 bytes, and Scan0
        // points into pixels_, so writes land in the bitmap directly and UnlockBits has nothing to
        // copy back.
        if (format != PixelFormat16bppRGB565 || (rect && (rect->left != 0 || rect->top != 0)))
            return E_INVALIDARG;
        *data = {width_, height_, static_cast<LONG>(width_ * 2), PixelFormat16bppRGB565, pixels_.data(), 0};
        return S_OK;
    }
    HRESULT UnlockBits(const BitmapData*) override { return S_OK; }

    // IBasicBitmapOps
    HRESULT Clone(const RECT* rect, IBitmapImage** out, BOOL) override
    {
        if (!out)
            return E_POINTER;
        // Only whole-bitmap clones are made. The copy owns its own pixels, and its initial
        // reference passes to the caller.
        if (rect)
            return E_NOTIMPL;
        auto* copy = new (std::nothrow) Bitmap(width_, height_, pixels_);
        if (!copy)
            return E_OUTOFMEMORY;
        *out = copy;
        return S_OK;
    }
    HRESULT Rotate(float angle, InterpolationHint, IBitmapImage** out) override
    {
        if (!out)
            return E_POINTER;
        // Only exact quarter turns map to a code; any other angle gives E_NOTIMPL. An angle of 0
        // still produces a new bitmap through the same rotate call.
        int code = angle == 90.0f ? 1 : angle == 180.0f ? 2 : angle == 270.0f ? 3 : angle == 0.0f ? 0 : -1;
        if (code < 0)
            return E_NOTIMPL;
        // Odd codes (90 and 270) swap the sides. For example, a 640x480 bitmap turned by 90 gives
        // 480x640.
        UINT w = code & 1 ? height_ : width_, h = code & 1 ? width_ : height_;
        auto* turned = new (std::nothrow) Bitmap(w, h);
        if (!turned)
            return E_OUTOFMEMORY;
        // The rotated pixels are written straight into the new bitmap's buffer, whose sides were
        // already swapped above to match.
        gRotateRGB16(pixels_.data(), turned->pixels_.data(), static_cast<int>(width_), static_cast<int>(height_), 0,
                     0, 0, 0, 0, 0, static_cast<int>(w), static_cast<int>(h), code);
        *out = turned;
        return S_OK;
    }

    // IImageSink: the decoder writes into the bitmap at the bitmap's size.
    HRESULT BeginSink(ImageInfo* info, RECT*) override
    {
        // The sink overwrites the decoder's size and format with its own. The decoder keeps those
        // values, so it scales the picture to this bitmap instead of resizing the bitmap.
        if (!info)
            return E_POINTER;
        info->Width = width_;
        info->Height = height_;
        info->PixelFormat = PixelFormat16bppRGB565;
        return S_OK;
    }
    HRESULT EndSink(HRESULT) override { return S_OK; }
    HRESULT GetPixelDataBuffer(const RECT* rect, PixelFormatID format, BOOL, BitmapData* data) override
    {
        // The write buffer is the same as LockBits gives, so the decoder writes into pixels_ in
        // place.
        return LockBits(rect, ImageLockModeWrite, format, data);
    }
    HRESULT ReleasePixelDataBuffer(const BitmapData*) override { return S_OK; }

    std::vector<WORD>& Pixels() { return pixels_; }

private:
    std::vector<WORD> Padded() const
    {
        // The stride is the width rounded up to an even number of pixels, which makes each 16-bit
        // row a multiple of 4 bytes. For example, width 3 gets a stride of 4.
        UINT stride = (width_ + 1) & ~1u;
        std::vector<WORD> out(static_cast<size_t>(stride) * height_);
        for (UINT y = 0; y < height_; ++y)
            std::copy_n(pixels_.data() + static_cast<size_t>(y) * width_, width_, out.data() + static_cast<size_t>(y) * stride);
        return out;
    }

    UINT width_, height_;
    std::vector<WORD> pixels_;
};

// Pixels of a picture with transparency on white.
std::vector<WORD> OnWhite(plat::Picture& p)
{
    // Pixels with alpha below 128 become white (0xFFFF). With an empty alpha plane nothing
    // changes.
    for (size_t i = 0; i < p.alpha.size(); ++i)
        if (p.alpha[i] < 128)
            p.pixels[i] = 0xFFFF;
    // The pixels are moved out of the picture, so a caller that needs them again has to put them
    // back, as Decode does.
    return std::move(p.pixels);
}

// ---- the decoder --------------------------------------------------------------

class Decoder final : public Object<Decoder, IImageDecoder> {
public:
    // The pending count is taken here, when the decoder is built, not when it decodes.
    explicit Decoder(plat::Picture picture) : picture_(std::move(picture)), pending_(g_pendingCalls.exchange(0)) {}
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IImageDecoder)
            return Answer(static_cast<IImageDecoder*>(this), out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetImageInfo(ImageInfo* info) override
    {
        if (!info)
            return E_POINTER;
        UINT w = static_cast<UINT>(picture_.width), h = static_cast<UINT>(picture_.height);
        *info = {GUID_NULL, PixelFormat16bppRGB565, w, h, w, h, 96.0, 96.0, 0};
        return S_OK;
    }
    HRESULT BeginDecode(IImageSink* sink, IUnknown*) override
    {
        if (!sink)
            return E_POINTER;
        // The decoder holds a reference to the sink until EndDecode drops it.
        sink_ = ComPtr<IImageSink>(sink);
        ImageInfo info{};
        GetImageInfo(&info);
        // BeginSink may change the width and height. The info as the sink leaves it is what Decode
        // scales to. A failing sink gives E_FAIL and leaves info_ as it was.
        return sink->BeginSink(&info, nullptr) < 0 ? E_FAIL : (info_ = info, S_OK);
    }
    HRESULT Decode() override
    {
        if (!sink_)
            return E_FAIL;
        // Each pending call returns E_PENDING without touching the sink, so the caller must call
        // Decode again. For example, with a count of 2 the calls give E_PENDING, E_PENDING, and
        // then the picture is decoded.
        if (pending_ > 0) {
            --pending_;
            return E_PENDING;
        }
        RECT all{0, 0, static_cast<LONG>(info_.Width), static_cast<LONG>(info_.Height)};
        BitmapData data{};
        // One buffer request covers the whole area the sink agreed to in BeginDecode.
        HRESULT hr = sink_->GetPixelDataBuffer(&all, PixelFormat16bppRGB565, TRUE, &data);
        if (hr < 0)
            return hr;
        std::vector<WORD> pixels = OnWhite(picture_);
        // The whole picture is scaled into the sink's Width x Height. A nonzero result from the
        // scaler becomes E_FAIL.
        int r = gScaleRGB565CroppedFrame(pixels.data(), picture_.width, picture_.height, 0, 0, picture_.width,
                                         picture_.height, static_cast<WORD*>(data.Scan0), static_cast<int>(data.Width),
                                         static_cast<int>(data.Height));
        // The pixels go back into picture_ so that a later Decode still has them. Whitening them
        // again changes nothing, because the alpha plane is unchanged.
        picture_.pixels = std::move(pixels);
        sink_->ReleasePixelDataBuffer(&data);
        return r == 0 ? S_OK : E_FAIL;
    }
    HRESULT EndDecode(HRESULT status) override
    {
        if (sink_)
            sink_->EndSink(status);
        // The sink reference is dropped, and the status the caller passed comes back unchanged.
        sink_ = ComPtr<IImageSink>();
        return status;
    }

private:
    plat::Picture picture_;
    int pending_;
    ComPtr<IImageSink> sink_;
    ImageInfo info_{};
};

// ---- the factory --------------------------------------------------------------

HRESULT ImageFromBytes(const BYTE* data, size_t size, IImage** image)
{
    plat::Picture picture;
    // Running out of memory maps to E_OUTOFMEMORY, and any other decode error maps to E_FAIL. On
    // success the new bitmap's initial reference passes to the caller.
    DWORD error = plat::DecodePicture(data, size, 0, 0, &picture);
    if (error)
        return error == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY : E_FAIL;
    auto w = static_cast<UINT>(picture.width), h = static_cast<UINT>(picture.height);
    auto* bitmap = new (std::nothrow) Bitmap(w, h, OnWhite(picture));
    if (!bitmap)
        return E_OUTOFMEMORY;
    *image = bitmap;
    return S_OK;
}

class Factory final : public Object<Factory, IImagingFactory> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IImagingFactory)
            return Answer(static_cast<IImagingFactory*>(this), out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT CreateImageFromFile(LPCWSTR path, IImage** image) override
    {
        if (!path || !image)
            return E_POINTER;
        plat::Picture picture;
        DWORD error = plat::DecodePictureFile(path, 0, 0, &picture);
        if (error)
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? E_HANDLE : E_FAIL;
        auto w = static_cast<UINT>(picture.width), h = static_cast<UINT>(picture.height);
        auto* bitmap = new (std::nothrow) Bitmap(w, h, OnWhite(picture));
        if (!bitmap)
            return E_OUTOFMEMORY;
        *image = bitmap;
        return S_OK;
    }
    HRESULT CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag disposal, IImage** image) override
    {
        if (!buffer || !image)
            return E_POINTER;
        // The image is decoded into its own pixels, so it holds nothing that points into the
        // buffer.
        HRESULT hr = ImageFromBytes(static_cast<const BYTE*>(buffer), size, image);
        // The image holds its own pixels: the buffer goes at once when it is
        // the image's to free.
        if (hr >= 0 && disposal == BufferDisposalFlagCoTaskMemFree)
            CoTaskMemFree(const_cast<void*>(buffer));
        else if (hr >= 0 && disposal == BufferDisposalFlagGlobalFree)
            GlobalFree(const_cast<void*>(buffer));
        // On failure the buffer stays with the caller, whatever the disposal flag says.
        return hr;
    }
    HRESULT CreateNewBitmap(UINT width, UINT height, PixelFormatID format, IBitmapImage** bitmap) override
    {
        if (!bitmap)
            return E_POINTER;
        // Zero sides, sides over kMaxPictureSide and any format other than RGB565 are refused.
        if (format != PixelFormat16bppRGB565 || width < 1 || height < 1 || width > plat::kMaxPictureSide ||
            height > plat::kMaxPictureSide)
            return E_INVALIDARG;
        auto* b = new (std::nothrow) Bitmap(width, height);
        if (!b)
            return E_OUTOFMEMORY;
        *bitmap = b;
        return S_OK;
    }
    HRESULT CreateBitmapFromImage(IImage* image, UINT width, UINT height, PixelFormatID format, InterpolationHint,
                                  IBitmapImage** bitmap) override
    {
        if (!image || !bitmap)
            return E_POINTER;
        ComPtr<IBitmapImage> source;
        // The source must expose IBitmapImage, as this file's Bitmap does.
        HRESULT hr = image->QueryInterface(IID_IBitmapImage, reinterpret_cast<void**>(source.GetAddressOf()));
        if (hr < 0)
            return hr;
        SIZE s{};
        source->GetSize(&s);
        // A width or height of 0 keeps the source's size in that direction.
        if (!width)
            width = static_cast<UINT>(s.cx);
        if (!height)
            height = static_cast<UINT>(s.cy);
        IBitmapImage* made = nullptr;
        hr = CreateNewBitmap(width, height, format, &made);
        if (hr < 0)
            return hr;
        BitmapData from{}, to{};
        // Both LockBits calls hand out the pixel vectors directly, so the scaler writes straight
        // into the new bitmap. No unlock is needed afterwards.
        source->LockBits(nullptr, ImageLockModeRead, PixelFormat16bppRGB565, &from);
        made->LockBits(nullptr, ImageLockModeWrite, PixelFormat16bppRGB565, &to);
        gScaleRGB565CroppedFrame(static_cast<const WORD*>(from.Scan0), s.cx, s.cy, 0, 0, s.cx, s.cy,
                                 static_cast<WORD*>(to.Scan0), static_cast<int>(width), static_cast<int>(height));
        *bitmap = made;
        // The new bitmap's initial reference passes to the caller.
        return S_OK;
    }
    HRESULT CreateImageDecoder(IStream* stream, DecoderInitFlag, IImageDecoder** decoder) override
    {
        if (!stream || !decoder)
            return E_POINTER;
        // The stream is read in 64 KiB chunks until a read comes back short. For example, 100000
        // bytes arrive as 65536 and then 34464, and the loop stops. A length that is an exact
        // multiple of the chunk size costs one more read that returns 0 bytes.
        std::vector<BYTE> bytes, chunk(65536);
        ULONG read = 0;
        do {
            if (stream->Read(chunk.data(), static_cast<ULONG>(chunk.size()), &read) < 0)
                return E_FAIL;
            // Only the bytes actually read are appended.
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read);
        } while (read == chunk.size());
        plat::Picture picture;
        DWORD error = plat::DecodePicture(bytes.data(), bytes.size(), 0, 0, &picture);
        if (error)
            return error == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY : E_FAIL;
        // The decoder takes whatever pending count SetImagingDecodePending left, and clears it.
        auto* d = new (std::nothrow) Decoder(std::move(picture));
        if (!d)
            return E_OUTOFMEMORY;
        *decoder = d;
        return S_OK;
    }
    HRESULT GetInstalledDecoders(UINT* count, ImageCodecInfo** decoders) override
    {
        if (!count || !decoders)
            return E_POINTER;
        // The list is fixed at four decoders and does not depend on what DecodePicture can
        // actually read.
        static const struct {
            LPCWSTR name, format, extension, mime;
        } kinds[] = {{L"Built-in BMP Codec", L"BMP", L"*.BMP;*.DIB", L"image/bmp"},
                     {L"Built-in JPEG Codec", L"JPEG", L"*.JPG;*.JPEG", L"image/jpeg"},
                     {L"Built-in GIF Codec", L"GIF", L"*.GIF", L"image/gif"},
                     {L"Built-in PNG Codec", L"PNG", L"*.PNG", L"image/png"}};
        // Only the array is allocated, and the caller frees it with CoTaskMemFree. The strings
        // point to static literals.
        auto* list = static_cast<ImageCodecInfo*>(CoTaskMemAlloc(sizeof(ImageCodecInfo) * 4));
        if (!list)
            return E_OUTOFMEMORY;
        for (int i = 0; i < 4; ++i)
            list[i] = {GUID_NULL, GUID_NULL, kinds[i].name, L"LumPlatform", kinds[i].format, kinds[i].extension,
                       kinds[i].mime, 0, 1, 0, 0, nullptr, nullptr};
        *count = 4;
        *decoders = list;
        return S_OK;
    }
};

HRESULT MakeFactory(REFIID iid, void** out)
{
    // QueryInterface adds a reference and Release then drops the creation reference. On success
    // the caller holds the only reference, and on failure the factory is deleted here.
    auto* factory = new (std::nothrow) Factory;
    if (!factory)
        return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

// The factory's class is registered during static initialisation, before any code asks for
// CLSID_ImagingFactory.
const bool registered = [] {
    plat::RegisterComClass(CLSID_ImagingFactory, MakeFactory);
    return true;
}();

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL deleteOnRelease, IStream** stream)
{
    if (!stream)
        return E_POINTER;
    // With no block given, an empty block is made, so the stream's length is 0 and reads return
    // nothing.
    if (!block && !(block = GlobalAlloc(GMEM_MOVEABLE, 0)))
        return E_OUTOFMEMORY;
    // deleteOnRelease decides whether the stream frees the block when its last reference is
    // released.
    auto* s = new (std::nothrow) MemoryStream(block, deleteOnRelease);
    if (!s)
        return E_OUTOFMEMORY;
    *stream = s;
    return S_OK;
}
