/*
 * Runs the capture session's life cycle around one DirectShow graph. `InitCamera` creates the
 * capture builder, the graph, the camera filter, the still filter and the renderer. `OpenCamera`
 * binds the camera filter to the found device, adds it to the graph and builds the graph for the
 * requested mode. `m_dwMode` is the shared state that `SetMode`, `ChangeCameraMode`, `RunGraph`,
 * `StopGraph`, `PauseGraph` and `CloseCamera` use to pick the graph to tear down, build or drive.
 * The expected order is `InitCamera`, `OpenCamera`, then mode changes and run/stop, and
 * `CloseCamera` last.
 */
#include "dshow_control.h"

#include <new>

#include "dshow_internal.h"
#include "plat/com.h"
#include "plat/dshow_base.h"
#include "property_bag.h"
#include "still_filter.h"
#include "vga_renderer.h"

using namespace dshow;

CDShowControl::CDShowControl()
{
    // The four `m_Config` slots start with `index` equal to their slot number.
    for (DWORD i = 0; i < 4; ++i) m_Config[i].index = i;
}

CDShowControl::~CDShowControl()
{
    // A control let go without CloseCamera must not leave the graph running
    // or its own filters held.
    ReleaseAllFilters();
    // `ReleaseAllFilters` has already stopped the graph, and the release order is kept here too.
    ReleaseInterfaces();
}

void CDShowControl::ResolutionSize(DWORD index, LONG* width, LONG* height)
{
    static constexpr LONG sizes[8][2] = {{2560, 1920}, {2048, 1536}, {1600, 1200}, {1280, 960},
                                         {640, 480},   {400, 240},   {320, 240},   {176, 144}};
    // An index above 7 falls back to entry 0. For example, index 9 gives 2560×1920.
    const DWORD i = index < 8 ? index : 0;
    *width = sizes[i][0];
    *height = sizes[i][1];
}

HRESULT CDShowControl::SetStreamConfig(HWND owner, DWORD reserved, DWORD index, DWORD stillResolution,
                                       DWORD previewResolution, DWORD streamOption)
{
    // `index & 3` keeps the slot within the four entries while the stored `index` keeps the full
    // value. For example, index 5 writes slot 1 with `index` 5.
    m_Config[index & 3] = {owner, reserved, index, stillResolution, previewResolution, streamOption};
    return S_OK;
}

void CDShowControl::PostCommand(HWND owner, DWORD command)
{
    // The message is posted, not sent, so it is handled later on the owner's thread. The command
    // travels in `wParam`.
    PostMessageW(owner, WM_MAIN_COMMAND, command, 0);
}

// ---- creation -----------------------------------------------------------------

HRESULT CDShowControl::InitCamera()
{
    plat::DebugLine(L">>> %ls", L"InitCamera");
    HRESULT hr = S_OK;
    if (m_dwMode != CAPTURE_MODE_NONE) {
        // A graph is built: refused, and left as it is.
        hr = kWrongMode;
        LogFailure(__LINE__, L"CDShowControl::InitCamera", hr);
    } else {
        // On failure everything created so far is released, so a retry starts empty.
        hr = InitFilterGraph();
        if (FAILED(hr)) ReleaseAllFilters();
    }
    plat::DebugLine(L"<<< %ls", L"InitCamera");
    return Result(L"InitCamera", hr);
}

HRESULT CDShowControl::InitFilterGraph()
{
    HRESULT hr = S_OK;
    const WCHAR* fn = L"CDShowControl::InitFilterGraph";
    CHECK(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                           reinterpret_cast<void**>(&m_pCaptureBuilder)),
          fn);
    CHECK(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                           reinterpret_cast<void**>(&m_pGraph)),
          fn);
    // The capture builder is tied to this graph, so its `FindInterface` in `ChangeResolution`
    // searches this graph's filters.
    CHECK(m_pCaptureBuilder->SetFiltergraph(m_pGraph), fn);
    hr = CoCreateInstance(CLSID_VideoCapture, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(&m_pCameraFilter));
    // A failure to create the camera filter is only logged here. `hr` then goes into both
    // constructors below.
    if (FAILED(hr)) LogFailure(__LINE__, fn, hr);
    // Either constructor may report its own failure into hr.
    m_pStillFilter = CStillFilter::CreateInstance(nullptr, &hr);
    m_pRenderer = new (std::nothrow) CVGARenderer(nullptr, &hr);
    // The `nothrow` form returns null on allocation failure instead of throwing.
    if (!m_pRenderer) hr = E_OUTOFMEMORY;
    return Result(L"InitFilterGraph", hr);
}

