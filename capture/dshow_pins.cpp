/*
 * Finds pins on DirectShow filters and uses them to connect or disconnect filters, with a debug
 * listing of pins and filters and a recording timer. The two `GetPin` overloads find a pin and
 * hand the caller one reference to it, which the caller must release. `ConnectFilters` and
 * `ConnectFilters2` use them to pick an output and an input pin, then join the two through
 * `m_pGraph`. `DisconnectDownStream` instead works through whichever graph holds the filter, so it
 * can also tear down a graph other than `m_pGraph`. `RecordingClock` turns tick counts into whole
 * seconds in the clock members it shares with the rest of the class.
 */
#include "dshow_control.h"

#include "dshow_internal.h"
#include "plat/dialog.h"
#include "plat/dshow_base.h"

using namespace dshow;

// ---- pins --------------------------------------------------------------------------------

HRESULT CDShowControl::GetPin(IBaseFilter* filter, PIN_DIRECTION dir, LPCWSTR name, IPin** pin, BOOL unconnectedOnly)
{
    if (!filter || !pin) return E_POINTER;
    *pin = nullptr;
    // A pin found by name is returned at once, without checking its direction or its connection;
    // only when the name is empty or not found are the pins scanned.
    if (name && *name && SUCCEEDED(filter->FindPin(name, pin))) return S_OK;
    IEnumPins* pins = nullptr;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr)) return hr;
    IPin* p = nullptr;
    // Each pin from `Next` carries a reference: it is either handed to the caller or released
    // before the next turn.
    while (pins->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d{};
        p->QueryDirection(&d);
        bool take = d == dir;
        if (take && unconnectedOnly) {
            IPin* peer = nullptr;
            // The peer from `ConnectedTo` is AddRef'd, so it is released even though only its
            // presence matters here.
            if (SUCCEEDED(p->ConnectedTo(&peer)) && peer) {
                peer->Release();
                take = false;
            }
        }
        if (take) {
            *pin = p;
            pins->Release();
            return S_OK;
        }
        p->Release();
    }
    pins->Release();
    // `S_FALSE` still passes `SUCCEEDED`, so callers must test `*pin` for null rather than rely on
    // the result alone.
    return S_FALSE;
}

// `dir` is compared against `PIN_DIRECTION` as an int, and 2 accepts either direction. A name,
// when given, takes precedence and `index` is ignored. With no name and a negative index, nothing
// can match and the result is `E_FAIL`.
HRESULT CDShowControl::GetPin(IBaseFilter* filter, IPin** pin, int dir, LPCWSTR name, int index)
{
    const WCHAR* fn = L"CDShowControl::GetPin";
    if (!pin) return E_POINTER;
    *pin = nullptr;
    if (!filter) {
        plat::DebugLine(L"\r\npFilter is NULL\r\n");
        LogFailure(__LINE__, fn, E_FAIL);
        return E_FAIL;
    }
    IEnumPins* pins = nullptr;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr)) return hr;
    IPin* p = nullptr;
    int seen = 0;
    while (pins->Next(1, &p, nullptr) == S_OK) {
        PIN_DIRECTION d{};
        p->QueryDirection(&d);
        if (dir == 2 || static_cast<int>(d) == dir) {
            bool match = false;
            if (name) {
                PIN_INFO info{};
                if (SUCCEEDED(p->QueryPinInfo(&info))) {
                    match = std::wcscmp(info.achName, name) == 0;
                    // `QueryPinInfo` AddRefs the owning filter, so it is released at once to keep
                    // the filter's count balanced.
                    if (info.pFilter) info.pFilter->Release();
                }
            } else if (index >= 0) {
                // Only pins of the requested direction are counted. For example, with `dir` =
                // `PINDIR_OUTPUT` and index 1, the second output pin is taken and input pins do
                // not advance `seen`.
                match = seen++ == index;
            }
            if (match) {
                *pin = p;
                pins->Release();
                return S_OK;
            }
        }
        p->Release();
    }
    pins->Release();
    return E_FAIL;
}

HRESULT CDShowControl::ConnectFilters(IBaseFilter* source, LPCWSTR sourcePin, int sourceIndex, IBaseFilter* target,
                                      LPCWSTR targetPin, int targetIndex)
{
    if (!m_pGraph) return E_POINTER;
    IPin* out = nullptr;
    IPin* in = nullptr;
    HRESULT hr = GetPin(source, &out, PINDIR_OUTPUT, sourcePin, sourceIndex);
    if (SUCCEEDED(hr)) hr = GetPin(target, &in, PINDIR_INPUT, targetPin, targetIndex);
    // A null media type lets the two pins negotiate the format themselves.
    if (SUCCEEDED(hr)) hr = m_pGraph->ConnectDirect(out, in, nullptr);
    if (FAILED(hr)) LogFailure(__LINE__, L"CDShowControl::ConnectFilters", hr);
    // Both pins are released whichever step failed, since each `GetPin` leaves its pin null or
    // referenced.
    if (out) out->Release();
    if (in) in->Release();
    return hr;
}

