// The capture filters in a graph over the platform's camera, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "lumtest/tempdir.h"
#include "plat/camera.h"
#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/device.h"
#include "plat/dshow_base.h"
#include "plat/registry.h"
#include "still_filter.h"
#include "vga_renderer.h"
#include "plat/file.h"

// After the platform's headers: it defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace {

// One delivery from a callback, kept by the tests. The bytes are copied out of the filter's
// buffer. Width and height are the values the filter passed. atMs is the virtual-clock time at
// arrival, which the rate tests use to sort frames into seconds.
struct Frame {
    std::vector<BYTE> bytes;
    LONG width;
    LONG height;
    std::uint64_t atMs;
};

// g_lock guards both frame lists and pairs with g_cv. The callbacks push from the graph's threads
// while the test body reads, so every access outside a single thread takes this lock.
std::mutex g_lock;
std::condition_variable g_cv;
std::vector<Frame> g_previews;
std::vector<Frame> g_stills;

// Copies the frame into g_previews under the lock, stamped with the virtual time. It then wakes
// every WaitFor so a waiting test can recheck its count.
DWORD OnPreview(BYTE* frame, DWORD length, LONG width, LONG height)
{
    std::lock_guard lock(g_lock);
    g_previews.push_back({std::vector<BYTE>(frame, frame + length), width, height, plat::NowMs()});
    g_cv.notify_all();
    return 0;
}

// The still pin's twin of OnPreview. It feeds g_stills and wakes the same waiters.
DWORD OnStill(BYTE* frame, DWORD length, LONG width, LONG height)
{
    std::lock_guard lock(g_lock);
    g_stills.push_back({std::vector<BYTE>(frame, frame + length), width, height, plat::NowMs()});
    g_cv.notify_all();
    return 0;
}

// Real time only bounds a wait for another thread; nothing is timed by it.
bool WaitFor(const std::vector<Frame>& list, std::size_t count)
{
    // The predicate is checked under the lock before the first sleep, so a frame pushed before the
    // call still counts. The result is false only if the count is not reached within 20 real
    // seconds.
    std::unique_lock lock(g_lock);
    return g_cv.wait_for(lock, std::chrono::seconds(20), [&] { return list.size() >= count; });
}

// Writes Source, and Path only when one is given, under HKLM Platform\Camera. A null path leaves
// any earlier Path value in place. Because ASSERT_EQ sits in a void helper, a failure returns only
// from this function.
void SetCamera(const WCHAR* source, const WCHAR* path = nullptr)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Platform\\Camera", 0, nullptr, 0, 0, nullptr, &key, nullptr), 0);
    auto setText = [&](const WCHAR* name, const WCHAR* value) {
        // The length includes the terminating null: "pattern" is written as 8 WCHARs.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(WCHAR)));
    };
    setText(L"Source", source);
    if (path) setText(L"Path", path);
    RegCloseKey(key);
}

// Left half red, right half blue.
void WriteRedBlue(const std::filesystem::path& file, int w, int h)
{
    // Writes a binary PPM: the text header, then 3 bytes (R, G, B) per pixel, row by row. For w =
    // 400, columns 0 to 199 are 255,0,0 and columns 200 to 399 are 0,0,255.
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char px[3] = {static_cast<char>(x < w / 2 ? 255 : 0), 0, static_cast<char>(x < w / 2 ? 0 : 255)};
            out.write(px, 3);
        }
}

