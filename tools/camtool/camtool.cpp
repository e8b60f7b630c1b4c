// camtool: drives the capture graph control on a device root.
//   camtool [--root DIR] info
//   camtool [--root DIR] preview COUNT OUT.y4m [--size INDEX]
//   camtool [--root DIR] still OUT [--size INDEX]
//   camtool [--root DIR] record SECONDS [--pause A:B] [--mms]
//   camtool [--root DIR] play FILE
//   camtool [--root DIR] shoot [--auto] [--gps]
//   --messages (after --root): print every message the control sends
// A window of its own owns the stream slots and hands WM_GRAPH_NOTIFY to the
// control.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app_messages.h"
#include "camtool_movie.h"
#include "dshow_control.h"
#include "plat/dshow_base.h"
#include "plat/startup.h"
#include "plat/windows.h"
#include "shoot.h"

namespace {

// g_lock guards the frame list, the size and the still bytes, which the control's callbacks write
// while main's pump predicates and output code read them. The counters and flags beside it are
// atomics, so a predicate can poll them without taking the lock.
std::mutex g_lock;
std::vector<std::vector<BYTE>> g_frames;  // preview frames kept by `preview`
// This is how many preview frames OnPreview keeps. It stays 0 for `still` and `info`, so those
// commands only count frames and never copy them.
std::size_t g_wanted = 0;
std::atomic<int> g_frameCount{0};
LONG g_width = 0, g_height = 0;
std::vector<BYTE> g_still;
std::atomic<bool> g_stillDone{false};
// The tick of the first still's arrival. The still branch subtracts its capture trigger tick from
// it to report the latency in ms.
std::atomic<DWORD> g_stillTick{0};

// The preview callback copies a frame only while fewer than g_wanted are kept. It still updates
// the size and the count for every frame, because the `still` command waits on g_frameCount before
// it triggers a capture.
DWORD OnPreview(BYTE* frame, DWORD length, LONG width, LONG height)
{
    std::lock_guard lock(g_lock);
    if (g_frames.size() < g_wanted) g_frames.emplace_back(frame, frame + length);
    g_width = width;
    g_height = height;
    ++g_frameCount;
    return 0;
}

// Only the first still is kept; later stills are ignored. g_stillDone is set after the bytes and
// tick are stored, so a pump that sees it true can read both.
DWORD OnStill(BYTE* frame, DWORD length, LONG, LONG)
{
    std::lock_guard lock(g_lock);
    if (!g_stillDone) {
        g_still.assign(frame, frame + length);
        g_stillTick = GetTickCount();
        g_stillDone = true;
    }
    return 0;
}

// Returns nullptr for every message the tool does not follow, which sends OwnerProc to the default
// window procedure.
const char* MessageName(UINT message)
{
    switch (message) {
    case WM_MAIN_COMMAND: return "WM_MAIN_COMMAND";
    case WM_GRAPH_NOTIFY: return "WM_GRAPH_NOTIFY";
    default: return nullptr;
    }
}

// Both known messages are printed (only under --messages) and swallowed. Only WM_GRAPH_NOTIFY goes
// on to the control's graph-event handler; WM_MAIN_COMMAND is just printed here.
LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const char* name = MessageName(message)) {
        PrintMessage(name, wParam, lParam);
        if (message == WM_GRAPH_NOTIFY) CDShowControl::GetInstance()->HandleGraphEvent();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Pumps the window's messages until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    // Elapsed time is an unsigned tick difference, so it stays correct across a tick-count
    // wraparound.
    const DWORD start = GetTickCount();
    MSG msg;
    // done() is tested before each drain. Once it holds, the line after the loop drains the queue
    // once more, so notifications posted meanwhile are dispatched before the caller stops the
    // graph.
    while (!done()) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The timeout is checked only after a full drain and returns false. The caller decides
        // whether a timeout matters.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(5);
    }
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return true;
}

int Usage(FILE* out = stderr)
{
    std::fprintf(out,
                 "usage: camtool [--root DIR] [--messages] info\n"
                 "       camtool [--root DIR] preview COUNT OUT.y4m [--size INDEX]\n"
                 "       camtool [--root DIR] still OUT [--size INDEX]\n"
                 "       camtool [--root DIR] record SECONDS [--pause A:B] [--mms]\n"
                 "       camtool [--root DIR] play FILE\n"
                 "       camtool [--root DIR] shoot [--auto] [--gps]\n"
                 "  --messages: print each message the camera control sends the tool's window\n");
    // Help on stdout exits 0 and misuse exits 2. main also maps a 2 from RunMovieCommand to this
    // usage text.
    return out == stdout ? 0 : 2;
}