HRESULT CDShowControl::GetCameraDevice(WCHAR* name)
{
    if (!name) return Result(L"GetCameraDevice", E_POINTER);
    DEVMGR_DEVICE_INFORMATION info{};
    info.dwSize = sizeof(info);
    // The search is first by the camera device class GUID, and falls back to legacy names matching
    // `CAM*`.
    HANDLE search = FindFirstDevice(DeviceSearchByGuid, &GUID_CameraDeviceClass, &info);
    if (search == INVALID_HANDLE_VALUE) search = FindFirstDevice(DeviceSearchByLegacyName, L"CAM*", &info);
    if (search == INVALID_HANDLE_VALUE) {
        LogFailure(__LINE__, L"CDShowControl::GetCameraDevice", kNoCamera);
        return Result(L"GetCameraDevice", kNoCamera);
    }
    // `name` must hold `MAX_PATH` + 1 characters. `wcsncpy` leaves no terminator when the source
    // fills `MAX_PATH`, hence the explicit one.
    std::wcsncpy(name, info.szLegacyName, MAX_PATH);
    name[MAX_PATH] = 0;
    FindClose(search);
    return Result(L"GetCameraDevice", S_OK);
}

HRESULT CDShowControl::OpenCamera(DWORD mode)
{
    plat::DebugLine(L">>> %ls", L"OpenCamera");
    // Cleared so that the next `CloseCamera` does a full teardown instead of the short path.
    m_bClosing = FALSE;
    const WCHAR* fn = L"CDShowControl::OpenCamera";
    // Every failure path releases all filters, so after a failed open `InitCamera` must run again.
    auto fail = [&](int line, HRESULT failure) {
        LogFailure(line, fn, failure);
        ReleaseAllFilters();
        plat::DebugLine(L"<<< %ls", L"OpenCamera");
        return Result(L"OpenCamera", failure);
    };
    if (!m_pCameraFilter || !m_pGraph) return fail(__LINE__, E_POINTER);
    IPersistPropertyBag* persist = nullptr;
    HRESULT hr = m_pCameraFilter->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist));
    if (FAILED(hr)) return fail(__LINE__, hr);
    WCHAR device[MAX_PATH + 1] = {};
    hr = GetCameraDevice(device);
    if (FAILED(hr)) {
        persist->Release();
        return fail(__LINE__, hr);
    }
    auto* bag = new (std::nothrow) CPropertyBag;
    if (!bag) {
        persist->Release();
        return fail(__LINE__, E_OUTOFMEMORY);
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(device);
    // The bag carries `VCapName` set to the device's legacy name, and `persist->Load` hands it to
    // the camera filter. `VariantClear` frees the local `BSTR` after the write.
    hr = value.bstrVal ? bag->Write(L"VCapName", &value) : E_OUTOFMEMORY;
    VariantClear(&value);
    if (SUCCEEDED(hr)) hr = persist->Load(bag, nullptr);
    bag->Release();
    persist->Release();
    if (FAILED(hr)) return fail(__LINE__, hr);
    hr = m_pGraph->AddFilter(m_pCameraFilter, kCameraName);
    if (FAILED(hr)) return fail(__LINE__, hr);
    // Forced to none so that `ChangeCameraMode` builds the new graph without trying to tear down
    // an old one.
    m_dwMode = CAPTURE_MODE_NONE;
    hr = ChangeCameraMode(mode);
    if (FAILED(hr)) return fail(__LINE__, hr);
    plat::DebugLine(L"<<< %ls", L"OpenCamera");
    return Result(L"OpenCamera", hr);
}

// ---- modes ----------------------------------------------------------------------

HRESULT CDShowControl::SetMode(DWORD mode)
{
    // The stop posts `CMD_PREVIEW_STOPED`, and the later run is quiet. If the mode change fails,
    // the graph stays stopped.
    if (m_dwMode != CAPTURE_MODE_NONE) StopGraph(0);
    HRESULT hr = ChangeCameraMode(mode);
    if (FAILED(hr)) return Result(L"SetMode", hr);
    if (m_dwMode != CAPTURE_MODE_NONE) RunGraph(1);
    return Result(L"SetMode", hr);
}