// Builds a video media type with a fresh VIDEOINFOHEADER. Only width and height are filled in,
// which is all the filters under test read from it here.
CMediaType VideoType(const GUID& subtype, const GUID& format, int w, int h)
{
    CMediaType t;
    t.majortype = MEDIATYPE_Video;
    t.subtype = subtype;
    t.formattype = format;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(t.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    vih->bmiHeader.biWidth = w;
    vih->bmiHeader.biHeight = h;
    return t;
}

class CaptureGraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary directory becomes the device root, so registry paths such as \redblue.ppm
        // name files written under root_. The recorded camera sets are cleared so that
        // RecordedSets sees only this test's calls.
        plat::SetDeviceRoot(root_.path());
        ASSERT_TRUE(plat::OpenRegistry(false));
        plat::UseVirtualClock(1000);
        plat::camera::ClearRecordedSets();
        // The lists are shared by every test, so each test starts from empty.
        std::lock_guard lock(g_lock);
        g_previews.clear();
        g_stills.clear();
    }
    void TearDown() override
    {
        // The graph is stopped before anything is released, so the camera's thread stops calling
        // OnPreview and OnStill first. The filters created with new hold one reference each from
        // construction, released after the graph's pointers are dropped. The real clock comes back
        // only once the graph is gone.
        if (control_) control_->Stop();
        builder_ = nullptr;
        control_ = nullptr;
        graph_ = nullptr;
        camera_ = nullptr;
        if (renderer_) renderer_->Release();
        if (still_) still_->Release();
        plat::UseRealClock();
        plat::CloseRegistry();
    }

    // Camera -> renderer and still filter, the preview at w x h.
    void Build(int w = 320, int h = 240)
    {
        // The builder is bound to the graph before SetFormat can look up IAMStreamConfig through
        // it. The camera is loaded with the name CAM1: before joining the graph. The preview
        // format is set before the pins connect, so the connection is made at w x h.
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(graph_.GetAddressOf())),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                   reinterpret_cast<void**>(builder_.GetAddressOf())),
                  S_OK);
        ASSERT_EQ(builder_->SetFiltergraph(graph_.Get()), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_VideoCapture, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(camera_.GetAddressOf())),
                  S_OK);
        ComPtr<IPersistPropertyBag> persist;
        ASSERT_EQ(camera_.As(&persist), S_OK);
        ASSERT_EQ(persist->Load(NameBag(L"CAM1:").Get(), nullptr), S_OK);
        ASSERT_EQ(graph_->AddFilter(camera_.Get(), L"Video Capture Source"), S_OK);

        HRESULT hr = S_OK;
        // Both filters get their callbacks before any connection is made. The renderer is limited
        // to YV12, which the preview size checks rely on (w*h*3/2 bytes).
        renderer_ = new CVGARenderer(nullptr, &hr);
        renderer_->m_AcceptedSubtype = MEDIASUBTYPE_YV12;
        renderer_->SetCallback(OnPreview);
        still_ = new CStillFilter(nullptr, &hr);
        still_->SetCallback(OnStill);
        ASSERT_EQ(graph_->AddFilter(renderer_, L"Video Renderer"), S_OK);
        ASSERT_EQ(graph_->AddFilter(still_, L"Still Frame"), S_OK);
        SetPreviewSize(w, h);
        ASSERT_EQ(Connect(L"Preview", renderer_), S_OK);
        ASSERT_EQ(Connect(L"Still", still_), S_OK);
        ASSERT_EQ(graph_.As(&control_), S_OK);
    }

    // A property bag whose every Read answers with the given name as a BSTR, whatever property is
    // asked for. QueryInterface refuses all interfaces. The count starts at 1 and Attach takes
    // that reference without AddRef, so the bag is deleted when the returned ComPtr lets go.
    ComPtr<IPropertyBag> NameBag(const WCHAR* name)
    {
        struct Bag final : IPropertyBag {
            explicit Bag(const WCHAR* n) : name(n) {}
            HRESULT QueryInterface(REFIID, void** out) override
            {
                *out = nullptr;
                return E_NOINTERFACE;
            }
            ULONG AddRef() override { return ++refs; }
            ULONG Release() override
            {
                const ULONG n = --refs;
                if (!n) delete this;
                return n;
            }
            HRESULT Read(LPCOLESTR, VARIANT* v, IErrorLog*) override
            {
                v->vt = VT_BSTR;
                v->bstrVal = SysAllocString(name);
                return S_OK;
            }
            HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }
            const WCHAR* name;
            ULONG refs = 1;
        };
        ComPtr<IPropertyBag> bag;
        bag.Attach(new Bag(name));
        return bag;
    }

    // The output pin is found on the camera by name. The input pin is simply the first pin the
    // target enumerates. A null media type lets the two pins agree on a type between them.
    HRESULT Connect(const WCHAR* pinName, IBaseFilter* target)
    {
        ComPtr<IPin> out, in;
        camera_->FindPin(pinName, out.GetAddressOf());
        ComPtr<IEnumPins> pins;
        target->EnumPins(pins.GetAddressOf());
        pins->Next(1, in.GetAddressOf(), nullptr);
        return graph_->ConnectDirect(out.Get(), in.Get(), nullptr);
    }

    // Takes stream caps 0 of the pin in the given category and changes only its width and height.
    // The still category is sent with a negative height: 640 x 480 goes out as 640 x -480, the
    // sign the still callback later reports. The caps type is freed whether SetFormat succeeds or
    // not.
    HRESULT SetFormat(const GUID& category, int w, int h)
    {
        ComPtr<IAMStreamConfig> config;
        HRESULT hr = builder_->FindInterface(&category, nullptr, camera_.Get(), IID_IAMStreamConfig,
                                             reinterpret_cast<void**>(config.GetAddressOf()));
        if (FAILED(hr)) return hr;
        AM_MEDIA_TYPE* type = nullptr;
        hr = config->GetStreamCaps(0, &type, nullptr);
        if (FAILED(hr)) return hr;
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
        vih->bmiHeader.biWidth = w;
        vih->bmiHeader.biHeight = category == PIN_CATEGORY_STILL ? -h : h;
        hr = config->SetFormat(type);
        DeleteMediaType(type);
        return hr;
    }
    void SetPreviewSize(int w, int h) { ASSERT_EQ(SetFormat(PIN_CATEGORY_CAPTURE, w, h), S_OK); }

    // Moves the clock to the sensor's next frame and waits for that frame.
    void NextFrame()
    {
        // The count is read under the lock because the camera's thread may be pushing at that
        // moment. The wait then asks for exactly one frame more than this.
        std::size_t have = 0;
        {
            std::lock_guard lock(g_lock);  // the sensor's thread may be adding one
            have = g_previews.size();
        }
        // A waiter the clock has already woken may not have left yet: its
        // deadline lies behind the clock, and moving to it would move the
        // clock back, so that frames come twice into one second.
        std::uint64_t ahead = 0;
        // Polls for up to 2000 real milliseconds for a virtual deadline strictly later than now.
        // With now at 1000 and the next deadline at 1066, the clock is advanced by 66, exactly to
        // that frame.
        for (int i = 0; i < 2000 && ahead == 0; ++i) {
            const std::uint64_t now = plat::NowMs();
            if (const auto due = plat::NextVirtualDeadline(); due && *due > now) ahead = *due - now;
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // No future deadline within the polling time means the camera's thread never armed one.
        // The test stops here rather than waiting in vain.
        ASSERT_GT(ahead, 0u);
        plat::AdvanceClock(ahead);
        ASSERT_TRUE(WaitFor(g_previews, have + 1));
    }

    lumtest::TempDir root_;
    ComPtr<IGraphBuilder> graph_;
    ComPtr<ICaptureGraphBuilder2> builder_;
    ComPtr<IBaseFilter> camera_;
    ComPtr<IMediaControl> control_;
    // These raw pointers hold the reference taken by new. The graph holds its own reference
    // through AddFilter, and TearDown releases these.
    CVGARenderer* renderer_ = nullptr;
    CStillFilter* still_ = nullptr;
};

}  // namespace

