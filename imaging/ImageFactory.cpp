/*
 * Keeps one process-wide wrapper around the platform's imaging factory and turns files, picture
 * objects and DIB sections into picture objects and RGB565 bitmaps fitted to the wrapper's maximum
 * size. A file is read whole into a movable memory block and wrapped as a stream. The stream is
 * decoded, in one or several passes, into a new bitmap of the fitted size. LoadImageFromFile,
 * CreateScaledBitmap and CloneImage hand out other interfaces of such bitmaps. Int results pass
 * through Done, except the bare 0 returned when a sibling call gave 0; the callers here read 0 as
 * failure. Methods that use the platform factory check it first and return E_POINTER through Done
 * when its creation failed.
 */
#include "ImageFactory.h"

#include <cstring>
#include <cwchar>
#include <mutex>

#include "ImagingInternal.h"
#include "ViewRect.h"

namespace {
// Held only while the instance pointer is read, created or deleted, not while the instance is
// used.
std::mutex g_factoryLock;
CeImageFactory* g_factory = nullptr;
}  // namespace

CeImageFactory* CeImageFactory::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    // Created on the first call; after DeleteInstance the next call makes a fresh instance, which
    // creates the platform factory again.
    if (!g_factory)
        g_factory = new CeImageFactory();
    return g_factory;
}

void CeImageFactory::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    // Pointers handed out earlier no longer point to a live instance after this; with no instance,
    // deleting null does nothing.
    delete g_factory;
    g_factory = nullptr;
}

CeImageFactory::CeImageFactory()
{
    // Needs COM initialised on the calling thread. On failure the code stays in m_hrLast and the
    // factory stays null, so later calls that need it fail with E_POINTER.
    m_hrLast = CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                reinterpret_cast<void**>(&m_spFactory));
    if (m_hrLast < 0)
        m_spFactory = nullptr;
}

CeImageFactory::~CeImageFactory()
{
    if (m_spFactory)
        m_spFactory->Release();
}

SIZE CeImageFactory::Fit(UINT width, UINT height) const
{
    // Fits the picture's size into m_nMaxWidth x m_nMaxHeight through CViewRect; the result is the
    // fitted rectangle's width and height, or 0 x 0 when no rectangle could be fitted.
    CViewRect view(m_nMaxWidth, m_nMaxHeight);
    view.SetViewRect(0, 0, static_cast<int>(width), static_cast<int>(height));
    RECT r{};
    if (!view.GetFittedRect(&r, FALSE))
        return {0, 0};
    return {r.right - r.left, r.bottom - r.top};
}

int CeImageFactory::CreateStreamFromFile(LPCWSTR path, IStream** stream)
{
    if (!stream)
        return Done(E_POINTER);
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Done(-1);
    DWORD size = GetFileSize(file, nullptr);
    HRESULT hr = E_FAIL;
    // The pad after the file is cleared and lies outside the stream: a
    // decoder sees the file's bytes and no more.
    HGLOBAL block = size != INVALID_FILE_SIZE ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + SIZE_T(10)) : nullptr;
    DWORD read = 0;
    // A short read counts as failure, so a stream never holds a partly read file. Example: a
    // 1000-byte file gets a 1010-byte zeroed block, and the stream's size is then set to 1000.
    if (block && ReadFile(file, GlobalLock(block), size, &read, nullptr) && read == size) {
        GlobalUnlock(block);
        hr = CreateStreamOnHGlobal(block, TRUE, stream);
        if (hr >= 0) {
            block = nullptr;  // the stream owns it now
            ULARGE_INTEGER exact{};
            exact.QuadPart = size;
            // A stream on a global block starts with the block's size as its length, which
            // includes the pad; SetSize pins it to the file's size.
            hr = (*stream)->SetSize(exact);
            if (hr < 0) {
                (*stream)->Release();
                *stream = nullptr;
            }
        }
    }
    // Still set only when the read failed or no stream was made; once the stream holds the block,
    // releasing the stream frees it.
    if (block)
        GlobalFree(block);
    CloseHandle(file);
    return Done(hr);
}