HRESULT CDShowControl::ChangeCameraMode(DWORD mode)
{
    const WCHAR* fn = L"CDShowControl::ChangeCameraMode";
    HRESULT hr = S_OK;
    if (m_dwMode != CAPTURE_MODE_NONE) {
        // The camcorder graph is always rebuilt: a fresh encoder and file.
        if (mode == m_dwMode && mode != CAPTURE_MODE_CAMCORDER) return Result(L"ChangeCameraMode", S_OK);
        // If teardown fails, `m_dwMode` keeps the old mode and nothing new is built.
        if (m_dwMode == CAPTURE_MODE_PLAYER) {
            hr = DisconnectPlayer();
            if (SUCCEEDED(hr)) hr = RemoveFilterPlayer();
        } else if (m_dwMode == CAPTURE_MODE_CAMCORDER) {
            hr = ReleaseCamcorderGraph();
        } else if (m_dwMode == CAPTURE_MODE_CAMERA) {
            hr = ReleaseCameraGraph();
        }
        if (FAILED(hr)) {
            LogFailure(__LINE__, fn, hr);
            return Result(L"ChangeCameraMode", hr);
        }
    }
    // Set before building, because `AddFilterPreview` and `ConnectPreview` read it to decide
    // whether to use the tee. It keeps the new value even if the build fails.
    m_dwMode = mode;
    if (mode == CAPTURE_MODE_CAMCORDER) {
        hr = ConstructCamcorderGraph();
    } else if (mode == CAPTURE_MODE_PLAYER) {
        AddFilterPlayer();
        ConnectPlayer();
        hr = S_OK;
    } else if (mode == CAPTURE_MODE_CAMERA) {
        hr = ConstructCameraGraph();
    }
    if (FAILED(hr)) LogFailure(__LINE__, fn, hr);
    return Result(L"ChangeCameraMode", hr);
}

// ---- running ------------------------------------------------------------------------

HRESULT CDShowControl::RunGraph(int quiet)
{
    m_dwStartedCookies = 0;
    m_dwStoppedCookies = 0;
    if (m_dwMode == CAPTURE_MODE_NONE) return Result(L"RunGraph", S_OK);
    // Player mode drives its own player graph; every other mode drives the capture graph. A
    // missing graph is not an error here.
    IGraphBuilder* graph = m_dwMode == CAPTURE_MODE_PLAYER ? m_pPlayerGraph : m_pGraph;
    if (!graph) return Result(L"RunGraph", S_OK);
    const WCHAR* fn = L"CDShowControl::RunGraph";
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    HRESULT hr = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (SUCCEEDED(hr)) hr = graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
    if (FAILED(hr)) {
        LogFailure(__LINE__, fn, hr);
        if (control) control->Release();
        return Result(L"RunGraph", hr);
    }
    const HWND owner = Owner();
    // The graph's lines go to the debug log.
    const bool camera = m_dwMode != CAPTURE_MODE_PLAYER;
    // The interface addresses go to the debug log only in the camera and camcorder modes.
    if (camera)
        for (void* part : {static_cast<void*>(graph), static_cast<void*>(control), static_cast<void*>(events)}) {
            char line[48];
            std::snprintf(line, sizeof line, "[CAMERA] QUERY : %p\n", part);
            OutputDebugStringA(line);
        }
    // Graph events are posted to the owner window as `WM_GRAPH_NOTIFY`. Releasing the events
    // interface afterwards does not undo this registration, which is made on the graph.
    events->SetNotifyWindow(reinterpret_cast<OAHWND>(owner), static_cast<long>(WM_GRAPH_NOTIFY), 0);
    if (camera) OutputDebugStringA("[CAMERA] NOTIFY\n");
    events->Release();
    if (camera) OutputDebugStringA("[CAMERA] RELEASE\n");
    hr = control->Run();
    control->Release();
    // A nonzero `quiet` suppresses the `CMD_PREVIEW_STARTED` post.
    if (FAILED(hr))
        LogFailure(__LINE__, fn, hr);
    else if (!quiet)
        PostCommand(owner, CMD_PREVIEW_STARTED);
    return Result(L"RunGraph", hr);
}

HRESULT CDShowControl::StopGraph(int quiet)
{
    if (m_dwMode == CAPTURE_MODE_NONE) return Result(L"StopGraph", S_OK);
    const WCHAR* fn = L"CDShowControl::StopGraph";
    IGraphBuilder* graph = m_dwMode == CAPTURE_MODE_PLAYER ? m_pPlayerGraph : m_pGraph;
    if (!graph) {
        LogFailure(__LINE__, fn, E_FAIL);
        return Result(L"StopGraph", E_FAIL);
    }
    // Player mode is rewound to position 0 before stopping, so the next run plays from the start.
    if (m_dwMode == CAPTURE_MODE_PLAYER) {
        IMediaSeeking* seeking = nullptr;
        if (SUCCEEDED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
            LONGLONG zero = 0;
            seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
            seeking->Release();
        }
    }
    IMediaControl* control = nullptr;
    HRESULT hr = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (FAILED(hr)) {
        LogFailure(__LINE__, fn, hr);
        return Result(L"StopGraph", hr);
    }
    hr = control->Stop();
    control->Release();
    // `Sleep(0)` gives up the rest of the time slice after the stop.
    Sleep(0);
    if (FAILED(hr))
        LogFailure(__LINE__, fn, hr);
    else if (!quiet)
        PostCommand(Owner(), CMD_PREVIEW_STOPED);
    return Result(L"StopGraph", hr);
}