// CallCallback passes on its own length, width and height unchanged (6, 3, -2), even though the
// media type says 1280 x -960. With no callback set, it still returns S_OK.
TEST(StillFilter, CallCallbackHandsItsOwnValuesOnAndThePinHasNoInternalConnections)
{
    HRESULT hr = S_OK;
    auto* filter = new CStillFilter(nullptr, &hr);
    BYTE bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        std::lock_guard lock(g_lock);
        g_stills.clear();
    }
    EXPECT_EQ(filter->CallCallback(bytes, 8, 4, 2), S_OK);  // no callback yet: nothing called
    filter->SetCallback(OnStill);
    // Not the media type's size: the values given.
    const CMediaType type = VideoType(MEDIASUBTYPE_IJPG, FORMAT_VideoInfo, 1280, -960);
    filter->SetMediaType(&type);
    EXPECT_EQ(filter->CallCallback(bytes, 6, 3, -2), S_OK);
    // The callback ran on this thread inside CallCallback, so g_stills is already filled when it
    // is read here.
    ASSERT_EQ(g_stills.size(), 1u);
    EXPECT_EQ(g_stills[0].bytes, std::vector<BYTE>(bytes, bytes + 6));
    EXPECT_EQ(g_stills[0].width, 3);
    EXPECT_EQ(g_stills[0].height, -2);
    auto* pin = static_cast<CStillInputPin*>(filter->GetPin(0));
    EXPECT_EQ(pin->QueryInternalConnections(), E_NOTIMPL);
    filter->Release();
}

