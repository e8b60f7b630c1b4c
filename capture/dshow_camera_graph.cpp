/*
 * Builds and takes down the camera-mode graph: the camera's preview pin feeds the renderer and its
 * still pin feeds the still filter, each pin getting the format of the configured resolution. The
 * preview and pin helpers also serve the camcorder graph, where a smart tee sits between the
 * camera and the renderer. Resolution changes stop the graph, rebuild the affected branch or the
 * whole graph, and run it again quietly. `CameraCapture` triggers a still through
 * `IAMVideoControl`, and the two `SetAM` calls pass settings straight to the camera filter.
 */
#include "dshow_control.h"

#include "capture_host.h"
#include "dshow_internal.h"
#include "plat/dshow_base.h"
#include "plat/dshow_camcorder.h"
#include "still_filter.h"
#include "vga_renderer.h"

using namespace dshow;

// ---- the camera graph -------------------------------------------------------------

HRESULT CDShowControl::ConstructCameraGraph()
{
    const WCHAR* fn = L"CDShowControl::ConstructCameraGraph";
    HRESULT hr = S_OK;
    // Here the pins are connected first and the formats set afterwards. The still format is also
    // handed to the still filter inside `ChangeResolution`.
    CHECK(AddFilterPreview(), fn);
    CHECK(ConnectPreview(), fn);
    CHECK(AddFilterStill(), fn);
    CHECK(ConnectStill(), fn);
    hr = ChangeResolution(PIN_CATEGORY_CAPTURE, m_Config[CAPTURE_MODE_CAMERA].previewResolution);
    if (FAILED(hr)) {
        plat::DebugLine(L"Failed to ChangeResolution(hr=0x%08x)\r\n", static_cast<unsigned>(hr));
        LogFailure(__LINE__, fn, hr);
        return Result(L"ConstructCameraGraph", hr);
    }
    CHECK(ChangeResolution(PIN_CATEGORY_STILL, m_Config[CAPTURE_MODE_CAMERA].stillResolution), fn);
    CHECK(CaptureStreamControl(CS_PREVIEW_CAMERA_START), fn);
    return Result(L"ConstructCameraGraph", hr);
}

HRESULT CDShowControl::ReleaseCameraGraph()
{
    const WCHAR* fn = L"CDShowControl::ReleaseCameraGraph";
    HRESULT hr = S_OK;
    // The teardown order is: preview link, then preview filters (tee and renderer), then still
    // link, then still filter.
    CHECK(DisconnectPreview(), fn);
    CHECK(RemoveFilterPreview(), fn);
    CHECK(DisconnectStill(), fn);
    CHECK(RemoveFilterStill(), fn);
    return Result(L"ReleaseCameraGraph", S_OK);
}

HRESULT CDShowControl::AddFilterPreview()
{
    // The tee is made only in camcorder mode, and only when none is held. The renderer accepts
    // only YV12, and its callback is reinstalled on every build. It is added again each time
    // because `RemoveFilterPreview` removes it without releasing it.
    if (!m_pGraph || !m_pRenderer) return E_POINTER;
    if (m_dwMode == CAPTURE_MODE_CAMCORDER && !m_pSmartTee) {
        HRESULT hr = CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                      reinterpret_cast<void**>(&m_pSmartTee));
        if (SUCCEEDED(hr)) hr = m_pGraph->AddFilter(m_pSmartTee, kSmartTeeName);
        if (FAILED(hr)) return hr;
    }
    m_pRenderer->m_AcceptedSubtype = MEDIASUBTYPE_YV12;
    m_pRenderer->SetCallback(m_pfnPreviewCallback);
    return m_pGraph->AddFilter(m_pRenderer, kRendererName);
}

HRESULT CDShowControl::ConnectPreview()
{
    // In camcorder mode the renderer hangs off the tee's preview pin; in other modes it connects
    // to the camera's preview pin directly.
    if (m_dwMode == CAPTURE_MODE_CAMCORDER)
        return ConnectFilters(m_pSmartTee, kTeePreviewPin, -1, m_pRenderer, nullptr, 0);
    return ConnectFilters(m_pCameraFilter, kPreviewPin, -1, m_pRenderer, nullptr, 0);
}

