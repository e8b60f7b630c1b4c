/*
 * Builds and takes down the camcorder DirectShow graph and drives recording on it. Video runs
 * camera → smart tee → video encoder → multiplexer, and the tee's preview pin feeds the renderer.
 * Audio runs audio capture → audio encoder → the multiplexer's "Audio In" pin.
 * `ConstructCamcorderGraph` must run after the graph and camera filter exist. `StartRecording`
 * names the multiplexer's output file, arms any size or time limit, and starts the capture stream.
 * Pause, resume and stop are gated on `m_bRecording`, the mode and `m_dwStreamControlState`.
 * `GetRecordedSeconds` works from the start, pause and paused-total positions that these calls
 * share.
 */
#include <cwchar>

#include "camcorder_control.h"
#include "dshow_control.h"
#include "dshow_internal.h"
#include "file_control.h"
#include "plat/com.h"
#include "plat/dshow_base.h"
#include "plat/dshow_camcorder.h"
#include "vga_renderer.h"

using namespace dshow;

namespace {

constexpr const WCHAR* kMuxName = L"Mux Filter";
constexpr const WCHAR* kVideoEncoderName = L"Video Encoder Filter";
constexpr const WCHAR* kAudioCaptureName = L"Audio Capture Source";
constexpr const WCHAR* kAudioEncoderName = L"Audio Encoder Filter";
// Pins are looked up by these names, so they must match the names the tee and multiplexer filters
// expose.
constexpr const WCHAR* kTeeInputPin = L"Smart Tee Input pin";
constexpr const WCHAR* kTeeCapturePin = L"Smart Tee Capture pin";
constexpr const WCHAR* kAudioInPin = L"Audio In";

// The second video encoder the wrapper may hold; nothing selects it.
constexpr CLSID kVideoEncoderDmo2{0x5FC03B04, 0xFE69, 0x4045, {0x98, 0x32, 0xEB, 0x15, 0x1E, 0x70, 0xC5, 0x90}};
// A name passes only if `wcslen` is at most 259, so the name and its terminator take at most 260
// characters.
constexpr size_t kMaxRecordName = 260;
// The `CCamcorderControl` size mode for which `StartRecording` caps the file at the MMS attachment
// size.
constexpr DWORD kSizeModeMms = 1;

// Creates an in-process COM object of the given class, asked for as `IBaseFilter`. The reference
// goes into `*filter`.
HRESULT Create(REFCLSID clsid, IBaseFilter** filter)
{
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

// A DMO wrapper holding that encoder.
HRESULT CreateEncoder(REFCLSID dmo, REFGUID category, IBaseFilter** filter)
{
    // The stock DMO wrapper filter is made first, and `Init` then binds the DMO class and category
    // into it. The temporary `IDMOWrapperFilter` reference is released at once, so the caller
    // holds the encoder only through `*filter`.
    HRESULT hr = Create(CLSID_DMOWrapperFilter, filter);
    if (FAILED(hr)) return hr;
    IDMOWrapperFilter* wrapper = nullptr;
    hr = (*filter)->QueryInterface(IID_IDMOWrapperFilter, reinterpret_cast<void**>(&wrapper));
    if (SUCCEEDED(hr)) {
        hr = wrapper->Init(dmo, category);
        wrapper->Release();
    }
    if (FAILED(hr)) {
        // No half-made encoder stays behind for the next build to skip.
        (*filter)->Release();
        *filter = nullptr;
    }
    return hr;
}

// A null filter is a no-op returning `S_OK`. Otherwise the reference is always released and the
// member cleared, even when the graph is null or `RemoveFilter` fails. The removal's result is
// returned, so a second call on the same member does nothing.
HRESULT RemoveAndRelease(IGraphBuilder* graph, IBaseFilter*& filter)
{
    if (!filter) return S_OK;
    const HRESULT hr = graph ? graph->RemoveFilter(filter) : E_POINTER;
    filter->Release();
    filter = nullptr;
    return hr;
}

}  // namespace

// ---- the camcorder graph -----------------------------------------------------------

HRESULT CDShowControl::ConstructCamcorderGraph()
{
    const WCHAR* fn = L"CDShowControl::ConstructCamcorderGraph";
    HRESULT hr = S_OK;
    // Both flags are reset so that `PauseRecording`, `ResumeRecording` and `StopRecording` do
    // nothing on the new graph until `StartRecording` runs.
    m_bRecording = FALSE;
    m_dwStreamControlState = 0;
    // The camera's capture pin gets the camcorder preview format before any pin on it is
    // connected.
    ChangeResolution(PIN_CATEGORY_CAPTURE, m_Config[CAPTURE_MODE_CAMCORDER].previewResolution);
    // The order matters: `ConnectCapture` needs the tee from `AddFilterPreview` and the encoder
    // and multiplexer from `AddFilterCapture`, and `ConnectPreview` uses the tee's preview pin.
    CHECK(AddFilterPreview(), fn);
    CHECK(AddFilterCapture(), fn);
    CHECK(ConnectCapture(), fn);
    CHECK(ConnectPreview(), fn);
    CHECK(AddFilterAudio(), fn);
    CHECK(ConnectAudio(), fn);
    // Preview is started through the stream control only after the video and audio branches are
    // both linked.
    CHECK(CaptureStreamControl(CS_PREVIEW_CAMCORDER_START), fn);
    return Result(L"ConstructCamcorderGraph", hr);
}

HRESULT CDShowControl::ReleaseCamcorderGraph()
{
    const WCHAR* fn = L"CDShowControl::ReleaseCamcorderGraph";
    // The audio branch is taken down first and needs no graph check: `RemoveAndRelease` still
    // releases both audio filters when `m_pGraph` is null.
    DisconnectAudio();
    RemoveFilterAudio();
    if (!m_pGraph) return Result(L"ReleaseCamcorderGraph", E_POINTER);
    IPin* cameraOut = nullptr;
    IPin* teeIn = nullptr;
    // The camera-to-tee link is broken from both ends. A pin that is not found counts as success.
    GetPin(m_pCameraFilter, PINDIR_OUTPUT, kPreviewPin, &cameraOut, FALSE);
    GetPin(m_pSmartTee, PINDIR_INPUT, kTeeInputPin, &teeIn, FALSE);
    HRESULT hr = cameraOut ? m_pGraph->Disconnect(cameraOut) : S_OK;
    if (SUCCEEDED(hr)) hr = teeIn ? m_pGraph->Disconnect(teeIn) : S_OK;
    if (cameraOut) cameraOut->Release();
    if (teeIn) teeIn->Release();
    // On failure the preview and capture filters stay in the graph and stay held.
    if (FAILED(hr)) {
        LogFailure(__LINE__, fn, hr);
        return Result(L"ReleaseCamcorderGraph", hr);
    }
    // Links go first (tee→renderer, then tee→encoder→multiplexer), then the encoder and
    // multiplexer are removed, and last the tee and the renderer.
    DisconnectPreview();
    DisconnectCapture();
    RemoveFilterCapture();
    RemoveFilterPreview();
    return Result(L"ReleaseCamcorderGraph", hr);
}

HRESULT CDShowControl::AddFilterCapture()
{
    const WCHAR* fn = L"CDShowControl::AddFilterCapture";
    HRESULT hr = S_OK;
    if (!m_pGraph) return E_POINTER;
    // Only missing filters are created, so a repeated call keeps filters that already exist and
    // adds only what is absent.
    if (!m_pMux) {
        CHECK(Create(CLSID_CamcorderMux, &m_pMux), fn);
        CHECK(m_pGraph->AddFilter(m_pMux, kMuxName), fn);
    }
    if (!m_pVideoEncoder) {
        plat::DebugLine(L"====== BitRate : %d ========== VopRate : %d ==============", static_cast<int>(m_dwVideoBitRate),
                        static_cast<int>(m_dwVopRate));
        // A `m_dwVideoEncoder` of 0 selects `CLSID_VideoEncoderDmo` with `BitRate` and `VOPRate`.
        // Any other value selects `kVideoEncoderDmo2` with `BitRate` and discard buffering. Both
        // sets of properties are written before the encoder joins the graph.
        if (m_dwVideoEncoder == 0) {
            CHECK(CreateEncoder(CLSID_VideoEncoderDmo, DMOCATEGORY_VIDEO_ENCODER, &m_pVideoEncoder), fn);
            SetPropertiesForVLM(m_dwVideoBitRate, m_dwVopRate);
        } else {
            CHECK(CreateEncoder(kVideoEncoderDmo2, DMOCATEGORY_VIDEO_ENCODER, &m_pVideoEncoder), fn);
            SetPropertiesForEMZ(m_dwVideoBitRate);
        }
        CHECK(m_pGraph->AddFilter(m_pVideoEncoder, kVideoEncoderName), fn);
    }
    return hr;
}

HRESULT CDShowControl::SetPropertiesForVLM(DWORD bitRate, DWORD vopRate)
{
    const WCHAR* fn = L"CDShowControl::SetPropertiesForVLM";
    plat::DebugLine(L"SetPropertiesForVLM - BitRate : %d, VOPRate : %d", static_cast<int>(bitRate),
                    static_cast<int>(vopRate));
    HRESULT hr = S_OK;
    // One `VT_UI4` `VARIANT` serves both writes, with only `ulVal` changed between them. It owns
    // no memory, so it needs no `VariantClear`.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UI4;
    value.ulVal = bitRate;
    CHECK(SetProperty(m_pVideoEncoder, L"BitRate", &value), fn);
    value.ulVal = vopRate;
    CHECK(SetProperty(m_pVideoEncoder, L"VOPRate", &value), fn);
    return hr;
}

HRESULT CDShowControl::SetPropertiesForEMZ(DWORD bitRate)
{
    const WCHAR* fn = L"CDShowControl::SetPropertiesForEMZ";
    HRESULT hr = S_OK;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UI4;
    value.ulVal = bitRate;
    CHECK(SetProperty(m_pVideoEncoder, L"BitRate", &value), fn);
    // Switching `vt` to `VT_BOOL` reuses the `VARIANT` safely, because neither type owns memory.
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    CHECK(SetProperty(m_pVideoEncoder, L"SetDiscardBuffering", &value), fn);
    return hr;
}

HRESULT CDShowControl::SetProperty(IBaseFilter* filter, LPCWSTR name, VARIANT* value)
{
    // A null filter gives `E_POINTER`. A filter without `IPropertyBag` returns the
    // `QueryInterface` failure unchanged. The bag is released after its single write.
    if (!filter) return E_POINTER;
    IPropertyBag* bag = nullptr;
    HRESULT hr = filter->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&bag));
    if (FAILED(hr)) return hr;
    hr = bag->Write(name, value);
    bag->Release();
    return hr;
}