// Each case differs from the accepted one in a single field: subtype, format type, or major type.
// Only YV12 in FORMAT_VideoInfo under MEDIATYPE_Video is accepted.
TEST(VGARenderer, AcceptsOnlyItsSubtypeInVideoInfo)
{
    HRESULT hr = S_OK;
    auto* renderer = new CVGARenderer(nullptr, &hr);
    renderer->m_AcceptedSubtype = MEDIASUBTYPE_YV12;
    struct Case {
        const char* what;
        CMediaType type;
        HRESULT expect;
    } cases[] = {
        {"YV12 video info", VideoType(MEDIASUBTYPE_YV12, FORMAT_VideoInfo, 320, 240), S_OK},
        {"other subtype", VideoType(MEDIASUBTYPE_CLJR, FORMAT_VideoInfo, 320, 240), VFW_E_TYPE_NOT_ACCEPTED},
        {"other format", VideoType(MEDIASUBTYPE_YV12, GUID_NULL, 320, 240), VFW_E_TYPE_NOT_ACCEPTED},
    };
    cases[2].type.majortype = MEDIATYPE_Video;
    for (auto& c : cases) EXPECT_EQ(renderer->CheckMediaType(&c.type), c.expect) << c.what;
    // Identical to the accepted type except that the major type is audio.
    CMediaType audio = VideoType(MEDIASUBTYPE_YV12, FORMAT_VideoInfo, 320, 240);
    audio.majortype = MEDIATYPE_Audio;
    EXPECT_EQ(renderer->CheckMediaType(&audio), VFW_E_TYPE_NOT_ACCEPTED);
    renderer->Release();
}

// Unlike CallCallback, Receive reports the media type's size (1280 x -960) together with the
// sample's actual data length. A null sample is refused with E_POINTER.
TEST(StillFilter, OnePinAndEveryStillReachesTheCallback)
{
    HRESULT hr = S_OK;
    auto* filter = new CStillFilter(nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(filter->GetPinCount(), 1);
    EXPECT_EQ(filter->GetPin(1), nullptr);
    ASSERT_NE(filter->GetPin(0), nullptr);
    EXPECT_EQ(filter->GetPin(0)->CheckMediaType(nullptr), E_POINTER);

    const CMediaType type = VideoType(MEDIASUBTYPE_IJPG, FORMAT_VideoInfo, 1280, -960);
    filter->SetMediaType(&type);
    filter->SetCallback(OnStill);
    {
        std::lock_guard lock(g_lock);
        g_stills.clear();
    }
    // A sample without a time stamp, in a stopped filter: still delivered.
    ComPtr<IMediaSample> sample;
    sample.Attach(new CMediaSample(16));
    // The callback sees this actual data length, 10, not the sample's buffer size.
    sample->SetActualDataLength(10);
    IMemInputPin* input = nullptr;
    ASSERT_EQ(filter->GetPin(0)->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input)), S_OK);
    EXPECT_EQ(input->Receive(sample.Get()), S_OK);
    EXPECT_EQ(input->Receive(nullptr), E_POINTER);
    input->Release();
    ASSERT_EQ(g_stills.size(), 1u);
    EXPECT_EQ(g_stills[0].bytes.size(), 10u);
    EXPECT_EQ(g_stills[0].width, 1280);
    EXPECT_EQ(g_stills[0].height, -960);
    filter->Release();
}