// A null category comes from a pin that is not a CBasePin and prints "none". The GUIDs are
// compared by value.
const char* CategoryName(const GUID* category)
{
    if (!category) return "none";
    if (*category == PIN_CATEGORY_PREVIEW) return "preview";
    if (*category == PIN_CATEGORY_CAPTURE) return "capture";
    if (*category == PIN_CATEGORY_STILL) return "still";
    return "other";
}

const char* SubtypeName(const GUID& subtype)
{
    if (subtype == MEDIASUBTYPE_YV12) return "YV12";
    if (subtype == MEDIASUBTYPE_CLJR) return "CLJR";
    if (subtype == MEDIASUBTYPE_IJPG) return "IJPG";
    return "other";
}

// Prints one line per pin of the camera filter: its name, direction, category and first media
// type. Each pin from Next and the filter reference QueryPinInfo adds are released in turn, as
// DirectShow requires.
void PrintInfo(CDShowControl* control)
{
    IBaseFilter* camera = control->GetCameraFilter();
    std::printf("camera CAM1:\n");
    IEnumPins* pins = nullptr;
    camera->EnumPins(&pins);
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_INFO info{};
        pin->QueryPinInfo(&info);
        if (info.pFilter) info.pFilter->Release();
        // Only pins built on CBasePin give a category and format; any other pin prints "none" and
        // "-".
        const auto* base = dynamic_cast<CBasePin*>(pin);
        CMediaType type;
        std::string format = "-";
        // GetMediaType is not const, hence the cast; position 0 is the pin's first format. A
        // 320x240 YV12 type with sample size 115200 prints "YV12 320x240 115200".
        if (base && const_cast<CBasePin*>(base)->GetMediaType(0, &type) == S_OK) {
            if (const VIDEOINFOHEADER* vih = VideoInfoOf(type))
                // A negative height only says the rows run top down.
                format = std::string(SubtypeName(type.subtype)) + " " + std::to_string(vih->bmiHeader.biWidth) + "x" +
                         std::to_string(std::abs(vih->bmiHeader.biHeight)) + " " + std::to_string(type.lSampleSize);
        }
        std::printf("pin %ls %s %s %s\n", info.achName, info.dir == PINDIR_OUTPUT ? "output" : "input",
                    CategoryName(base ? base->Category() : nullptr), format.c_str());
        pin->Release();
    }
    pins->Release();
}

}  // namespace