HRESULT CDShowControl::AddFilterAudio()
{
    const WCHAR* fn = L"CDShowControl::AddFilterAudio";
    HRESULT hr = S_OK;
    if (!m_pGraph) return E_POINTER;
    if (!m_pAudioCapture) {
        CHECK(Create(CLSID_AudioRecord, &m_pAudioCapture), fn);
        IPersistPropertyBag* persist = nullptr;
        CHECK(m_pAudioCapture->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)), fn);
        // `Load` is called with no property bag, before the filter joins the graph.
        hr = persist->Load(nullptr, nullptr);
        persist->Release();
        if (FAILED(hr)) {
            LogFailure(__LINE__, fn, hr);
            return hr;
        }
        CHECK(m_pGraph->AddFilter(m_pAudioCapture, kAudioCaptureName), fn);
    }
    if (!m_pAudioEncoder) {
        CHECK(CreateEncoder(CLSID_AudioEncoderDmo, DMOCATEGORY_AUDIO_ENCODER, &m_pAudioEncoder), fn);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BOOL;
        value.boolVal = VARIANT_TRUE;
        // The result of the discard-buffering write is not checked. `SetAudioEnable` later writes
        // the mute flag through the same `SetProperty` path.
        SetProperty(m_pAudioEncoder, L"SetDiscardBuffering", &value);
        CHECK(m_pGraph->AddFilter(m_pAudioEncoder, kAudioEncoderName), fn);
    }
    return hr;
}