HRESULT CDShowControl::PauseGraph()
{
    if (m_dwMode == CAPTURE_MODE_NONE) return Result(L"PauseGraph", S_OK);
    IGraphBuilder* graph = m_dwMode == CAPTURE_MODE_PLAYER ? m_pPlayerGraph : m_pGraph;
    if (!graph) return Result(L"PauseGraph", E_FAIL);
    IMediaControl* control = nullptr;
    HRESULT hr = graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (SUCCEEDED(hr)) {
        hr = control->Pause();
        control->Release();
        if (SUCCEEDED(hr)) Sleep(1);
    }
    if (FAILED(hr)) LogFailure(__LINE__, L"CDShowControl::PauseGraph", hr);
    return Result(L"PauseGraph", hr);
}

// ---- closing ----------------------------------------------------------------------------

HRESULT CDShowControl::CloseCamera()
{
    plat::DebugLine(L">>> %ls", L"CloseCamera");
    // A second close, or a close with no mode, only releases the filters and skips the
    // mode-specific teardown.
    if (m_bClosing || m_dwMode == CAPTURE_MODE_NONE) {
        ReleaseAllFilters();
        m_bClosing = TRUE;
        plat::DebugLine(L"<<< %ls", L"CloseCamera");
        return Result(L"CloseCamera", S_OK);
    }
    m_bClosing = TRUE;
    const WCHAR* fn = L"CDShowControl::CloseCamera";
    // Every step is tried, so that nothing stays held; the first failure is reported.
    HRESULT first = S_OK;
    auto step = [&](int line, HRESULT hr) {
        if (FAILED(hr)) {
            LogFailure(line, fn, hr);
            if (SUCCEEDED(first)) first = hr;
        }
    };
    if (m_pGraph) {
        IMediaControl* control = nullptr;
        HRESULT hr = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        step(__LINE__, hr);
        if (control) {
            // `GetState` waits up to 1000 ms for a pending state change. The graph is stopped,
            // with a stopped notice posted, only if it is not already stopped.
            OAFilterState state = State_Stopped;
            hr = control->GetState(1000, &state);
            step(__LINE__, hr);
            if (state != State_Stopped) step(__LINE__, StopGraph(0));
            control->Release();
        }
    }
    // In player mode only the links are broken here; `ReleaseAllFilters` then lets go of the
    // player graph and its filters.
    if (m_dwMode == CAPTURE_MODE_PLAYER)
        step(__LINE__, DisconnectPlayer());
    else if (m_dwMode == CAPTURE_MODE_CAMCORDER)
        step(__LINE__, ReleaseCamcorderGraph());
    else if (m_dwMode == CAPTURE_MODE_CAMERA)
        step(__LINE__, ReleaseCameraGraph());
    step(__LINE__, ReleaseAllFilters());
    // The mode returns to none even when steps failed, so a later `InitCamera` is accepted.
    m_dwMode = CAPTURE_MODE_NONE;
    plat::DebugLine(L"<<< %ls", L"CloseCamera");
    return Result(L"CloseCamera", first);
}

HRESULT CDShowControl::ReleaseAllFilters()
{
    if (m_pGraph) {
        // Streaming ends before the filters are let go.
        IMediaControl* control = nullptr;
        if (SUCCEEDED(m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
            control->Stop();
            control->Release();
        }
    }
    // Filters are released before the graphs and the builder that held them. The renderer and
    // still filter, kept alive across graph rebuilds, are released only here.
    ReleaseAndClear(m_pCameraFilter);
    ReleaseAndClear(m_pSmartTee);
    ReleaseAndClear(m_pVideoEncoder);
    ReleaseAndClear(m_pMux);
    ReleaseAndClear(m_pAudioCapture);
    ReleaseAndClear(m_pAudioEncoder);
    ReleaseAndClear(m_pGraph);
    ReleaseAndClear(m_pCaptureBuilder);
    ReleaseAndClear(m_pPlayerSource);
    ReleaseAndClear(m_pAudioRenderer);
    ReleaseAndClear(m_pPlayerGraph);
    ReleaseAndClear(m_pStillFilter);
    ReleaseAndClear(m_pRenderer);
    return Result(L"ReleaseAllFilters", S_OK);
}

HRESULT CDShowControl::ReleaseInterfaces()
{
    // Normally all empty by now: CloseCamera released them.
    ReleaseAndClear(m_pAudioRenderer);
    ReleaseAndClear(m_pPlayerSource);
    ReleaseAndClear(m_pPlayerGraph);
    ReleaseAndClear(m_pMux);
    ReleaseAndClear(m_pAudioEncoder);
    ReleaseAndClear(m_pVideoEncoder);
    ReleaseAndClear(m_pSmartTee);
    ReleaseAndClear(m_pAudioCapture);
    ReleaseAndClear(m_pCameraFilter);
    ReleaseAndClear(m_pCaptureBuilder);
    ReleaseAndClear(m_pGraph);
    return S_OK;
}