int main(int argc, char** argv)
{
    // args excludes the program name. --root is recognised only first and --messages only right
    // after it.
    std::vector<std::string> args(argv + 1, argv + argc);
    plat::StartupOptions options;
    if (args.size() >= 2 && args[0] == "--root") {
        options.root = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (!args.empty() && args[0] == "--messages") {
        PrintMessages(true);
        args.erase(args.begin());
    }
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) return Usage(stdout);
    if (args.empty()) return Usage();
    // Movie commands do their own parsing and start-up. A result of 2 from them means bad
    // arguments.
    if (IsMovieCommand(args)) {
        const int code = RunMovieCommand(args, options);
        return code == 2 ? Usage() : code;
    }
    // Only the first --size pair is taken, and it is erased so the argument counts checked below
    // still hold. -1 means the default size; a non-number reads as 0.
    long size = -1;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--size") {
            size = std::strtol(args[i + 1].c_str(), nullptr, 10);
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            break;
        }
    const std::string command = args[0];
    // shoot accepts only --auto and --gps. A --size given with it was already erased above and has
    // no effect.
    if (command == "shoot") {
        bool autoShot = false;
        bool gps = false;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--auto")
                autoShot = true;
            else if (args[i] == "--gps")
                gps = true;
            else
                return Usage();
        }
        if (!plat::Startup(options)) {
            std::fprintf(stderr, "camtool: the device root cannot be set up\n");
            return 1;
        }
        const int result = Shoot(autoShot, gps);
        plat::Shutdown();
        return result;
    }
    // The exact argument counts are: info takes none, preview takes COUNT and OUT, still takes
    // OUT.
    if (!(command == "info" && args.size() == 1) && !(command == "preview" && args.size() == 3) &&
        !(command == "still" && args.size() == 2))
        return Usage();
    if (!plat::Startup(options)) {
        std::fprintf(stderr, "camtool: the device root cannot be set up\n");
        return 1;
    }

    // An invisible 1x1 window on this thread. It receives the control's messages when PumpUntil
    // dispatches them.
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"CamtoolOwner";
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(0, L"CamtoolOwner", L"camtool", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);

    CDShowControl* control = CDShowControl::GetInstance();
    // --size applies only to the stream of the command given; the other keeps its default. For
    // `still x --size 3`, the still uses index 3 and the preview RESOLUTION_320_240.
    const DWORD preview = command == "preview" && size >= 0 ? static_cast<DWORD>(size) : RESOLUTION_320_240;
    const DWORD still = command == "still" && size >= 0 ? static_cast<DWORD>(size) : RESOLUTION_1280_960;
    control->SetStreamConfig(owner, 0, 0, still, preview, 0);
    // The callbacks are installed before InitCamera and RunGraph, so the first frames already
    // reach them.
    control->m_pfnPreviewCallback = OnPreview;
    control->m_pfnStillCallback = OnStill;

    int result = 0;
    HRESULT hr = control->InitCamera();
    if (SUCCEEDED(hr)) hr = control->OpenCamera(CAPTURE_MODE_CAMERA);
    if (FAILED(hr)) {
        std::printf("camera: 0x%08x\n", static_cast<unsigned>(hr));
        result = 1;
    } else if (command == "info") {
        PrintInfo(control);
    } else if (command == "preview") {
        // A count of 0 or less sets g_wanted to 0, so the pump ends at once and the file holds
        // only the header. The limit is 10 s plus 200 ms per frame; 30 frames gives 16000 ms.
        const long count = std::strtol(args[1].c_str(), nullptr, 10);
        g_wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
        control->RunGraph(0);
        const bool ok = PumpUntil(
            [] {
                std::lock_guard lock(g_lock);
                return g_frames.size() >= g_wanted;
            },
            10000 + static_cast<DWORD>(count) * 200);
        control->StopGraph(0);
        std::lock_guard lock(g_lock);
        std::ofstream out(args[2], std::ios::binary);
        // Width and height come from the last preview frame seen, and are 0 if none came. The
        // header fixes 15 fps, progressive frames, square pixels and 4:2:0 chroma.
        out << "YUV4MPEG2 W" << g_width << " H" << g_height << " F15:1 Ip A1:1 C420jpeg\n";
        // y is the luma plane's size. A 4:2:0 frame needs y*3/2 bytes, so for 320x240 y is 76800,
        // a frame needs 115200 bytes and each chroma plane holds 19200; shorter frames are
        // skipped.
        const std::size_t y = static_cast<std::size_t>(g_width) * g_height;
        for (const auto& f : g_frames) {
            if (f.size() < y * 3 / 2) continue;
            out << "FRAME\n";
            // The camera's frames hold Cr before Cb; the file wants Cb first.
            out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(y));
            out.write(reinterpret_cast<const char*>(f.data() + y + y / 4), static_cast<std::streamsize>(y / 4));
            out.write(reinterpret_cast<const char*>(f.data() + y), static_cast<std::streamsize>(y / 4));
        }
        // A timeout or a write failure gives exit 1, but the frames already gathered are still
        // written.
        if (!ok || !out) result = 1;
        std::printf("frames %zu %ldx%ld\n", g_frames.size(), static_cast<long>(g_width), static_cast<long>(g_height));
    } else {
        control->RunGraph(0);
        // Waits for the first preview frame (a timeout is ignored) so the graph is streaming
        // before the capture. The trigger tick is taken after this, so the reported ms covers only
        // the capture.
        PumpUntil([] { return g_frameCount > 0; }, 10000);
        const DWORD trigger = GetTickCount();
        hr = control->CameraCapture();
        const bool ok = SUCCEEDED(hr) && PumpUntil([] { return g_stillDone.load(); }, 10000);
        control->StopGraph(0);
        // The still buffer is split into its last 153600 bytes, saved as the thumbnail, and
        // everything before them, saved as the JPEG. A buffer of that length or less counts as no
        // still; 400000 bytes gives a 246400-byte JPEG.
        if (!ok || g_still.size() <= 153600) {
            // hr is CameraCapture's result, so a capture that succeeded but timed out prints a
            // success code.
            std::printf("still: none (0x%08x)\n", static_cast<unsigned>(hr));
            result = 1;
        } else {
            const std::size_t jpeg = g_still.size() - 153600;
            std::ofstream(args[1] + ".jpg", std::ios::binary)
                .write(reinterpret_cast<const char*>(g_still.data()), static_cast<std::streamsize>(jpeg));
            std::ofstream(args[1] + "-thumb.yuv", std::ios::binary)
                .write(reinterpret_cast<const char*>(g_still.data() + jpeg), 153600);
            std::printf("still %zu bytes, %lu ms\n", jpeg, static_cast<unsigned long>(g_stillTick - trigger));
        }
    }
    // The teardown runs in reverse of the set-up: camera closed, control singleton released,
    // window destroyed, platform shut down.
    control->CloseCamera();
    CDShowControl::ReleaseInstance();
    DestroyWindow(owner);
    plat::Shutdown();
    return result;
}