HRESULT CDShowControl::AddFilterStill()
{
    if (!m_pGraph || !m_pStillFilter) return E_POINTER;
    // The still callback is reinstalled each time the filter is added back.
    m_pStillFilter->SetCallback(m_pfnStillCallback);
    return m_pGraph->AddFilter(m_pStillFilter, kStillName);
}

HRESULT CDShowControl::ConnectStill()
{
    return ConnectFilters(m_pCameraFilter, kStillPin, -1, m_pStillFilter, nullptr, 0);
}

HRESULT CDShowControl::DisconnectPins(IBaseFilter* source, LPCWSTR sourcePin, IBaseFilter* target,
                                      LPCWSTR targetPin)
{
    // A named pin is looked up by name; an unnamed one is passed 0 as the last argument. Both pins
    // are disconnected because `IGraphBuilder::Disconnect` breaks only the side it is given. If
    // either lookup fails, nothing is disconnected.
    if (!m_pGraph) return E_POINTER;
    IPin* out = nullptr;
    IPin* in = nullptr;
    HRESULT hr = GetPin(source, &out, PINDIR_OUTPUT, sourcePin, sourcePin ? -1 : 0);
    if (SUCCEEDED(hr)) hr = GetPin(target, &in, PINDIR_INPUT, targetPin, targetPin ? -1 : 0);
    if (SUCCEEDED(hr)) hr = m_pGraph->Disconnect(out);
    if (SUCCEEDED(hr)) hr = m_pGraph->Disconnect(in);
    if (out) out->Release();
    if (in) in->Release();
    return hr;
}

HRESULT CDShowControl::DisconnectPreview()
{
    // The branch is chosen by whether a tee is held, not by the mode.
    if (m_pSmartTee) return DisconnectPins(m_pSmartTee, kTeePreviewPin, m_pRenderer, nullptr);
    return DisconnectPins(m_pCameraFilter, kPreviewPin, m_pRenderer, nullptr);
}

HRESULT CDShowControl::RemoveFilterPreview()
{
    if (!m_pGraph) return E_POINTER;
    if (m_pSmartTee) {
        // The tee's removal result is not checked; only the renderer's removal result is returned.
        m_pGraph->RemoveFilter(m_pSmartTee);
        ReleaseAndClear(m_pSmartTee);
    }
    // The renderer stays alive for the next graph.
    return m_pGraph->RemoveFilter(m_pRenderer);
}

HRESULT CDShowControl::DisconnectStill()
{
    return DisconnectPins(m_pCameraFilter, kStillPin, m_pStillFilter, nullptr);
}

HRESULT CDShowControl::RemoveFilterStill()
{
    if (!m_pGraph) return E_POINTER;
    return m_pGraph->RemoveFilter(m_pStillFilter);
}

HRESULT CDShowControl::ChangeResolution(const GUID& category, DWORD index)
{
    const WCHAR* fn = L"CDShowControl::ChangeResolution";
    LONG width = 0, height = 0;
    // The index becomes a pixel size through `ResolutionSize`. Only capability 0 of the camera pin
    // in the given category is used. Its format is rewritten only for `VideoInfo` types with the
    // IJPG or CLJR subtype; any other type is set back unchanged.
    ResolutionSize(index, &width, &height);
    plat::DebugLine(L"%ls", ResolutionText(index));
    if (category == PIN_CATEGORY_CAPTURE)
        plat::DebugLine(L"[SET FORMAT] PIN_CATEGORY_CAPTURE!!!!!!!!!!!! '%d'\r\n", static_cast<int>(index));
    else if (category == PIN_CATEGORY_STILL)
        plat::DebugLine(L"[SET FORMAT] PIN_CATEGORY_STILL!!!!!!!!!!!!  '%d'\r\n", static_cast<int>(index));
    if (!m_pCaptureBuilder) return E_POINTER;
    IAMStreamConfig* config = nullptr;
    HRESULT hr = m_pCaptureBuilder->FindInterface(&category, nullptr, m_pCameraFilter, IID_IAMStreamConfig,
                                                  reinterpret_cast<void**>(&config));
    if (FAILED(hr)) {
        LogFailure(__LINE__, fn, hr);
        return hr;
    }
    AM_MEDIA_TYPE* type = nullptr;
    hr = config->GetStreamCaps(0, &type, nullptr);
    if (FAILED(hr) || !type) {
        hr = FAILED(hr) ? hr : E_FAIL;
        LogFailure(__LINE__, fn, hr);
        config->Release();
        return hr;
    }
    if (type->formattype == FORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
        if (type->subtype == MEDIASUBTYPE_IJPG) {
            vih->bmiHeader.biWidth = width;
            vih->bmiHeader.biHeight = -height;  // top-down
            // Two bytes per pixel. For example, 640×480 gives 614,400 bytes, and the negative
            // height makes the image top-down.
            type->lSampleSize = vih->bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 2);
        } else if (type->subtype == MEDIASUBTYPE_CLJR) {
            vih->bmiHeader.biWidth = width;
            vih->bmiHeader.biHeight = height;
            const DWORD pixels = static_cast<DWORD>(width * height);
            // One and a half bytes per pixel. For example, 640×480 gives 307,200 + 153,600 =
            // 460,800 bytes.
            type->lSampleSize = vih->bmiHeader.biSizeImage = pixels + (pixels >> 1);
        }
    }
    hr = config->SetFormat(type);
    if (FAILED(hr)) LogFailure(__LINE__, fn, hr);
    // For the still pin the same media type goes to the still filter so that it accepts what the
    // pin produces. `DeleteMediaType` then frees the caps copy.
    if (SUCCEEDED(hr) && category == PIN_CATEGORY_STILL && m_pStillFilter) {
        hr = m_pStillFilter->SetMediaType(type);
        if (FAILED(hr)) LogFailure(__LINE__, fn, hr);
    }
    DeleteMediaType(type);
    config->Release();
    return hr;
}