// Every frame stamped before start + 1000 is counted. That first virtual second must hold 15
// frames. Each YV12 frame at 176 x 144 is 25344 bytes of luma plus two 88 x 72 chroma planes of
// 6336 bytes, 38016 bytes in all.
TEST_F(CaptureGraph, FifteenFramesASecondAtTheSetSize)
{
    SetCamera(L"pattern");
    Build(176, 144);
    const std::uint64_t start = plat::NowMs();
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitFor(g_previews, 1));
    while (plat::NowMs() < start + 1000) NextFrame();
    std::lock_guard lock(g_lock);
    const auto inFirstSecond = std::count_if(g_previews.begin(), g_previews.end(),
                                             [&](const Frame& f) { return f.atMs < start + 1000; });
    EXPECT_EQ(inFirstSecond, 15);
    for (const Frame& f : g_previews) {
        EXPECT_EQ(f.width, 176);
        EXPECT_EQ(f.height, 144);
        EXPECT_EQ(f.bytes.size(), 176u * 144 * 3 / 2);
    }
}

// A FrameRate of 30 in the registry sets the rate until camera control 3 is set. After that, the
// set value decides the rate, as the counts of 10 and then 30 per second show.
TEST_F(CaptureGraph, TheRootsFrameRateIsTheSensorsOwnUntilARateIsAskedFor)
{
    SetCamera(L"pattern");
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Platform\\Camera", 0, nullptr, 0, 0, nullptr, &key, nullptr);
    const DWORD thirty = 30;
    RegSetValueExW(key, L"FrameRate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&thirty), sizeof thirty);
    RegCloseKey(key);
    Build(176, 144);
    ComPtr<IAMCameraControl> camera;
    ASSERT_EQ(camera_.As(&camera), S_OK);
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitFor(g_previews, 1));
    // Frames made in the second from the last one on.
    auto inNextSecond = [&] {
        const std::uint64_t start = plat::NowMs();
        while (plat::NowMs() < start + 1000) NextFrame();
        std::lock_guard lock(g_lock);
        return std::count_if(g_previews.begin(), g_previews.end(),
                             [&](const Frame& f) { return f.atMs >= start && f.atMs < start + 1000; });
    };
    EXPECT_EQ(inNextSecond(), 30);
    ASSERT_EQ(camera->Set(3, 810, CameraControl_Flags_Manual), S_OK);
    NextFrame();  // the rate changes at the next frame
    EXPECT_EQ(inNextSecond(), 10);
    ASSERT_EQ(camera->Set(3, 800, CameraControl_Flags_Manual), S_OK);  // back to the sensor's own
    NextFrame();
    EXPECT_EQ(inNextSecond(), 30);
}

// The new size arrives with the next frame, with no reconnect. The first frame stays 320 wide, and
// the last is 640 x 480, or 460800 bytes of YV12.
TEST_F(CaptureGraph, SizeChangeReachesTheRendererInBand)
{
    SetCamera(L"pattern");
    Build(320, 240);
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitFor(g_previews, 1));
    SetPreviewSize(640, 480);
    NextFrame();
    std::lock_guard lock(g_lock);
    EXPECT_EQ(g_previews.front().width, 320);
    EXPECT_EQ(g_previews.back().width, 640);
    EXPECT_EQ(g_previews.back().height, 480);
    EXPECT_EQ(g_previews.back().bytes.size(), 640u * 480 * 3 / 2);
}

TEST_F(CaptureGraph, OddOrHugeSizesAreRefused)
{
    SetCamera(L"pattern");
    Build();
    // Each of these is refused on the capture pin: an odd width, an odd height, a width 2 over
    // 2560, a height 2 over 1920, and zero. The still pin, by contrast, takes 2560 x 1920.
    for (auto [w, h] : {std::pair{321, 240}, {320, 241}, {2562, 1920}, {2560, 1922}, {0, 0}})
        EXPECT_EQ(SetFormat(PIN_CATEGORY_CAPTURE, w, h), VFW_E_INVALIDMEDIATYPE) << w << "x" << h;
    EXPECT_EQ(SetFormat(PIN_CATEGORY_STILL, 2560, 1920), S_OK);
}