HRESULT CDShowControl::ConnectFilters2(IBaseFilter* source, LPCWSTR sourcePin, IBaseFilter* target, LPCWSTR targetPin)
{
    if (!m_pGraph) return E_POINTER;
    IPin* out = nullptr;
    IPin* in = nullptr;
    HRESULT hr = GetPin(source, PINDIR_OUTPUT, sourcePin, &out, FALSE);
    if (SUCCEEDED(hr)) hr = GetPin(target, PINDIR_INPUT, targetPin, &in, FALSE);
    // The `GetPin` overload used here returns `S_FALSE` with a null pin when nothing matches, so
    // the pointers are checked before connecting.
    if (SUCCEEDED(hr)) hr = out && in ? m_pGraph->ConnectDirect(out, in, nullptr) : E_POINTER;
    if (FAILED(hr)) LogFailure(__LINE__, L"CDShowControl::ConnectFilters2", hr);
    if (out) out->Release();
    if (in) in->Release();
    return hr;
}

HRESULT CDShowControl::DisconnectDownStream(IBaseFilter* filter)
{
    if (!filter) return S_OK;
    // Through the graph that holds the filter: the player's source is not
    // in the camera graph.
    FILTER_INFO held{};
    // A filter that is not in any graph has nothing to disconnect and counts as success; the graph
    // reference from `QueryFilterInfo` is released on every later path.
    if (FAILED(filter->QueryFilterInfo(&held)) || !held.pGraph) return S_OK;
    IFilterGraph* graph = held.pGraph;
    IEnumPins* pins = nullptr;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr)) {
        graph->Release();
        return hr;
    }
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        IPin* peer = nullptr;
        if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
            PIN_DIRECTION d{};
            peer->QueryDirection(&d);
            // Only links whose far end is an input are followed, so these are this filter's
            // outputs; links from upstream stay in place.
            if (d == PINDIR_INPUT) {
                PIN_INFO info{};
                if (SUCCEEDED(peer->QueryPinInfo(&info)) && info.pFilter) {
                    // Recursing first clears the far end of the chain before the link to it is
                    // broken. Both pins of a link are disconnected, because the graph disconnects
                    // pins one at a time.
                    DisconnectDownStream(info.pFilter);
                    info.pFilter->Release();
                }
                graph->Disconnect(peer);
                graph->Disconnect(pin);
            }
            peer->Release();
        }
        pin->Release();
    }
    pins->Release();
    graph->Release();
    // Failures of the individual disconnects are not reported: the result is `S_OK` once
    // enumeration has started.
    return S_OK;
}

HRESULT CDShowControl::EnumPins(IBaseFilter* filter)
{
    if (!filter) return E_POINTER;
    IEnumPins* pins = nullptr;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr)) return hr;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_INFO info{};
        if (SUCCEEDED(pin->QueryPinInfo(&info))) {
            plat::DebugLine(L"Pin Info : Name = '%ls', DIR = '%ls'", info.achName,
                            info.dir == PINDIR_INPUT ? L"INPUT" : L"OUTPUT");
            // `QueryPinInfo` AddRefs the owning filter; releasing it here keeps the listing from
            // holding filters alive.
            if (info.pFilter) info.pFilter->Release();
        }
        pin->Release();
    }
    pins->Release();
    return S_OK;
}

HRESULT CDShowControl::ListFilters(IGraphBuilder* graph)
{
    if (!graph) return E_POINTER;
    IEnumFilters* filters = nullptr;
    HRESULT hr = graph->EnumFilters(&filters);
    if (FAILED(hr)) return hr;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
        FILTER_INFO info{};
        if (FAILED(filter->QueryFilterInfo(&info)))
            MessageBoxW(nullptr, L"Could not get the filter info", L"Error", MB_OK | MB_ICONERROR);
        else if (info.pGraph)
            info.pGraph->Release();
        filter->Release();
    }
    filters->Release();
    return S_OK;
}

DWORD CDShowControl::RecordingClock()
{
    m_dwClockLast = GetTickCount();
    // Unsigned subtraction still gives the right span when `GetTickCount` wraps past its 32-bit
    // limit, and the division truncates. For example, a start of 5000 ms and a now of 12500 ms
    // gives 7 seconds.
    m_dwClockSeconds = (m_dwClockLast - m_dwClockStart) / 1000;
    return m_dwClockSeconds;
}