HRESULT CDShowControl::SetResolution(DWORD stillIndex, DWORD previewIndex)
{
    // The first failing step's code, so that the caller learns of it.
    HRESULT first = S_OK;
    auto step = [&](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    };
    // Every step runs whatever the earlier ones returned. The stop posts `CMD_PREVIEW_STOPED`, and
    // the final run is quiet. With no mode set, nothing is rebuilt and `S_OK` is returned.
    if (m_dwMode != CAPTURE_MODE_NONE) step(StopGraph(0));
    if (m_dwMode == CAPTURE_MODE_CAMERA) {
        step(ReleaseCameraGraph());
        m_Config[CAPTURE_MODE_CAMERA].previewResolution = previewIndex;
        m_Config[CAPTURE_MODE_CAMERA].stillResolution = stillIndex;
        step(ConstructCameraGraph());
    } else if (m_dwMode == CAPTURE_MODE_CAMCORDER) {
        step(ReleaseCamcorderGraph());
        m_Config[CAPTURE_MODE_CAMCORDER].previewResolution = stillIndex;
        step(ConstructCamcorderGraph());
    }
    if (m_dwMode != CAPTURE_MODE_NONE) step(RunGraph(1));
    return Result(L"SetResolution", first);
}

HRESULT CDShowControl::SetResolutionPreviewPin(DWORD index)
{
    const WCHAR* fn = L"CDShowControl::SetResolutionPreviewPin";
    HRESULT hr = S_OK;
    // Only camera and camcorder modes rebuild. In any other mode nothing changes and `S_OK` comes
    // back.
    if (m_dwMode == CAPTURE_MODE_CAMERA) {
        CHECK(StopGraph(0), fn);
        CHECK(ReleaseCameraGraph(), fn);
        m_Config[CAPTURE_MODE_CAMERA].previewResolution = index;
        CHECK(ConstructCameraGraph(), fn);
        CHECK(RunGraph(1), fn);
    } else if (m_dwMode == CAPTURE_MODE_CAMCORDER) {
        CHECK(StopGraph(0), fn);
        CHECK(ReleaseCamcorderGraph(), fn);
        m_Config[CAPTURE_MODE_CAMCORDER].previewResolution = index;
        CHECK(ConstructCamcorderGraph(), fn);
        CHECK(RunGraph(1), fn);
    }
    return Result(L"SetResolutionPreviewPin", hr);
}