TEST_F(CaptureGraph, RedBluePictureKeepsItsColoursInPreviewAndStill)
{
    WriteRedBlue(root_.path() / "redblue.ppm", 400, 300);
    SetCamera(L"picture", L"\\redblue.ppm");
    Build(320, 240);
    ASSERT_EQ(SetFormat(PIN_CATEGORY_STILL, 640, 480), S_OK);
    const CMediaType stillType = VideoType(MEDIASUBTYPE_IJPG, FORMAT_VideoInfo, 640, -480);
    still_->SetMediaType(&stillType);  // as the graph's owner does after setting the format
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitFor(g_previews, 1));
    {
        std::lock_guard lock(g_lock);
        const Frame& f = g_previews[0];
        // YV12 layout: 320*240 bytes of Y, then the 160 x 120 Cr plane, then Cb. Chroma row 60 is
        // mid-height, column 20 lies in the red half and column 140 in the blue half.
        const BYTE* cr = f.bytes.data() + 320 * 240;
        const BYTE* cb = cr + 160 * 120;
        // Left: red (Cr high, Cb low); right: blue (Cb high, Cr low).
        EXPECT_GT(cr[60 * 160 + 20], 200);
        EXPECT_LT(cb[60 * 160 + 20], 110);
        EXPECT_GT(cb[60 * 160 + 140], 200);
        EXPECT_LT(cr[60 * 160 + 140], 130);
    }

    ComPtr<IAMVideoControl> video;
    ASSERT_EQ(camera_.As(&video), S_OK);
    ComPtr<IPin> stillPin;
    camera_->FindPin(L"Still", stillPin.GetAddressOf());
    ASSERT_EQ(video->SetMode(stillPin.Get(), VideoControlFlag_Trigger), S_OK);
    ASSERT_TRUE(WaitFor(g_stills, 1));
    std::lock_guard lock(g_lock);
    const Frame& still = g_stills[0];
    // The still is the JPEG followed by a fixed tail of 153600 bytes: 76800 of Y plus two 160 x
    // 240 chroma planes of 38400 each.
    ASSERT_GT(still.bytes.size(), 153600u);
    const std::size_t jpegLength = still.bytes.size() - 153600;

    // libjpeg-turbo reads the stream: 640 x 480, red on the left, blue on the right.
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, still.bytes.data(), static_cast<unsigned long>(jpegLength));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    // No JFIF marker is expected in the still's stream.
    EXPECT_FALSE(info.saw_JFIF_marker);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    EXPECT_EQ(info.output_width, 640u);
    EXPECT_EQ(info.output_height, 480u);
    std::vector<BYTE> row(640 * 3);
    // Reads rows 0 to 240, 241 rows in all, so the buffer ends up holding row 240, the middle of
    // 480.
    for (int y = 0; y <= 240; ++y) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&info, &r, 1);
    }
    EXPECT_GT(row[100 * 3], 200);      // red
    EXPECT_LT(row[100 * 3 + 2], 60);
    EXPECT_GT(row[540 * 3 + 2], 200);  // blue
    EXPECT_LT(row[540 * 3], 60);
    // Only part of the image was read, so decoding is aborted rather than finished.
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);

    // The 4:2:2 scene behind it: Y, Cb, Cr of 320 x 240.
    const BYTE* thumb = still.bytes.data() + jpegLength;
    // In this 4:2:2 tail the chroma planes are 160 wide but a full 240 high, so row 120 is the
    // middle and Cb comes before Cr.
    const BYTE* cb = thumb + 320 * 240;
    const BYTE* cr = cb + 160 * 240;
    EXPECT_GT(cr[120 * 160 + 20], 200);
    EXPECT_GT(cb[120 * 160 + 140], 200);
    EXPECT_EQ(still.width, 640);
    EXPECT_EQ(still.height, -480);
}