int CeImageFactory::DecodeFileToBitmap(LPCWSTR path, IBitmapImage** bitmap)
{
    if (!bitmap)
        return Done(E_POINTER);
    if (!m_spFactory)
        return Done(E_POINTER);
    ComPtr<IStream> stream;
    if (!CreateStreamFromFile(path, stream.GetAddressOf()))
        return 0;
    DebugPrintMemoryStatus();
    ComPtr<IImageDecoder> decoder;
    // Built-in decoders are tried first; the stream the decoder reads stays alive in its ComPtr
    // until the method returns.
    HRESULT hr = m_spFactory->CreateImageDecoder(stream.Get(), DecoderInitFlagBuiltIn1st, decoder.GetAddressOf());
    ImageInfo info{};
    if (hr >= 0)
        hr = decoder->GetImageInfo(&info);
    IBitmapImage* made = nullptr;
    if (hr >= 0) {
        // The new bitmap has the fitted size and RGB565 format and is the sink the decoder writes
        // into; a 0 x 0 fit is passed on as is.
        SIZE fitted = Fit(info.Width, info.Height);
        hr = m_spFactory->CreateNewBitmap(static_cast<UINT>(fitted.cx), static_cast<UINT>(fitted.cy),
                                          PixelFormat16bppRGB565, &made);
    }
    if (hr >= 0) {
        ComPtr<IImageSink> sink;
        hr = made->QueryInterface(IID_IImageSink, reinterpret_cast<void**>(sink.GetAddressOf()));
        if (hr >= 0)
            hr = decoder->BeginDecode(sink.Get(), nullptr);
        if (hr >= 0) {
            // The decoder may need several calls; give other threads a turn between them.
            do {
                hr = decoder->Decode();
                if (hr == E_PENDING)
                    Sleep(0);
            } while (hr == E_PENDING);
            // EndDecode receives the last Decode status, so a failed pass ends the decode with
            // that code.
            hr = decoder->EndDecode(hr);
        }
    }
    *bitmap = made;
    return Done(hr);
}

int CeImageFactory::LoadImageFromFile(LPCWSTR path, IImage** image, BOOL decode)
{
    if (!image || !m_spFactory)
        return Done(E_POINTER);
    // Without decoding, the factory makes a picture object straight from the file, not passed
    // through Fit.
    if (!decode)
        return Done(m_spFactory->CreateImageFromFile(path, image));
    IBitmapImage* bitmap = nullptr;
    int ok = DecodeFileToBitmap(path, &bitmap);
    // QueryInterface gives the caller its own reference, so the reference from DecodeFileToBitmap
    // is released here either way.
    if (bitmap) {
        HRESULT hr = bitmap->QueryInterface(IID_IImage, reinterpret_cast<void**>(image));
        bitmap->Release();
        if (ok)
            return Done(hr);
    }
    return 0;
}

int CeImageFactory::CreateBitmapFromImage(IImage* image, IBitmapImage** bitmap)
{
    if (!image || !bitmap || !m_spFactory)
        return Done(E_POINTER);
    ImageInfo info{};
    HRESULT hr = image->GetImageInfo(&info);
    if (hr < 0)
        return Done(hr);
    SIZE fitted = Fit(info.Width, info.Height);
    return Done(m_spFactory->CreateBitmapFromImage(image, static_cast<UINT>(fitted.cx), static_cast<UINT>(fitted.cy),
                                                   PixelFormat16bppRGB565, InterpolationHintDefault, bitmap));
}

int CeImageFactory::CreateScaledBitmap(IImage* image, IBasicBitmapOps** ops)
{
    if (!ops)
        return Done(E_POINTER);
    IBitmapImage* bitmap = nullptr;
    if (!CreateBitmapFromImage(image, &bitmap))
        return 0;
    HRESULT hr = bitmap->QueryInterface(IID_IBasicBitmapOps, reinterpret_cast<void**>(ops));
    bitmap->Release();
    return Done(hr);
}

