/*
 * Plays a video file through a separate DirectShow player graph that shares the class's renderer
 * with the camera side. `OpenVideoFile` stops the running mode, tears down any player already
 * open, stores the path and asks `ChangeCameraMode` for player mode. It then confirms that the
 * graph, source and renderer link exist and rewinds to the start. `AddFilterPlayer` and
 * `ConnectPlayer` build the graph, while `DisconnectPlayer` and `RemoveFilterPlayer` take it apart
 * again. `RemoveFilterPlayer` releases everything except the renderer. Positions and durations
 * come from `IMediaSeeking` in 100-nanosecond units.
 */
#include <cwchar>

#include "dshow_control.h"
#include "dshow_internal.h"
#include "plat/com.h"
#include "plat/dshow_base.h"
#include "vga_renderer.h"

using namespace dshow;

namespace {

constexpr const WCHAR* kPlayerSourceName = L"Video Player Source";
constexpr const WCHAR* kAudioRendererName = L"Audio Renderer";
// Paths of this length or longer are refused, so the copy into `m_szPlayerFile` takes at most this
// many characters including the terminator.
constexpr size_t kMaxPlayerPath = 260;
// DirectShow reference time counts 100-nanosecond units, so ten million make one second.
constexpr LONGLONG kUnitsPerSecond = 10000000;

// Serves as the test that `RenderFile` reached the renderer. Only the first pin the renderer
// enumerates is looked at.
bool RendererConnected(CVGARenderer* renderer)
{
    if (!renderer) return false;
    IEnumPins* pins = nullptr;
    if (FAILED(renderer->EnumPins(&pins))) return false;
    IPin* pin = nullptr;
    bool connected = false;
    if (pins->Next(1, &pin, nullptr) == S_OK) {
        IPin* peer = nullptr;
        // `ConnectedTo` AddRefs the peer, hence the release; a null peer counts as not connected.
        connected = SUCCEEDED(pin->ConnectedTo(&peer)) && peer;
        if (peer) peer->Release();
        pin->Release();
    }
    pins->Release();
    return connected;
}

}  // namespace

// ---- the player graph -------------------------------------------------------------

HRESULT CDShowControl::OpenVideoFile(LPCWSTR path, DWORD* durationSeconds)
{
    const WCHAR* fn = L"CDShowControl::OpenVideoFile";
    if (durationSeconds) *durationSeconds = 0;
    if (!path || std::wcslen(path) >= kMaxPlayerPath) {
        LogFailure(__LINE__, fn, E_FAIL);
        return Result(L"OpenVideoFile", E_FAIL);
    }
    // A running graph cannot be taken apart: it stops first, quietly.
    if (m_dwMode != CAPTURE_MODE_NONE) StopGraph(1);
    // Only an open player is torn down here; a camera mode has just been stopped but keeps its
    // filters.
    if (m_dwMode == CAPTURE_MODE_PLAYER) {
        // A file already open is closed first, so the new one is the one
        // that plays.
        DisconnectPlayer();
        RemoveFilterPlayer();
        m_dwMode = CAPTURE_MODE_NONE;
    }
    // The path must be stored before the mode change, since the player graph reads
    // `m_szPlayerFile` when it loads the file.
    std::wcscpy(m_szPlayerFile, path);
    HRESULT hr = ChangeCameraMode(CAPTURE_MODE_PLAYER);
    if (FAILED(hr)) return Result(L"OpenVideoFile", hr);
    if (!m_pPlayerGraph || !m_pPlayerSource || !RendererConnected(m_pRenderer)) {
        // Nothing could be built or the file did not render.
        LogFailure(__LINE__, fn, E_FAIL);
        return Result(L"OpenVideoFile", E_FAIL);
    }
    IMediaSeeking* seeking = nullptr;
    hr = m_pPlayerGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    if (FAILED(hr)) {
        LogFailure(__LINE__, fn, hr);
        return Result(L"OpenVideoFile", hr);
    }
    LONGLONG zero = 0;
    // The start is set to zero and the stop left unchanged, so a reopened file plays from the
    // beginning.
    seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    LONGLONG duration = 0;
    if (durationSeconds && SUCCEEDED(seeking->GetDuration(&duration)))
        *durationSeconds = static_cast<DWORD>(duration / kUnitsPerSecond);
    seeking->Release();
    return Result(L"OpenVideoFile", S_OK);
}

