// The capture graph control over the platform's camera, on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "app_messages.h"
#include "camcorder_test_support.h"
#include "dshow_control.h"
#include "lumtest/tempdir.h"
#include "plat/camera.h"
#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/device.h"
#include "plat/dshow_base.h"
#include "plat/registry.h"
#include "plat/utf.h"
#include "still_filter.h"
#include "vga_renderer.h"

namespace {

// g_lock guards both lists, which the callbacks fill on the camera's threads and the test reads.
// g_cv is notified after every push so that WaitFor can recheck its count.
std::mutex g_lock;
std::condition_variable g_cv;
// One callback's arguments as they arrived; the still's height is negative, as
// OpensRunsCapturesAndCloses checks.
struct Seen {
    DWORD length;
    LONG width;
    LONG height;
};
std::vector<Seen> g_previews;
std::vector<Seen> g_stills;

// Records only the size and dimensions and ignores the pixel data. It returns 0 for every frame.
DWORD OnPreview(BYTE*, DWORD length, LONG width, LONG height)
{
    std::lock_guard lock(g_lock);
    g_previews.push_back({length, width, height});
    g_cv.notify_all();
    return 0;
}

DWORD OnStill(BYTE*, DWORD length, LONG width, LONG height)
{
    std::lock_guard lock(g_lock);
    g_stills.push_back({length, width, height});
    g_cv.notify_all();
    return 0;
}

// Real time only bounds a wait for another thread.
bool WaitFor(const std::vector<Seen>& list, std::size_t count)
{
    // wait_for with a predicate returns the predicate's final value, so this is true only if the
    // count is reached within 20 seconds. The list is read under g_lock.
    std::unique_lock lock(g_lock);
    return g_cv.wait_for(lock, std::chrono::seconds(20), [&] { return list.size() >= count; });
}

void SetSource(const WCHAR* source)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Platform\\Camera", 0, nullptr, 0, 0, nullptr, &key, nullptr);
    // The byte count includes the terminating null, e.g. L"pattern" is 8 WCHARs, which is 16 bytes
    // when WCHAR is two bytes.
    RegSetValueExW(key, L"Source", 0, REG_SZ, reinterpret_cast<const BYTE*>(source),
                   static_cast<DWORD>((std::wcslen(source) + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A filter whose information cannot be read.
class UnreadableFilter : public CBaseFilter {
public:
    // No pins and GUID_NULL: the filter exists only to be added to a graph and listed.
    UnreadableFilter() : CBaseFilter(L"Unreadable", nullptr, &lock_, GUID_NULL) {}
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
    // Every information query fails, which drives ListFilters into its error message for this
    // filter.
    HRESULT QueryFilterInfo(FILTER_INFO*) override { return E_FAIL; }

private:
    CCritSec lock_;
};

std::size_t CountOf(const std::wstring& text, const std::wstring& needle)
{
    std::size_t n = 0;
    // The search restarts one character past each match, so overlapping occurrences are counted
    // too.
    for (std::size_t at = text.find(needle); at != std::wstring::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

class DShowControl : public ::testing::Test {
protected:
    // Each test gets a fresh device root and registry, a virtual clock starting at 1000 ms, the
    // pattern camera and an owner window to receive the control's posted commands.
    void SetUp() override
    {
        plat::SetDeviceRoot(root_.path());
        ASSERT_TRUE(plat::OpenRegistry(false));
        plat::UseVirtualClock(1000);
        SetSource(L"pattern");
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = L"CaptureOwner";
        RegisterClassW(&wc);
        owner_ = CreateWindowExW(0, L"CaptureOwner", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        // The lists are cleared under g_lock like every other access, so each test counts only its
        // own frames.
        std::lock_guard lock(g_lock);
        g_previews.clear();
        g_stills.clear();
    }
    void TearDown() override
    {
        // The singleton is released first, while the owner window it posts to and the virtual
        // clock it may wait on still exist.
        CDShowControl::ReleaseInstance();
        DestroyWindow(owner_);
        plat::UseRealClock();
        plat::CloseRegistry();
    }

    CDShowControl* Control()
    {
        CDShowControl* c = CDShowControl::GetInstance();
        // The preview is 320 by 240 and the still is 1280 by 960; the callbacks are plain member
        // pointers set on the shared instance.
        c->SetStreamConfig(owner_, 0, 0, RESOLUTION_1280_960, RESOLUTION_320_240, 0);
        c->m_pfnPreviewCallback = OnPreview;
        c->m_pfnStillCallback = OnStill;
        return c;
    }

    // The commands posted to the owner since the last call.
    std::vector<DWORD> Commands()
    {
        std::vector<DWORD> out;
        MSG msg;
        // PM_REMOVE drains the queue, so each call returns only what was posted since the last
        // call, with every other message dropped.
        while (PeekMessageW(&msg, owner_, 0, 0, PM_REMOVE))
            if (msg.message == WM_MAIN_COMMAND) out.push_back(static_cast<DWORD>(msg.wParam));
        return out;
    }

    void Inject(long code, LONG_PTR p2)
    {
        ComPtr<IMediaEventSink> sink;
        // The graph's event sink is obtained by QueryInterface through As. Notify queues the
        // event, and the control reads it at its next HandleGraphEvent call.
        ASSERT_EQ(ComPtr<IGraphBuilder>(CDShowControl::GetInstance()->GetGraph()).As(&sink), S_OK);
        sink->Notify(code, 0, p2);
    }

    // Names of the filters in the camera graph.
    std::vector<std::wstring> Filters() { return camcorder_test::FilterNames(CDShowControl::GetInstance()->GetGraph()); }

    LONG PreviewWidth()
    {
        ComPtr<IPin> pin;
        CDShowControl::GetInstance()->GetCameraFilter()->FindPin(L"Capture", pin.GetAddressOf());
        ComPtr<IAMStreamConfig> config;
        pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config.GetAddressOf()));
        AM_MEDIA_TYPE* type = nullptr;
        // GetFormat allocates the media type, and DeleteMediaType below frees both it and its
        // format block.
        config->GetFormat(&type);
        const LONG w = VideoInfoOf(*type)->bmiHeader.biWidth;
        DeleteMediaType(type);
        return w;
    }

    lumtest::TempDir root_;
    HWND owner_ = nullptr;
};

}  // namespace

TEST(DShowControlSizes, IndexesOutsideTheTableMeanTheLargest)
{
    struct Case {
        DWORD index;
        LONG w, h;
    } cases[] = {{0, 2560, 1920}, {3, 1280, 960}, {5, 400, 240}, {7, 176, 144}, {8, 2560, 1920}, {0xFFFFFFFFu, 2560, 1920}};
    for (const auto& c : cases) {
        LONG w = 0, h = 0;
        CDShowControl::ResolutionSize(c.index, &w, &h);
        EXPECT_EQ(w, c.w) << c.index;
        EXPECT_EQ(h, c.h) << c.index;
    }
}

TEST_F(DShowControl, OpensRunsCapturesAndCloses)
{
    CDShowControl* c = Control();
    ASSERT_EQ(c->InitCamera(), S_OK);
    ASSERT_EQ(c->OpenCamera(CAPTURE_MODE_CAMERA), S_OK);
    EXPECT_EQ(c->GetMode(), CAPTURE_MODE_CAMERA);
    EXPECT_EQ(c->GetStreamControlState(), 1u);
    EXPECT_EQ(Filters(), (std::vector<std::wstring>{L"Video Capture Source", L"Video Renderer", L"Still Frame"}));
    // A second InitCamera on an open camera returns this failure code and keeps the graph.
    EXPECT_EQ(c->InitCamera(), static_cast<HRESULT>(0x80070005u));  // refused, graph kept
    EXPECT_NE(c->GetGraph(), nullptr);

    ASSERT_EQ(c->RunGraph(0), S_OK);
    ASSERT_TRUE(WaitFor(g_previews, 1));
    EXPECT_EQ(g_previews[0].width, 320);
    EXPECT_EQ(g_previews[0].height, 240);
    EXPECT_EQ(c->HandleGraphEvent(), S_OK);
    // RunGraph's own post, then the start cookie's sum of 1.
    EXPECT_EQ(Commands(), (std::vector<DWORD>{CMD_PREVIEW_STARTED, CMD_PREVIEW_STARTED}));

    ASSERT_EQ(c->CameraCapture(), S_OK);
    ASSERT_TRUE(WaitFor(g_stills, 1));
    EXPECT_EQ(g_stills[0].width, 1280);
    EXPECT_EQ(g_stills[0].height, -960);
    EXPECT_GT(g_stills[0].length, 153600u);

    EXPECT_EQ(c->CloseCamera(), S_OK);
    EXPECT_EQ(c->GetMode(), CAPTURE_MODE_NONE);
    EXPECT_EQ(c->GetGraph(), nullptr);
    EXPECT_EQ(c->GetRenderer(), nullptr);
    EXPECT_EQ(c->CloseCamera(), S_OK);  // twice: only releases what is left
    // With the graph gone, camera control calls return -2.
    EXPECT_EQ(c->SetAMCameraControl(3, 704, false), -2);
}

TEST_F(DShowControl, NoCameraFailsAndReleasesAll)
{
    SetSource(L"none");
    CDShowControl* c = Control();
    ASSERT_EQ(c->InitCamera(), S_OK);
    EXPECT_EQ(c->OpenCamera(CAPTURE_MODE_CAMERA), static_cast<HRESULT>(0x80070006u));
    EXPECT_EQ(c->GetGraph(), nullptr);
    EXPECT_EQ(c->GetCameraFilter(), nullptr);
    EXPECT_EQ(c->GetStillFilter(), nullptr);
    WCHAR name[MAX_PATH + 1];
    EXPECT_EQ(c->GetCameraDevice(nullptr), E_POINTER);
    EXPECT_EQ(c->GetCameraDevice(name), static_cast<HRESULT>(0x80070006u));
}

TEST_F(DShowControl, SwitchToNoneAndBackRebuildsOnlyTheBranches)
{
    CDShowControl* c = Control();
    ASSERT_EQ(c->InitCamera(), S_OK);
    ASSERT_EQ(c->OpenCamera(CAPTURE_MODE_CAMERA), S_OK);
    IBaseFilter* camera = c->GetCameraFilter();
    CVGARenderer* renderer = c->GetRenderer();
    ASSERT_EQ(c->ChangeCameraMode(CAPTURE_MODE_NONE), S_OK);
    EXPECT_EQ(Filters(), (std::vector<std::wstring>{L"Video Capture Source"}));
    ASSERT_EQ(c->ChangeCameraMode(CAPTURE_MODE_CAMERA), S_OK);
    EXPECT_EQ(Filters(), (std::vector<std::wstring>{L"Video Capture Source", L"Video Renderer", L"Still Frame"}));
    // Switching to none removes only the renderer and still branches, so the capture filter and
    // renderer objects are reused.
    EXPECT_EQ(c->GetCameraFilter(), camera);  // the driver is never opened again
    EXPECT_EQ(c->GetRenderer(), renderer);
}

TEST_F(DShowControl, SetModeInCameraModeStopsAndRerunsQuietly)
{
    CDShowControl* c = Control();
    ASSERT_EQ(c->InitCamera(), S_OK);
    ASSERT_EQ(c->OpenCamera(CAPTURE_MODE_CAMERA), S_OK);
    ASSERT_EQ(c->RunGraph(1), S_OK);
    ASSERT_TRUE(WaitFor(g_previews, 1));
    c->HandleGraphEvent();
    Commands();
    ASSERT_EQ(c->SetMode(CAPTURE_MODE_CAMERA), S_OK);
    c->HandleGraphEvent();
    // The stop is reported; the rerun is quiet but the start cookie comes again.
    EXPECT_EQ(Commands(), (std::vector<DWORD>{CMD_PREVIEW_STOPED, CMD_PREVIEW_STARTED}));
}

TEST_F(DShowControl, ResolutionsReachTheCamera)
{
    CDShowControl* c = Control();
    ASSERT_EQ(c->InitCamera(), S_OK);
    ASSERT_EQ(c->OpenCamera(CAPTURE_MODE_CAMERA), S_OK);
    EXPECT_EQ(PreviewWidth(), 320);
    // 8 is outside the size table, so the preview is 2560 wide, as the index table test shows.
    EXPECT_EQ(c->SetResolution(8, 8), S_OK);
    EXPECT_EQ(PreviewWidth(), 2560);
    EXPECT_EQ(c->SetResolutionPreviewPin(RESOLUTION_640_480), S_OK);
    EXPECT_EQ(PreviewWidth(), 640);
    {
        // The rebuilt graph runs again: its first frame comes at once, at the new size.
        std::unique_lock lock(g_lock);
        EXPECT_TRUE(g_cv.wait_for(lock, std::chrono::seconds(20), [] {
            return !g_previews.empty() && g_previews.back().width == 640 && g_previews.back().height == 480;
        }));
    }
    // An out-of-table still index is stored as given, not clamped.
    EXPECT_EQ(c->SetResolutionStllPin(static_cast<DWORD>(-1)), S_OK);
    EXPECT_EQ(c->GetStreamConfig(0).stillResolution, 0xFFFFFFFFu);
}

TEST_F(DShowControl, StreamControlStatesOutsideTheTableChangeNothing)
{
    CDShowControl* c = Control();
    ASSERT_EQ(c->InitCamera(), S_OK);
    ASSERT_EQ(c->OpenCamera(CAPTURE_MODE_CAMERA), S_OK);
    // States 4, 9 and 100 are accepted with S_OK but leave the state at 1.
    for (DWORD state : {4u, 9u, 100u}) {
        EXPECT_EQ(c->CaptureStreamControl(state), S_OK) << state;
        EXPECT_EQ(c->GetStreamControlState(), 1u) << state;
    }
    // The preview stop: one STOPPED with cookie 2, no STARTED, nothing posted in camera mode.
    EXPECT_EQ(c->CaptureStreamControl(2), S_OK);
    EXPECT_EQ(c->GetStreamControlState(), 2u);
    c->HandleGraphEvent();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DShowControl, GraphEventsBecomeCommands)
{
    CDShowControl* c = Control();
    ASSERT_EQ(c->InitCamera(), S_OK);
    ASSERT_EQ(c->OpenCamera(CAPTURE_MODE_CAMERA), S_OK);
    Commands();
    // Cookies are summed per event kind, and a start posts only when the sum equals exactly 1. For
    // example, cookie 2 then cookie 1 sums to 2 and then 3, passing over 1, so nothing is posted.
    struct Case {
        const char* what;
        std::vector<std::pair<long, LONG_PTR>> events;
        std::vector<DWORD> posted;
    } cases[] = {
        {"started cookie sum 1", {{EC_STREAM_CONTROL_STARTED, 1}}, {CMD_PREVIEW_STARTED}},
        {"sum steps over 1", {{EC_STREAM_CONTROL_STARTED, 2}, {EC_STREAM_CONTROL_STARTED, 1}}, {}},
        {"second report adds up to 2", {{EC_STREAM_CONTROL_STARTED, 1}, {EC_STREAM_CONTROL_STARTED, 1}}, {CMD_PREVIEW_STARTED}},
        {"size changed", {{EC_VIDEO_SIZE_CHANGED, 0}, {0x49, 0}}, {CMD_PREVIEW_STARTED, CMD_PREVIEW_STARTED}},
        {"recording complete", {{EC_COMPLETE, 2}}, {CMD_RECORDING_STOPED}},
        {"write error", {{0x104, 0}}, {CMD_RECORDING_ERROR_WRITE}},
        {"stopped, quiet and unknown", {{EC_STREAM_CONTROL_STOPPED, 6}, {0x102, 0}, {0x103, 0}, {0x77, 0}}, {}},
    };
    for (const auto& k : cases) {
        // State 4 is only used here to zero the sums between cases, since it changes no state.
        c->CaptureStreamControl(4);  // resets the sums, changes nothing else
        for (auto [code, p2] : k.events) Inject(code, p2);
        EXPECT_EQ(c->HandleGraphEvent(), S_OK) << k.what;
        EXPECT_EQ(Commands(), k.posted) << k.what;
    }
}

TEST_F(DShowControl, DebugListsNameThePinsAndOnlyTheUnreadableFilters)
{
    CDShowControl* c = Control();
    ASSERT_EQ(c->InitCamera(), S_OK);
    ASSERT_EQ(c->OpenCamera(CAPTURE_MODE_CAMERA), S_OK);
    EXPECT_EQ(c->ListFilters(nullptr), E_POINTER);
    EXPECT_EQ(c->EnumPins(nullptr), E_POINTER);
    {
        plat::DebugCapture log;
        EXPECT_EQ(c->ListFilters(c->GetGraph()), S_OK);
        // Before the foreign filter is added, every filter of the graph answers its information
        // query.
        EXPECT_EQ(CountOf(log.Text(), L"Could not get the filter info"), 0u) << "every filter of the graph reads";
        EXPECT_EQ(c->EnumPins(c->GetStillFilter()), S_OK);
        EXPECT_TRUE(log.Contains(L"Pin Info : Name = 'Still Input Pin', DIR = 'INPUT'")) << plat::ToUtf8(log.Text());
    }
    auto* unreadable = new UnreadableFilter;
    // The graph now holds the failing filter next to the camera's own filters.
    ASSERT_EQ(c->GetGraph()->AddFilter(unreadable, L"Unreadable"), S_OK);
    plat::DebugCapture log;
    EXPECT_EQ(c->ListFilters(c->GetGraph()), S_OK);
    // Exactly one error, for the single filter whose information cannot be read.
    EXPECT_EQ(CountOf(log.Text(), L"MessageBox [Error] Could not get the filter info"), 1u) << plat::ToUtf8(log.Text());
    // The filter is removed before the test's own reference is released, so the graph does not
    // keep a released object.
    c->GetGraph()->RemoveFilter(unreadable);
    unreadable->Release();
}

TEST_F(DShowControl, TheRecordingClockCountsWholeSecondsFromItsStart)
{
    CDShowControl* c = Control();
    // Nothing stores a start tick: the clock counts from tick 0 (the
    // virtual clock starts at 1000 ms).
    EXPECT_EQ(c->RecordingClock(), 1u);
    // The clock goes from 1000 ms to 3999 ms. Whole seconds are truncated, so 3999 gives 3 and the
    // start gives 1.
    plat::AdvanceClock(2999);
    EXPECT_EQ(c->RecordingClock(), 3u);
}