TEST_F(CaptureGraph, StillOutsideRunningIsRefused)
{
    SetCamera(L"pattern");
    Build();
    ComPtr<IAMVideoControl> video;
    ASSERT_EQ(camera_.As(&video), S_OK);
    ComPtr<IPin> stillPin;
    camera_->FindPin(L"Still", stillPin.GetAddressOf());
    // A still trigger needs the graph running. Build was called but Run was not.
    EXPECT_EQ(video->SetMode(stillPin.Get(), VideoControlFlag_Trigger), VFW_E_NOT_RUNNING);
}

TEST_F(CaptureGraph, RegistryChangeShowsInTheNextFrame)
{
    SetCamera(L"pattern");
    Build(320, 240);
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitFor(g_previews, 1));
    // The picture is swapped in through the registry after the graph is running. The next frame
    // must already show the red left half in Cr.
    WriteRedBlue(root_.path() / "redblue.ppm", 64, 48);
    SetCamera(L"picture", L"\\redblue.ppm");
    NextFrame();
    std::lock_guard lock(g_lock);
    const BYTE* cr = g_previews.back().bytes.data() + 320 * 240;
    EXPECT_GT(cr[60 * 160 + 20], 200);
}

TEST_F(CaptureGraph, BrightnessAndFocusFollowTheScene)
{
    // A missing file still gives frames, so the first WaitFor returns.
    SetCamera(L"picture", L"\\missing.jpg");  // unreadable: grey frames, never a stopped stream
    Build(176, 144);
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitFor(g_previews, 1));
    ComPtr<IAMCameraControl> camera;
    ASSERT_EQ(camera_.As(&camera), S_OK);
    EXPECT_EQ(camera->Set(7, 9, CameraControl_Flags_Manual), S_OK);  // grey 128 is bright enough
    EXPECT_EQ(camera->Set(3, 707, CameraControl_Flags_Manual), S_OK);
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Platform\\Camera", 0, nullptr, 0, 0, nullptr, &key, nullptr);
    const DWORD zero = 0;
    RegSetValueExW(key, L"Focus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    RegCloseKey(key);
    // The Focus value of 0 makes the same control 3 set fail with E_FAIL. Directly afterwards,
    // FailSet forces E_UNEXPECTED for the value 916 only.
    EXPECT_EQ(camera->Set(3, 707, CameraControl_Flags_Manual), E_FAIL);
    plat::camera::FailSet(plat::camera::Face::CameraControl, 3, 916, E_UNEXPECTED);
    EXPECT_EQ(camera->Set(3, 916, CameraControl_Flags_Manual), E_UNEXPECTED);
    plat::camera::ClearFailures();
    // Every Set is recorded in call order, failed ones included. That gives four entries: 7, 3,
    // the E_FAIL set, and the forced 916.
    const auto sets = plat::camera::RecordedSets();
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets[2].result, E_FAIL);
    EXPECT_EQ(sets[3].value, 916);

    // A dark scene reads dark at once: the clock stands still, so the sensor
    // has not framed it yet.
    std::ofstream(root_.path() / "dark.pgm", std::ios::binary) << "P5\n8 8\n255\n" << std::string(64, '\x0a');
    SetCamera(L"picture", L"\\dark.pgm");
    EXPECT_EQ(camera->Set(7, 9, CameraControl_Flags_Manual), E_FAIL);
}

// The first bytes of a PNG file whose header claims w x h pixels.
std::string PngHeader(std::uint32_t w, std::uint32_t h)
{
    // Four bytes, high byte first: 16385 becomes 00 00 40 01.
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // The chunk type followed by its 13 data bytes: width 4, height 4, and 5 more bytes.
    const std::string ihdr = "IHDR" + be32(w) + be32(h) + std::string("\x08\x02\0\0\0", 5);
    // Bitwise CRC-32 over the chunk type and data, starting from all ones. It is stored inverted
    // after the chunk, as PNG checks it. The 200 zero bytes that follow only pad the file.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : ihdr) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(~crc) + std::string(200, '\0');
}