HRESULT CDShowControl::ConnectCapture()
{
    const WCHAR* fn = L"CDShowControl::ConnectCapture";
    HRESULT hr = S_OK;
    // The upstream link comes first. A smart tee's output pins take their media type from its
    // input, so the capture pin has nothing to offer the encoder until the tee's input is
    // connected.
    CHECK(ConnectFilters2(m_pCameraFilter, kCameraName, m_pSmartTee, kTeeInputPin), fn);
    CHECK(ConnectFilters(m_pSmartTee, kTeeCapturePin, 0, m_pVideoEncoder, nullptr, 0), fn);
    CHECK(ConnectFilters(m_pVideoEncoder, nullptr, 0, m_pMux, nullptr, 0), fn);
    return hr;
}

HRESULT CDShowControl::ConnectAudio()
{
    const WCHAR* fn = L"CDShowControl::ConnectAudio";
    ConnectFilters(m_pAudioCapture, nullptr, 0, m_pAudioEncoder, nullptr, 0);
    if (!m_pGraph) return E_POINTER;
    IPin* out = nullptr;
    IPin* in = nullptr;
    // The encoder's output goes straight to the multiplexer pin named "Audio In" through
    // `ConnectDirect`, with no intermediate filters and a null media type left for the two pins to
    // agree on. Both pins must be found, or the result is `E_POINTER`.
    HRESULT hr = GetPin(m_pAudioEncoder, PINDIR_OUTPUT, nullptr, &out, FALSE);
    if (SUCCEEDED(hr)) hr = GetPin(m_pMux, PINDIR_INPUT, kAudioInPin, &in, TRUE);
    if (SUCCEEDED(hr)) hr = out && in ? m_pGraph->ConnectDirect(out, in, nullptr) : E_POINTER;
    if (FAILED(hr)) LogFailure(__LINE__, fn, hr);
    if (out) out->Release();
    if (in) in->Release();
    return hr;
}