HRESULT CDShowControl::SetResolutionStllPin(DWORD index)
{
    const WCHAR* fn = L"CDShowControl::SetResolutionStllPin";
    HRESULT hr = S_OK;
    // Only the still branch is rebuilt, so the preview connection is untouched. The new format is
    // set while the still filter is out of the graph.
    if (m_dwMode != CAPTURE_MODE_CAMERA) return Result(L"SetResolutionStllPin", E_FAIL);
    CHECK(StopGraph(0), fn);
    CHECK(DisconnectStill(), fn);
    CHECK(RemoveFilterStill(), fn);
    m_Config[CAPTURE_MODE_CAMERA].stillResolution = index;
    CHECK(ChangeResolution(PIN_CATEGORY_STILL, index), fn);
    CHECK(AddFilterStill(), fn);
    CHECK(ConnectStill(), fn);
    CHECK(RunGraph(1), fn);
    return Result(L"SetResolutionStllPin", hr);
}

HRESULT CDShowControl::CameraCapture()
{
    const WCHAR* fn = L"CDShowControl::CameraCapture";
    HRESULT hr = S_OK;
    IPin* still = nullptr;
    IAMVideoControl* video = nullptr;
    if (!m_pCameraFilter) return Result(L"CameraCapture", E_POINTER);
    hr = GetPin(m_pCameraFilter, &still, PINDIR_OUTPUT, kStillPin, -1);
    if (SUCCEEDED(hr)) hr = m_pCameraFilter->QueryInterface(IID_IAMVideoControl, reinterpret_cast<void**>(&video));
    if (SUCCEEDED(hr)) {
        // A key-down tick of 0 means none was recorded, and the logged delay is 0. The unsigned
        // `DWORD` subtraction stays correct across a `GetTickCount` wraparound.
        const DWORD keyDownTick = CaptureHost().ShutterTick();
        const DWORD delay = keyDownTick ? GetTickCount() - keyDownTick : 0;
        plat::DebugLine(L"**********************************************************");
        plat::DebugLine(L"***** VK_FULLSHUTTER Down => VideoControlFlag_Trigger : %d ms", static_cast<int>(delay));
        plat::DebugLine(L"**********************************************************");
        hr = video->SetMode(still, VideoControlFlag_Trigger);
    }
    if (FAILED(hr)) LogFailure(__LINE__, fn, hr);
    if (video) video->Release();
    if (still) still->Release();
    return Result(L"CameraCapture", hr);
}

HRESULT CDShowControl::SetAMCameraControl(long property, long value, bool autoFlag)
{
    plat::DebugLine(L"CDShowControl::SetAMCameraControl(long lProperty : %d, long lVal : %d, bool bAutoFlag : %ls)",
                    static_cast<int>(property), static_cast<int>(value), autoFlag ? L"true" : L"false");
    // With no camera filter, `kNoCameraFilter` is returned directly, without passing through
    // `Result`.
    if (!m_pCameraFilter) return kNoCameraFilter;
    IAMCameraControl* control = nullptr;
    HRESULT hr = m_pCameraFilter->QueryInterface(IID_IAMCameraControl, reinterpret_cast<void**>(&control));
    if (SUCCEEDED(hr)) {
        hr = control->Set(property, value, autoFlag ? CameraControl_Flags_Auto : CameraControl_Flags_Manual);
        control->Release();
    }
    if (FAILED(hr)) LogFailure(__LINE__, L"CDShowControl::SetAMCameraControl", hr);
    return Result(L"SetAMCameraControl", hr);
}

HRESULT CDShowControl::SetAMVideoProcAmp(long property, long value, bool autoFlag)
{
    plat::DebugLine(L"CDShowControl::SetAMVideoProcAmp(long lProperty : %d, long lVal : %d, bool bAutoFlag : %ls)",
                    static_cast<int>(property), static_cast<int>(value), autoFlag ? L"true" : L"false");
    if (!m_pCameraFilter) return Result(L"SetAMVideoProcAmp", E_POINTER);
    IAMVideoProcAmp* amp = nullptr;
    HRESULT hr = m_pCameraFilter->QueryInterface(IID_IAMVideoProcAmp, reinterpret_cast<void**>(&amp));
    if (SUCCEEDED(hr)) {
        hr = amp->Set(property, value, autoFlag ? CameraControl_Flags_Auto : CameraControl_Flags_Manual);
        amp->Release();
    }
    if (FAILED(hr)) LogFailure(__LINE__, L"CDShowControl::SetAMVideoProcAmp", hr);
    return Result(L"SetAMVideoProcAmp", hr);
}