// A real JPEG stream whose frame header is made to claim w x h.
std::string JpegClaiming(unsigned w, unsigned h)
{
    // Compresses a 16 x 16 grey image (every sample 200) into memory. The buffer jpeg_mem_dest
    // allocates is the caller's, so it is copied into the string and then freed with std::free.
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(16, 200);
    // The same row is written until next_scanline reaches 16.
    for (JSAMPROW r = row.data(); info.next_scanline < 16;) jpeg_write_scanlines(&info, &r, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    // Patches the frame header so it claims a false size without touching the data. Height goes
    // into bytes 5 and 6 and width into bytes 7 and 8 after the marker, high byte first: 60000
    // becomes EA 60.
    const std::size_t sof = bytes.find("\xFF\xC0");
    bytes[sof + 5] = char(h >> 8), bytes[sof + 6] = char(h);
    bytes[sof + 7] = char(w >> 8), bytes[sof + 8] = char(w);
    return bytes;
}

TEST_F(CaptureGraph, UnreadableOrOversizedPicturesGiveGreyFramesAndSaySo)
{
    // A directory and a FIFO under picture names, which the camera must reject as not a file.
    std::filesystem::create_directories(root_.path() / "folder.jpg");
    ASSERT_EQ(::mkfifo((root_.path() / "pipe.jpg").c_str(), 0600), 0);
    std::ofstream(root_.path() / "huge.png", std::ios::binary) << PngHeader(20000, 20000);
    std::ofstream(root_.path() / "wide.png", std::ios::binary) << PngHeader(16385, 8);
    std::ofstream(root_.path() / "huge.jpg", std::ios::binary) << JpegClaiming(60000, 60000);
    std::ofstream(root_.path() / "huge.pgm", std::ios::binary) << "P5\n99999 99999\n255\n" << std::string(64, 'x');
    const struct {
        const WCHAR* path;  // null: no "Path" value at all
        const WCHAR* says;
    } cases[] = {
        {nullptr, L"without a \"Path\", grey frames"},
        {L"\\folder.jpg", L"not a file"},
        {L"\\pipe.jpg", L"not a file"},
        {L"\\huge.png", L"too large"},
        {L"\\wide.png", L"too large"},
        {L"\\huge.jpg", L"too large"},
        {L"\\huge.pgm", L"grey frames"},
    };
    SetCamera(L"pattern");
    Build(176, 144);
    ASSERT_EQ(control_->Run(), S_OK);
    ASSERT_TRUE(WaitFor(g_previews, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : L"(no path)");
        plat::DebugCapture log;
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Platform\\Camera", 0, nullptr, 0, 0, nullptr, &key, nullptr);
        // Path is deleted first because SetCamera keeps an earlier Path when given none. Without
        // this, the null case would inherit the previous file.
        RegDeleteValueW(key, L"Path");
        RegCloseKey(key);
        SetCamera(L"picture", c.path);
        NextFrame();
        std::lock_guard lock(g_lock);
        const std::vector<BYTE>& frame = g_previews.back().bytes;
        // Every byte of the YV12 frame, luma and both chroma planes, must be 128.
        EXPECT_EQ(std::count(frame.begin(), frame.end(), 128), static_cast<std::ptrdiff_t>(frame.size()));
        // Each case has its own DebugCapture, so the text checked is only what this frame's
        // reading logged.
        EXPECT_TRUE(log.Contains(c.says)) << log.Text();
    }
}

TEST_F(CaptureGraph, DeviceSearchFollowsTheRegistry)
{
    DEVMGR_DEVICE_INFORMATION info{};
    info.dwSize = sizeof info;
    // The camera is found by its device class GUID with legacy name CAM1:. A name pattern finds it
    // only when the pattern matches.
    HANDLE search = FindFirstDevice(DeviceSearchByGuid, &GUID_CameraDeviceClass, &info);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(info.szLegacyName, L"CAM1:");
    EXPECT_TRUE(FindClose(search));
    search = FindFirstDevice(DeviceSearchByLegacyName, L"CAM*", &info);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(FindFirstDevice(DeviceSearchByLegacyName, L"ACS*", &info), INVALID_HANDLE_VALUE);

    // Source none removes the device. The search then fails with ERROR_NO_MORE_ITEMS as the last
    // error.
    SetCamera(L"none");
    EXPECT_EQ(FindFirstDevice(DeviceSearchByGuid, &GUID_CameraDeviceClass, &info), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
}