HRESULT CDShowControl::DisconnectCapture()
{
    // Both links are always tried. The first failure wins, otherwise the second result is
    // returned. For example, `E_FAIL` then `S_OK` gives `E_FAIL`.
    HRESULT hr = DisconnectPins(m_pSmartTee, kTeeCapturePin, m_pVideoEncoder, nullptr);
    const HRESULT second = DisconnectPins(m_pVideoEncoder, nullptr, m_pMux, nullptr);
    return FAILED(hr) ? hr : second;
}

HRESULT CDShowControl::DisconnectAudio()
{
    HRESULT hr = DisconnectPins(m_pAudioCapture, nullptr, m_pAudioEncoder, nullptr);
    // The multiplexer's input is named here because it has more than one input pin.
    const HRESULT second = DisconnectPins(m_pAudioEncoder, nullptr, m_pMux, kAudioInPin);
    return FAILED(hr) ? hr : second;
}

HRESULT CDShowControl::RemoveFilterCapture()
{
    // Both filters are always released. As in the other teardown helpers, the first failure is the
    // one reported.
    const HRESULT hr = RemoveAndRelease(m_pGraph, m_pVideoEncoder);
    const HRESULT second = RemoveAndRelease(m_pGraph, m_pMux);
    return FAILED(hr) ? hr : second;
}

HRESULT CDShowControl::RemoveFilterAudio()
{
    const HRESULT hr = RemoveAndRelease(m_pGraph, m_pAudioCapture);
    const HRESULT second = RemoveAndRelease(m_pGraph, m_pAudioEncoder);
    return FAILED(hr) ? hr : second;
}

// ---- recording ----------------------------------------------------------------------