int CeImageFactory::CreateImageFromDIB(HBITMAP bitmap, IImage** image)
{
    static constexpr LPCWSTR kWhere = L"CeImageFactory::CreateImageFromDIB";
    if (!image || !m_spFactory)
        return Done(E_POINTER);
    DIBSECTION ds{};
    // Only a DIB section fills the whole DIBSECTION and has bmBits, so a device-dependent bitmap
    // is refused with E_INVALIDARG.
    if (GetObjectW(bitmap, sizeof ds, &ds) != static_cast<int>(sizeof ds) || !ds.dsBm.bmBits) {
        LogFailure(__LINE__, kWhere, L"CreateIImageFromHBITMAP\r\n", L"CeImageFactory");
        return Done(E_INVALIDARG);
    }
    int w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight, bpp = ds.dsBm.bmBitsPixel;
    // Rows are padded to 4 bytes. Example: 320 x 240 at 16 bits gives (5120 + 31) / 32 * 4 = 640
    // bytes a row and 153600 bytes; with 12 mask bytes after the 54 header bytes the file is
    // 153666 bytes.
    DWORD imageSize = static_cast<DWORD>((bpp * w + 31) / 32 * 4 * h);
    // A 5-6-5 section says so with its bit fields; without them readers take 5-5-5.
    DWORD masks = bpp == 16 && ds.dsBmih.biCompression == BI_BITFIELDS ? 12 : 0;
    // 54 is the 14-byte file header plus the 40-byte BITMAPINFOHEADER; the pixels follow the
    // masks, if any.
    DWORD offset = 54 + masks, fileSize = offset + imageSize;
    auto* file = static_cast<BYTE*>(CoTaskMemAlloc(fileSize));
    if (!file) {
        WCHAR text[96];
        std::swprintf(text, 96, L"FAILED CoTaskMemAlloc-0x%x bytes returned 0x%x\r\n", static_cast<unsigned>(fileSize),
                      static_cast<unsigned>(E_OUTOFMEMORY));
        LogFailure(__LINE__, kWhere, text, L"CeImageFactory");
        return Done(E_OUTOFMEMORY);
    }
    std::memset(file, 0, offset);
    auto put32 = [&](DWORD at, DWORD v) { std::memcpy(file + at, &v, 4); };
    file[0] = 'B', file[1] = 'M';
    put32(2, fileSize);
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<DWORD>(w));
    // The section's own biHeight is written, so its sign, and with it the row order, carries over
    // into the file.
    put32(22, static_cast<DWORD>(ds.dsBmih.biHeight));
    WORD planes = 1, depth = static_cast<WORD>(bpp);
    std::memcpy(file + 26, &planes, 2);
    std::memcpy(file + 28, &depth, 2);
    put32(30, masks ? BI_BITFIELDS : BI_RGB);
    put32(34, imageSize);
    if (masks) {
        put32(54, ds.dsBitfields[0]);
        put32(58, ds.dsBitfields[1]);
        put32(62, ds.dsBitfields[2]);
    }
    std::memcpy(file + offset, ds.dsBm.bmBits, imageSize);
    // Any picture passed in is released first, so *image must be null or a live picture on entry.
    if (*image) {
        (*image)->Release();
        *image = nullptr;
    }
    // On success the picture owns the buffer and frees it with CoTaskMemFree; on failure the
    // buffer goes either by releasing a picture made anyway or by the free below.
    HRESULT hr = m_spFactory->CreateImageFromBuffer(file, fileSize, BufferDisposalFlagCoTaskMemFree, image);
    if (hr >= 0 && !*image)
        hr = E_OUTOFMEMORY;
    if (hr < 0) {
        LogFailure(__LINE__, kWhere, L"CreateIImageFromHBITMAP\r\n", L"CeImageFactory");
        if (*image) {
            (*image)->Release();
            *image = nullptr;
        } else {
            CoTaskMemFree(file);
        }
    }
    return Done(hr);
}

int CeImageFactory::CloneImage(IBasicBitmapOps* ops, IImage** image)
{
    if (!ops || !image)
        return Done(E_POINTER);
    IBitmapImage* clone = nullptr;
    // A null rectangle clones the whole bitmap; the clone is handed out as an IImage and its own
    // reference dropped.
    HRESULT hr = ops->Clone(nullptr, &clone, TRUE);
    if (hr >= 0) {
        hr = clone->QueryInterface(IID_IImage, reinterpret_cast<void**>(image));
        clone->Release();
    }
    return Done(hr);
}

int CeImageFactory::LogDecoders()
{
    if (!m_spFactory)
        return Done(E_POINTER);
    UINT count = 0;
    ImageCodecInfo* list = nullptr;
    HRESULT hr = m_spFactory->GetInstalledDecoders(&count, &list);
    if (hr < 0)
        return Done(hr);
    // count and list describe the installed decoders; the list is one block, freed with
    // CoTaskMemFree after printing.
    for (UINT i = 0; i < count; ++i) {
        DebugPrint(L"<<< IImage Decoder [No. %d] >>>\r\n", static_cast<int>(i));
        DebugPrint(L"Name [%ls]\r\nDLL [%ls]\r\nFormat [%ls]\r\n", list[i].CodecName, list[i].DllName,
                   list[i].FormatDescription);
    }
    CoTaskMemFree(list);
    return Done(S_OK);
}