HRESULT CDShowControl::AddFilterPlayer()
{
    const WCHAR* fn = L"CDShowControl::AddFilterPlayer";
    HRESULT hr = S_OK;
    // An existing graph is reused; otherwise a new one is created.
    if (!m_pPlayerGraph)
        CHECK(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&m_pPlayerGraph)),
              fn);
    if (!m_pRenderer) return Result(L"AddFilterPlayer", E_POINTER);
    // Limiting the renderer to YV12 means `RenderFile` must route the video through filters that
    // can deliver YV12 in order to reach it.
    m_pRenderer->m_AcceptedSubtype = MEDIASUBTYPE_YV12;
    m_pRenderer->SetCallback(m_pfnPlayerCallback);
    // The renderer is added before the file is rendered, so `RenderFile` can pick it up as a
    // filter already in the graph.
    CHECK(m_pPlayerGraph->AddFilter(m_pRenderer, kRendererName), fn);
    // An audio renderer is created and added only when none is held, so a second call adds just
    // the video renderer.
    if (!m_pAudioRenderer) {
        CHECK(CoCreateInstance(CLSID_AudioRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&m_pAudioRenderer)),
              fn);
        CHECK(m_pPlayerGraph->AddFilter(m_pAudioRenderer, kAudioRendererName), fn);
    }
    return Result(L"AddFilterPlayer", hr);
}

HRESULT CDShowControl::ConnectPlayer()
{
    const WCHAR* fn = L"CDShowControl::ConnectPlayer";
    HRESULT hr = S_OK;
    if (!m_pPlayerGraph) return Result(L"ConnectPlayer", E_POINTER);
    // `m_pPlayerSource` receives a reference from `AddSourceFilter`, which `RemoveFilterPlayer`
    // releases.
    CHECK(m_pPlayerGraph->AddSourceFilter(m_szPlayerFile, kPlayerSourceName, &m_pPlayerSource), fn);
    CHECK(m_pPlayerGraph->RenderFile(m_szPlayerFile, nullptr), fn);
    // The owner is told only after both the source and the rendering steps have been passed.
    PostCommand(Owner(), CMD_MOVIE_OPENED);
    return Result(L"ConnectPlayer", hr);
}

HRESULT CDShowControl::DisconnectPlayer()
{
    // A null source makes `DisconnectDownStream` return `S_OK`, so this is harmless when no file
    // is open.
    return DisconnectDownStream(m_pPlayerSource);
}

HRESULT CDShowControl::RemoveFilterPlayer()
{
    const WCHAR* fn = L"CDShowControl::RemoveFilterPlayer";
    HRESULT hr = S_OK;
    if (!m_pPlayerGraph) return S_OK;
    if (m_pPlayerSource) {
        CHECK(m_pPlayerGraph->RemoveFilter(m_pPlayerSource), fn);
        m_pPlayerSource->Release();
        m_pPlayerSource = nullptr;
    }
    // The renderer stays alive for the camera graph.
    if (m_pRenderer) CHECK(m_pPlayerGraph->RemoveFilter(m_pRenderer), fn);
    if (m_pAudioRenderer) {
        CHECK(m_pPlayerGraph->RemoveFilter(m_pAudioRenderer), fn);
        // The audio renderer is released and nulled, so the next `AddFilterPlayer` creates a new
        // one.
        m_pAudioRenderer->Release();
        m_pAudioRenderer = nullptr;
    }
    // The graph is released last, after its filters are removed; the next `AddFilterPlayer` then
    // builds a fresh graph.
    m_pPlayerGraph->Release();
    m_pPlayerGraph = nullptr;
    return Result(L"RemoveFilterPlayer", hr);
}

HRESULT CDShowControl::CloseVideoFile()
{
    const WCHAR* fn = L"CDShowControl::CloseVideoFile";
    HRESULT hr = S_OK;
    if (m_dwMode == CAPTURE_MODE_NONE) return Result(L"CloseVideoFile", S_OK);
    CHECK(DisconnectPlayer(), fn);
    CHECK(RemoveFilterPlayer(), fn);
    // Clearing the path and the mode marks that nothing is open, so a second call returns early.
    m_szPlayerFile[0] = 0;
    m_dwMode = CAPTURE_MODE_NONE;
    return Result(L"CloseVideoFile", hr);
}

HRESULT CDShowControl::GetVideoPlayingTime(double* milliseconds)
{
    // The output is zeroed first, so any failure leaves the caller reading 0.
    if (milliseconds) *milliseconds = 0;
    if (!m_pPlayerGraph || !milliseconds) return Result(L"GetVideoPlayingTime", E_FAIL);
    IMediaSeeking* seeking = nullptr;
    HRESULT hr = m_pPlayerGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    if (FAILED(hr)) return Result(L"GetVideoPlayingTime", hr);
    LONGLONG position = 0;
    hr = seeking->GetCurrentPosition(&position);
    seeking->Release();
    *milliseconds = static_cast<double>(position) / 10000.0;
    return Result(L"GetVideoPlayingTime", hr);
}