HRESULT CDShowControl::StartRecording(LPCWSTR fileName)
{
    const WCHAR* fn = L"CDShowControl::StartRecording";
    // A second start while recording, or any start outside camcorder mode, returns `S_OK` and
    // changes nothing. The three positions are reset for `GetRecordedSeconds`.
    if (m_dwMode != CAPTURE_MODE_CAMCORDER || m_bRecording) return Result(L"StartRecording", S_OK);
    m_llPausedTotal = 0;
    m_llPausePosition = 0;
    m_llStartPosition = 0;
    // Checked before the multiplexer is named, so a refused name leaves no
    // file behind, and reported as the failure it is.
    if (!fileName || std::wcslen(fileName) >= kMaxRecordName) {
        LogFailure(__LINE__, fn, E_INVALIDARG);
        return Result(L"StartRecording", E_INVALIDARG);
    }
    // In MMS size mode the limit is the MMS attachment maximum, armed at once. In other modes an
    // existing multiplexer has its limit set to (0, 0).
    if (CCamcorderControl::GetInstance()->GetSizeMode() == kSizeModeMms) {
        LimitVideoRecording(static_cast<DWORD>(CFileControl::GetInstance()->GetMMSAttachmentMaxSize()));
        SetLimitRecording();
    } else if (m_pMux) {
        // A limit an earlier MMS recording set must not cut this one.
        IMuxLimit* limit = nullptr;
        if (SUCCEEDED(m_pMux->QueryInterface(IID_IMuxLimit, reinterpret_cast<void**>(&limit)))) {
            limit->SetLimit(0, 0);
            limit->Release();
        }
    }
    // The file is named only after the limit is settled. A failure here leaves `m_bRecording`
    // FALSE.
    HRESULT hr = SetVideoFileName(fileName);
    if (FAILED(hr)) {
        LogFailure(__LINE__, fn, hr);
        return Result(L"StartRecording", hr);
    }
    // Set before the stream starts. `StopRecording` sends `CS_RECORDING_STOP` only when this flag
    // is TRUE.
    m_bRecording = TRUE;
    hr = CaptureStreamControl(CONTROL_STREAM_SET_START);
    return Result(L"StartRecording", hr);
}

HRESULT CDShowControl::SetVideoFileName(LPCWSTR fileName)
{
    const WCHAR* fn = L"CDShowControl::SetVideoFileName";
    // Checked again here because `SetVideoFileName` can also be called on its own.
    if (!fileName || std::wcslen(fileName) >= kMaxRecordName) {
        LogFailure(__LINE__, fn, E_INVALIDARG);
        return Result(L"SetVideoFileName", E_INVALIDARG);
    }
    // A missing multiplexer gives `E_POINTER`. `m_szRecordFile` is updated only on success, so it
    // always holds the last name the sink accepted.
    HRESULT hr = m_pMux ? S_OK : E_POINTER;
    IFileSinkFilter* sink = nullptr;
    if (SUCCEEDED(hr)) hr = m_pMux->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&sink));
    if (SUCCEEDED(hr)) {
        hr = sink->SetFileName(fileName, nullptr);
        sink->Release();
    }
    if (FAILED(hr)) {
        LogFailure(__LINE__, fn, hr);
        return Result(L"SetVideoFileName", hr);
    }
    std::wcscpy(m_szRecordFile, fileName);
    return Result(L"SetVideoFileName", hr);
}

HRESULT CDShowControl::SetAudioEnable(BOOL enable)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    // Enabling audio means writing FALSE to `SetMuteSamples`, and disabling it means TRUE.
    value.boolVal = enable ? VARIANT_FALSE : VARIANT_TRUE;
    const HRESULT hr = SetProperty(m_pAudioEncoder, L"SetMuteSamples", &value);
    if (FAILED(hr)) LogFailure(__LINE__, L"CDShowControl::SetAudioEnable", hr);
    return Result(L"SetAudioEnable", hr);
}

HRESULT CDShowControl::LimitVideoRecording(DWORD sizeKb)
{
    // The size and time limits exclude each other: setting one zeroes the other. Neither reaches
    // the multiplexer until `SetLimitRecording` runs.
    m_dwSizeLimit = sizeKb;
    m_dwTimeLimit = 0;
    plat::DebugLine(L"LimitVideoRecording");
    return Result(L"LimitVideoRecording", S_OK);
}

HRESULT CDShowControl::TimeLimitRecording(DWORD seconds)
{
    m_dwTimeLimit = seconds;
    m_dwSizeLimit = 0;
    return Result(L"TimeLimitRecording", S_OK);
}

HRESULT CDShowControl::SetLimitRecording()
{
    const WCHAR* fn = L"CDShowControl::SetLimitRecording";
    // `m_bLimitArmed` is set before the checks, so it is TRUE even when there is no multiplexer or
    // no `IMuxLimit`.
    m_bLimitArmed = TRUE;
    if (!m_pMux) return Result(L"SetLimitRecording", E_FAIL);
    IMuxLimit* limit = nullptr;
    HRESULT hr = m_pMux->QueryInterface(IID_IMuxLimit, reinterpret_cast<void**>(&limit));
    if (FAILED(hr)) {
        LogFailure(__LINE__, fn, hr);
        return Result(L"SetLimitRecording", hr);
    }
    // The time limit is checked first and sent with kind 1, the size limit with kind 0. For
    // example, after `TimeLimitRecording(30)` the call is `SetLimit(1, 30)`.
    if (m_dwTimeLimit)
        hr = limit->SetLimit(1, m_dwTimeLimit);
    else if (m_dwSizeLimit)
        hr = limit->SetLimit(0, m_dwSizeLimit);
    else
        // A limit of 0 would end every recording at once: none is armed.
        plat::DebugLine(L"SetLimitRecording : no limit, the recording runs unlimited");
    limit->Release();
    if (FAILED(hr)) LogFailure(__LINE__, fn, hr);
    return Result(L"SetLimitRecording", hr);
}

HRESULT CDShowControl::StopRecording()
{
    HRESULT hr = S_OK;
    // Both flags are cleared even when the stop command fails.
    if (m_bRecording && m_dwMode == CAPTURE_MODE_CAMCORDER) {
        hr = CaptureStreamControl(CS_RECORDING_STOP);
        m_bRecording = FALSE;
        m_bLimitArmed = FALSE;
    }
    return Result(L"StopRecording", hr);
}

HRESULT CDShowControl::PauseRecording()
{
    HRESULT hr = S_OK;
    // A pause is sent only from the started or resumed state, so a second pause in a row does
    // nothing. A resume is sent only from the paused state.
    if (m_bRecording && m_dwMode == CAPTURE_MODE_CAMCORDER &&
        (m_dwStreamControlState == CONTROL_STREAM_SET_START || m_dwStreamControlState == CS_RECORDING_RESUME))
        hr = CaptureStreamControl(CS_RECORDING_PAUSE);
    return Result(L"PauseRecording", hr);
}

HRESULT CDShowControl::ResumeRecording()
{
    HRESULT hr = S_OK;
    m_dwStartedCookies = 0;
    if (m_bRecording && m_dwMode == CAPTURE_MODE_CAMCORDER && m_dwStreamControlState == CS_RECORDING_PAUSE)
        hr = CaptureStreamControl(CS_RECORDING_RESUME);
    return Result(L"ResumeRecording", hr);
}

// Positions are in 100-ns units, and dividing by 10,000,000 gives whole seconds. A pause position
// of 0 counts as position 0. A pause position equal to the start position means the live graph
// position is read. Any other value uses the stored pause position.
LONGLONG CDShowControl::GetRecordedSeconds()
{
    LONGLONG position = 0;
    if (m_llPausePosition == 0) {
        position = 0;
    } else if (m_llPausePosition == m_llStartPosition) {
        IMediaSeeking* seeking = nullptr;
        if (m_pGraph && SUCCEEDED(m_pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
            seeking->GetCurrentPosition(&position);
            seeking->Release();
        }
    } else {
        position = m_llPausePosition;
    }
    // Worked example: position 350,000,000, paused total 50,000,000 and start 0 give (350,000,000
    // − 50,000,000 − 0) / 10,000,000 = 30 seconds.
    return (position - m_llPausedTotal - m_llStartPosition) / 10000000;
}
