// The platform's video capture filter over the camera scene: output pins
// "Preview" (YV12), "Capture" (CLJR, never connected; its format sets the
// preview size) and "Still" (IJPG), a sensor thread paced by the platform
// clock and a still thread; the camera's properties; the device search.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "camera_scene.h"
#include "plat/camera.h"
#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/dshow_base.h"
#include "plat/error.h"
#include "plat/handle.h"
#include "plat/registry.h"

namespace {

using plat::camera::Face;

// These are the bounds EvenSize checks for any size set through SetFormat.
constexpr int kMaxWidth = 2560;
constexpr int kMaxHeight = 1920;
// Also the nominal rate in MakeType: AvgTimePerFrame is 10000000 / 15 = 666666 units of 100 ns.
constexpr int kDefaultFps = 15;
constexpr int kMaxFps = 30;
// The still's JPEG stream is kept to what the still buffer was made for.
constexpr std::size_t kMaxStillJpeg = 1843200;
constexpr int kThumbWidth = 320;
constexpr int kThumbHeight = 240;
// Two bytes a pixel for the 320 x 240 thumbnail, 153600 bytes in all, which MakeStill writes right
// after the JPEG stream in the still sample.
constexpr std::size_t kThumbBytes = kThumbWidth * kThumbHeight * 2;
// Brightness check: property 7 value 9 answers whether the scene is bright enough.
constexpr long kBrightnessProperty = 7;
// Checked only on the camera-control face and only when no injected failure applies. The set then
// fails with E_FAIL when MeteredLuma is under kMinMeanLuma.
constexpr long kBrightnessValue = 9;
constexpr int kMinMeanLuma = 40;
// Pause and Run return this until Load has accepted the device.
constexpr HRESULT kNotLoaded = HRESULT_FROM_WIN32(21);  // ERROR_NOT_READY
constexpr HRESULT kNoSuchDevice = HRESULT_FROM_WIN32(55);  // ERROR_DEV_NOT_EXIST

// ---- recorded sets -----------------------------------------------------------

struct Rule {
    Face face;
    long property;
    // A value of -1 makes the rule match every value for that face and property.
    long value;
    HRESULT result;
};

// Guards g_sets and g_rules. The filter's own locks are separate, so these can be read or changed
// while the threads run.
std::mutex g_recordLock;
std::vector<plat::camera::PropertySet> g_sets;
std::vector<Rule> g_rules;

// Rules are searched in the order they were added, and the first match wins. With no match, S_OK
// leaves the decision to the filter's own checks.
HRESULT InjectedResult(Face face, long property, long value)
{
    std::lock_guard lock(g_recordLock);
    for (const Rule& r : g_rules)
        if (r.face == face && r.property == property && (r.value == -1 || r.value == value)) return r.result;
    return S_OK;
}

// Every SetProperty call lands here, failed or not, with its result after the filter's own checks.
void Record(Face face, long property, long value, long flags, HRESULT result)
{
    std::lock_guard lock(g_recordLock);
    g_sets.push_back({face, property, value, flags, result});
}

// Both sides must be even and between 2 and the maximum. For example, 640 x 480 passes, while 641
// x 480 and 2562 x 480 fail. Even sides let YV12's half-width, half-height chroma planes and the w
// * h * 3 / 2 sample size come out whole.
bool EvenSize(int w, int h)
{
    return w >= 2 && h >= 2 && w <= kMaxWidth && h <= kMaxHeight && w % 2 == 0 && h % 2 == 0;
}

// Builds one VIDEOINFOHEADER format with fixed-size samples; topDown gives a negative biHeight.
// When AllocFormatBuffer fails, the type comes back without its format block.
CMediaType MakeType(const GUID& subtype, int width, int height, bool topDown, DWORD sampleSize, WORD bits,
                    DWORD fourcc)
{
    CMediaType t;
    t.majortype = MEDIATYPE_Video;
    t.subtype = subtype;
    t.bFixedSizeSamples = TRUE;
    t.lSampleSize = sampleSize;
    t.formattype = FORMAT_VideoInfo;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(t.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!vih) return t;
    vih->rcSource = {0, 0, width, height};
    vih->rcTarget = vih->rcSource;
    vih->AvgTimePerFrame = 10000000 / kDefaultFps;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = width;
    vih->bmiHeader.biHeight = topDown ? -height : height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = bits;
    vih->bmiHeader.biCompression = fourcc;
    vih->bmiHeader.biSizeImage = sampleSize;
    return t;
}

class CameraFilter;

enum PinKind { kPreview = 0, kCapture = 1, kStill = 2 };

// One class serves all three pins; kind_ picks the subtype, the category and which size in the
// filter a format reads or sets.
class CameraPin final : public CBaseOutputPin, public IAMStreamConfig {
public:
    CameraPin(CameraFilter* filter, CCritSec* lock, PinKind kind, const WCHAR* name);

    // IAMStreamConfig is offered only on the Capture and Still pins, so the preview size is set
    // through the Capture pin's SetFormat.
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IAMStreamConfig && kind_ != kPreview) {
            *out = static_cast<IAMStreamConfig*>(this);
            AddRef();
            return S_OK;
        }
        return CBasePin::QueryInterface(iid, out);
    }
    // Reference counts go to CBasePin, so both interfaces of a pin share one count.
    ULONG AddRef() override { return CBasePin::AddRef(); }
    ULONG Release() override { return CBasePin::Release(); }

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    const GUID* Category() const override
    {
        return kind_ == kPreview ? &PIN_CATEGORY_PREVIEW : kind_ == kCapture ? &PIN_CATEGORY_CAPTURE : &PIN_CATEGORY_STILL;
    }

    HRESULT SetFormat(AM_MEDIA_TYPE* type) override;
    // Reports the sizes the filter now holds, through GetMediaType(0). These can differ from the
    // connected type until the next sample carries the change.
    HRESULT GetFormat(AM_MEDIA_TYPE** type) override
    {
        if (!type) return E_POINTER;
        CMediaType t;
        GetMediaType(0, &t);
        *type = CreateMediaType(&t);
        return *type ? S_OK : E_OUTOFMEMORY;
    }
    // A size of 0 means no capability structure goes with the single type, and GetStreamCaps
    // leaves its last argument untouched.
    HRESULT GetNumberOfCapabilities(int* count, int* size) override
    {
        if (!count || !size) return E_POINTER;
        *count = 1;
        *size = 0;
        return S_OK;
    }
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE*) override
    {
        if (!type) return E_POINTER;
        if (index != 0) return S_FALSE;
        return GetFormat(type);
    }

    // The connection type now follows a new size: the next sample carries it.
    void SetConnectionType(const CMediaType& type) { m_mt.Set(type); }

private:
    // Not owned: the filter creates and deletes its pins.
    CameraFilter* camera_;
    PinKind kind_;
};

class CameraFilter final : public CBaseFilter, public IPersistPropertyBag, public IAMVideoControl {
public:
    CameraFilter() : CBaseFilter(L"Video Capture", nullptr, &lock_, CLSID_VideoCapture)
    {
        pins_[kPreview] = new CameraPin(this, &lock_, kPreview, L"Preview");
        pins_[kCapture] = new CameraPin(this, &lock_, kCapture, L"Capture");
        pins_[kStill] = new CameraPin(this, &lock_, kStill, L"Still");
    }
    // The threads use the pins, so they are joined before the pins are deleted.
    ~CameraFilter() override
    {
        StopThreads();
        for (CameraPin* p : pins_) delete p;
    }

    // The two property faces are members of the filter, and their interface pointers are counted
    // on the filter, so a caller holding one keeps the whole filter alive.
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IPersistPropertyBag || iid == IID_IPersist) {
            *out = static_cast<IPersistPropertyBag*>(this);
        } else if (iid == IID_IAMVideoControl) {
            *out = static_cast<IAMVideoControl*>(this);
        } else if (iid == IID_IAMCameraControl) {
            *out = static_cast<IAMCameraControl*>(&cameraFace_);
        } else if (iid == IID_IAMVideoProcAmp) {
            *out = static_cast<IAMVideoProcAmp*>(&procFace_);
        } else {
            return CBaseFilter::QueryInterface(iid, out);
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return CBaseFilter::AddRef(); }
    ULONG Release() override { return CBaseFilter::Release(); }
    HRESULT GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }

    // ---- IPersistPropertyBag
    HRESULT InitNew() override { return S_OK; }
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }
    // The name is upper-cased before the compare, so "cam1:" is accepted as "CAM1:"; the scene
    // must also be present. loaded_ gates Pause and Run.
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override
    {
        if (!bag) return E_POINTER;
        VARIANT name;
        VariantInit(&name);
        HRESULT hr = bag->Read(L"VCapName", &name, log);
        if (FAILED(hr)) return hr;
        if (name.vt != VT_BSTR || !name.bstrVal) {
            VariantClear(&name);
            return E_INVALIDARG;
        }
        std::wstring driver = name.bstrVal;
        VariantClear(&name);
        for (auto& c : driver) c = static_cast<WCHAR>(std::towupper(c));
        scene_.Refresh();
        if (driver != L"CAM1:" || !scene_.Present()) return kNoSuchDevice;
        loaded_ = true;
        return S_OK;
    }

    // ---- IAMVideoControl
    HRESULT SetMode(IPin* pin, long mode) override
    {
        // Only the Still pin takes modes, and a mode without the trigger flag succeeds and does
        // nothing. Requests are counted, so two quick triggers give two stills.
        if (!pin) return E_POINTER;
        if (pin != static_cast<IPin*>(pins_[kStill])) return E_INVALIDARG;
        if (!(mode & VideoControlFlag_Trigger)) return S_OK;
        if (State() != State_Running) return VFW_E_NOT_RUNNING;
        // "Still" = 0: a sensor whose still capture is broken; the preview runs on.
        if (DWORD still = 1; SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, plat::cam::kCameraKey, L"Still", &still)) &&
                             still == 0) {
            // still starts at 1, so only a stored 0 reaches here; a missing or unreadable value
            // leaves stills working.
            plat::DebugLine(L"Camera: the still capture fails (\"Still\" is 0)");
            return E_FAIL;
        }
        {
            // Raised under threadLock_ so that StillLoop's wait predicate, checked under the same
            // lock, cannot miss it.
            std::lock_guard lock(threadLock_);
            ++stillRequests_;
        }
        threadCv_.notify_all();
        return S_OK;
    }

    // ---- filter
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override { return n >= 0 && n < 3 ? pins_[n] : nullptr; }

    // The threads also start on Pause, though the sensor frames only once the state is running.
    // StartThreads does nothing when they already run.
    HRESULT Pause() override
    {
        if (!loaded_) return kNotLoaded;
        const HRESULT hr = CBaseFilter::Pause();
        if (FAILED(hr)) return hr;
        StartThreads();
        Wake();
        return hr;
    }
    HRESULT Run(REFERENCE_TIME start) override
    {
        if (!loaded_) return kNotLoaded;
        const HRESULT hr = CBaseFilter::Run(start);
        if (FAILED(hr)) return hr;
        StartThreads();
        Wake();
        return hr;
    }
    HRESULT Stop() override
    {
        // The threads end before Stop returns: no sample is in a callback after it.
        StopThreads();
        return CBaseFilter::Stop();
    }

    // ---- sizes
    void SetPreviewSize(int w, int h)
    {
        // Sizes are read afresh for each frame and each still, so a SetFormat takes effect at the
        // next one.
        std::lock_guard lock(sizeLock_);
        previewW_ = w;
        previewH_ = h;
    }
    void SetStillSize(int w, int h)
    {
        std::lock_guard lock(sizeLock_);
        stillW_ = w;
        stillH_ = h;
    }
    std::pair<int, int> PreviewSize()
    {
        std::lock_guard lock(sizeLock_);
        return {previewW_, previewH_};
    }
    std::pair<int, int> StillSize()
    {
        std::lock_guard lock(sizeLock_);
        return {stillW_, stillH_};
    }

    // ---- properties
    HRESULT SetProperty(Face face, long property, long value, long flags)
    {
        // The injected result comes first. The special values act only when it is S_OK and on the
        // camera-control face, and the value is stored only on success. For property 3: value 13
        // sets zoom 1.3; 815 asks for 15 fps; 899 asks for 120, clamped to 30; 800 sets 0, so Rate
        // reads the registry.
        HRESULT result = InjectedResult(face, property, value);
        if (result == S_OK && face == Face::CameraControl) {
            if (property == 3 && value >= 10 && value <= 19) {
                zoom_ = 1.0 + (value - 10) * 0.1;
            } else if (property == 3 && value >= 800 && value <= 899) {
                // 800 goes back to the sensor's own rate.
                const int fps = value == 800 ? 0 : value == 899 ? 120 : static_cast<int>(value - 800);
                fps_ = std::min(fps, kMaxFps);
                // Wakes the sensor so that its wait ends and the new rate restarts the rhythm.
                Wake();
            } else if (property == 3 && value == 707) {
                scene_.Refresh();
                if (!scene_.FocusWorks()) result = E_FAIL;
            } else if (property == kBrightnessProperty && value == kBrightnessValue) {
                if (MeteredLuma() < kMinMeanLuma) result = E_FAIL;
            }
        }
        Record(face, property, value, flags, result);
        if (SUCCEEDED(result)) {
            std::lock_guard lock(propLock_);
            auto& store = face == Face::CameraControl ? cameraValues_ : procValues_;
            store[property] = {value, flags};
        }
        return result;
    }
    // A property never set successfully on that face gives E_INVALIDARG.
    HRESULT GetProperty(Face face, long property, long* value, long* flags)
    {
        if (!value || !flags) return E_POINTER;
        std::lock_guard lock(propLock_);
        auto& store = face == Face::CameraControl ? cameraValues_ : procValues_;
        auto it = store.find(property);
        if (it == store.end()) return E_INVALIDARG;
        *value = it->second.first;
        *flags = it->second.second;
        return S_OK;
    }

private:
    // Binds one interface to one face. Every call, QueryInterface and reference counts included,
    // goes to the owner.
    template <typename I, Face F>
    class PropertyFace final : public I {
    public:
        explicit PropertyFace(CameraFilter* owner) : owner_(owner) {}
        HRESULT QueryInterface(REFIID iid, void** out) override { return owner_->QueryInterface(iid, out); }
        ULONG AddRef() override { return owner_->AddRef(); }
        ULONG Release() override { return owner_->Release(); }
        HRESULT Set(long property, long value, long flags) override
        {
            return owner_->SetProperty(F, property, value, flags);
        }
        HRESULT Get(long property, long* value, long* flags) override
        {
            return owner_->GetProperty(F, property, value, flags);
        }

    private:
        CameraFilter* owner_;
    };

    // Taking and dropping threadLock_ before the notify matters. A thread that has checked its
    // predicate holds the lock until it blocks, so the notify cannot fall between its check and
    // its wait and be lost. This holds even for changes made outside the lock, such as fps_.
    void Wake()
    {
        { std::lock_guard lock(threadLock_); }
        threadCv_.notify_all();
    }

    // threadControl_ keeps StartThreads and StopThreads from overlapping; a joinable sensor_ means
    // both threads are already running.
    void StartThreads()
    {
        std::lock_guard lock(threadControl_);
        if (sensor_.joinable()) return;
        {
            std::lock_guard l(threadLock_);
            exit_ = false;
        }
        sensor_ = std::thread([this] { SensorLoop(); });
        still_ = std::thread([this] { StillLoop(); });
    }

    // Pending still requests are dropped. The joins happen without threadLock_, which both loops
    // need in order to see exit_ and return.
    void StopThreads()
    {
        std::lock_guard lock(threadControl_);
        {
            std::lock_guard l(threadLock_);
            exit_ = true;
            stillRequests_ = 0;
        }
        threadCv_.notify_all();
        if (sensor_.joinable()) sensor_.join();
        if (still_.joinable()) still_.join();
    }

    // Holds threadLock_ except while a frame is being made, so the waits and exit_ are always seen
    // under the lock.
    void SensorLoop()
    {
        std::unique_lock lock(threadLock_);
        std::uint64_t base = 0;
        std::uint64_t index = 0;
        REFERENCE_TIME runStart = 0;
        int fps = 0;
        bool running = false;
        while (!exit_) {
            if (State() != State_Running) {
                running = false;
                plat::WaitUntil(lock, threadCv_, plat::kNoDeadline,
                                [&] { return exit_ || State() == State_Running; });
                continue;
            }
            // Asked for on the way, or the root's changed: at the next frame.
            const int asked = fps_.load();
            // The rhythm restarts on a new run, a new rate, or a new start time from Run.
            if (const int rate = Rate(asked); !running || fps != rate || StartTime() != runStart) {
                // A new run or rate: the first frame now, then one each period.
                running = true;
                fps = rate;
                base = plat::NowMs();
                runStart = StartTime();
                index = 0;
            }
            // Each due time is worked out from the base rather than from the last frame, so
            // rounding does not pile up: at 15 fps, frame 3 is due at base + 200 ms.
            const std::uint64_t due = base + index * 1000 / static_cast<std::uint64_t>(fps);
            if (plat::NowMs() < due) {
                // Wakes early on exit, on leaving the running state or on a new asked rate, then
                // loops to check again.
                plat::WaitUntil(lock, threadCv_, due,
                                [&] { return exit_ || State() != State_Running || fps_.load() != asked; });
                continue;
            }
            // The lock is released while rendering and delivering, so SetMode, Wake and
            // StopThreads are not held up by a frame.
            lock.unlock();
            // Stamped with its place in the sensor's rhythm, not with the
            // moment this thread got round to it.
            const auto dueUnits = static_cast<REFERENCE_TIME>(base * 10000 + index * 10000000 /
                                                              static_cast<std::uint64_t>(fps));
            // Milliseconds times 10000 give 100 ns units, so frame 3 at 15 fps is stamped base *
            // 10000 + 2000000. The stamp relative to runStart is capped at StreamTime().
            MakeFrame(fps, std::min(dueUnits - runStart, StreamTime()));
            lock.lock();
            // Frames missed while busy are skipped, as a sensor does.
            const std::uint64_t now = plat::NowMs();
            // At 15 fps with the base at 0, a frame ending at 500 ms sets index to max(index + 1,
            // 500 * 15 / 1000 + 1) = 8. Coming from index 5, frames 6 and 7 are skipped.
            index = std::max(index + 1, (now - base) * static_cast<std::uint64_t>(fps) / 1000 + 1);
        }
    }

    // The rate asked for, else the sensor's own: the device root's
    // "FrameRate" (1 to 30), else 15.
    static int Rate(int asked)
    {
        // A registry rate of 0 or a failed read gives 15, and a rate of 45 gives 30.
        if (asked > 0) return asked;
        DWORD rate = 0;
        if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, plat::cam::kCameraKey, L"FrameRate", &rate)) || rate < 1)
            return kDefaultFps;
        return static_cast<int>(std::min<DWORD>(rate, kMaxFps));
    }

    // The light metered on the scene as it is when asked, as a sensor's
    // meter does: a change the sensor thread has not yet framed counts.
    int MeteredLuma()
    {
        // Renders a 64 x 48 YV12 frame at the present zoom and frame number without advancing
        // frameNumber_. Only its Y plane, the first 64 * 48 bytes, is averaged.
        constexpr int kW = 64, kH = 48;
        scene_.Refresh();
        std::vector<std::uint8_t> frame(kW * kH * 3 / 2);
        scene_.RenderYv12(kW, kH, zoom_, frameNumber_, frame.data());
        std::uint64_t sum = 0;
        for (int i = 0; i < kW * kH; ++i) sum += frame[static_cast<std::size_t>(i)];
        return static_cast<int>(sum / (kW * kH));
    }

    // The frame is rendered into scratch_ even when nothing takes it, so frameNumber_ and the
    // scene move on whether or not the preview is connected and streaming.
    void MakeFrame(int fps, REFERENCE_TIME streamTime)
    {
        scene_.Refresh();
        const auto [w, h] = PreviewSize();
        // Stream control is updated on all three pins using the preview's time.
        for (CameraPin* p : pins_) p->UpdateStreamControl(streamTime);
        CameraPin* pin = pins_[kPreview];
        const long size = static_cast<long>(w) * h * 3 / 2;
        IMediaSample* sample = nullptr;
        std::uint8_t* buffer = nullptr;
        const bool deliver = pin->IsConnected() && pin->StreamOn() && SUCCEEDED(pin->GetDeliveryBuffer(&sample, size));
        if (deliver) {
            sample->GetPointer(&buffer);
        } else {
            scratch_.resize(static_cast<std::size_t>(size));
            buffer = scratch_.data();
        }
        scene_.RenderYv12(w, h, zoom_, frameNumber_++, buffer);
        if (!deliver) return;
        REFERENCE_TIME start = streamTime;
        // One frame period long, which is 666666 units at 15 fps.
        REFERENCE_TIME end = streamTime + 10000000 / fps;
        sample->SetTime(&start, &end);
        sample->SetActualDataLength(size);
        if (w != deliveredW_ || h != deliveredH_) {
            // The size changed since the last sample: the new type goes in-band.
            CMediaType type = MakeType(MEDIASUBTYPE_YV12, w, h, false, static_cast<DWORD>(size), 12,
                                       MAKEFOURCC('Y', 'V', '1', '2'));
            const VIDEOINFOHEADER* now = VideoInfoOf(pin->CurrentMediaType());
            // On the first sample the type is attached only when the connected one differs in
            // size; after that, any size change attaches it.
            if (deliveredW_ != 0 || !now || now->bmiHeader.biWidth != w || now->bmiHeader.biHeight != h) {
                sample->SetMediaType(&type);
                pin->SetConnectionType(type);
            }
            deliveredW_ = w;
            deliveredH_ = h;
        }
        pin->Deliver(sample);
        // Deliver has had its turn with the sample; this drops the reference GetDeliveryBuffer
        // gave.
        sample->Release();
    }

    // When idle, the thread prepares the scene at the still and thumbnail sizes, then waits for a
    // request. After each still it prepares again, unless another request is pending, in which
    // case the wait returns at once.
    void StillLoop()
    {
        std::unique_lock lock(threadLock_);
        bool prepared = false;
        while (!exit_) {
            if (!prepared && stillRequests_ == 0) {
                // The scene at the still's size is made while nobody waits
                // for it, as a sensor that streams has its picture at hand.
                lock.unlock();
                scene_.Refresh();
                const auto [w, h] = StillSize();
                scene_.Prepare(w, h, zoom_);
                scene_.Prepare(kThumbWidth, kThumbHeight, zoom_);
                lock.lock();
                prepared = true;
                continue;
            }
            plat::WaitUntil(lock, threadCv_, plat::kNoDeadline, [&] { return exit_ || stillRequests_ > 0; });
            if (exit_) break;
            --stillRequests_;
            lock.unlock();
            MakeStill();
            lock.lock();
            prepared = false;  // a folder has moved on to its next picture
        }
    }

    // Zoom and frame number are read once so that the JPEG and its thumbnail show the same
    // picture. Qualities 90, 80 and so on down to 10 are tried in turn, and the first stream that
    // fits kMaxStillJpeg is kept.
    void MakeStill()
    {
        scene_.Refresh();
        const auto [w, h] = StillSize();
        const double zoom = zoom_;
        const std::uint32_t frame = frameNumber_;
        const auto rendered = scene_.RenderRgb(w, h, zoom, frame);
        const plat::cam::RgbPicture& scene = *rendered;
        std::vector<std::uint8_t> jpeg;
        for (int quality = 90; quality >= 10; quality -= 10) {
            jpeg = plat::cam::EncodeJpeg(scene, quality);
            if (!jpeg.empty() && jpeg.size() <= kMaxStillJpeg) break;
        }
        if (jpeg.empty() || jpeg.size() > kMaxStillJpeg) {
            plat::DebugLine(L"Camera: the still could not be encoded");
            // Returning here skips NextPicture, so the scene does not move on to its next picture.
            return;
        }
        const auto thumb = scene_.RenderRgb(kThumbWidth, kThumbHeight, zoom, frame);
        CameraPin* pin = pins_[kStill];
        const REFERENCE_TIME streamTime = StreamTime();
        pin->UpdateStreamControl(streamTime);
        if (pin->IsConnected() && pin->StreamOn()) {
            // The sample holds the JPEG and then the thumbnail. The buffer asked for is at least w
            // * h * 2, the size GetMediaType advertises, while the actual length is only what was
            // written.
            const long total = static_cast<long>(jpeg.size() + kThumbBytes);
            const long size = std::max(total, static_cast<long>(w) * h * 2);
            IMediaSample* sample = nullptr;
            if (SUCCEEDED(pin->GetDeliveryBuffer(&sample, size))) {
                BYTE* buffer = nullptr;
                sample->GetPointer(&buffer);
                std::memcpy(buffer, jpeg.data(), jpeg.size());
                plat::cam::RgbToPlanar422(*thumb, buffer + jpeg.size());
                sample->SetActualDataLength(total);
                REFERENCE_TIME start = streamTime;
                // A still is stamped as a single instant, one unit long.
                REFERENCE_TIME end = streamTime + 1;
                sample->SetTime(&start, &end);
                pin->Deliver(sample);
                sample->Release();
            }
        }
        // Reached whether or not the still was delivered.
        scene_.NextPicture();
    }

    // The filter's lock, shared with its pins through their constructors.
    CCritSec lock_;
    CameraPin* pins_[3] = {};
    PropertyFace<IAMCameraControl, Face::CameraControl> cameraFace_{this};
    PropertyFace<IAMVideoProcAmp, Face::VideoProcAmp> procFace_{this};
    std::atomic<bool> loaded_{false};
    plat::cam::Scene scene_;

    std::mutex sizeLock_;
    int previewW_ = 320;
    int previewH_ = 240;
    int stillW_ = 1280;
    int stillH_ = 960;
    // Stays 0 until the first sample, which MakeFrame reads as nothing delivered yet.
    int deliveredW_ = 0;  // sensor thread only
    int deliveredH_ = 0;
    std::vector<std::uint8_t> scratch_;
    std::atomic<std::uint32_t> frameNumber_{0};  // the sensor counts, the still thread reads

    std::atomic<double> zoom_{1.0};
    std::atomic<int> fps_{0};  // 0: the sensor's own rate
    std::mutex propLock_;
    std::map<long, std::pair<long, long>> cameraValues_;
    std::map<long, std::pair<long, long>> procValues_;

    // threadControl_ orders starting and stopping. threadLock_ guards exit_ and stillRequests_ and
    // goes with threadCv_ for both loops' waits.
    std::mutex threadControl_;
    std::mutex threadLock_;
    std::condition_variable threadCv_;
    bool exit_ = false;
    int stillRequests_ = 0;
    std::thread sensor_;
    std::thread still_;
};

CameraPin::CameraPin(CameraFilter* filter, CCritSec* lock, PinKind kind, const WCHAR* name)
    : CBaseOutputPin(name, filter, lock, nullptr, name), camera_(filter), kind_(kind)
{
}

// One type per pin, at position 0. The Still pin offers IJPG, top-down, w * h * 2 bytes. Preview
// and Capture share the preview size at w * h * 3 / 2 bytes, which is 115200 for 320 x 240.
HRESULT CameraPin::GetMediaType(int position, CMediaType* type)
{
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    if (kind_ == kStill) {
        const auto [w, h] = camera_->StillSize();
        *type = MakeType(MEDIASUBTYPE_IJPG, w, h, true, static_cast<DWORD>(w) * h * 2, 24, MAKEFOURCC('I', 'J', 'P', 'G'));
    } else {
        const auto [w, h] = camera_->PreviewSize();
        const DWORD size = static_cast<DWORD>(w) * h * 3 / 2;
        *type = kind_ == kPreview ? MakeType(MEDIASUBTYPE_YV12, w, h, false, size, 12, MAKEFOURCC('Y', 'V', '1', '2'))
                                  : MakeType(MEDIASUBTYPE_CLJR, w, h, false, size, 8, MAKEFOURCC('C', 'L', 'J', 'R'));
    }
    return S_OK;
}

// Compares only the major type, the subtype and the presence of a VIDEOINFOHEADER, so a type of
// any size passes.
HRESULT CameraPin::CheckMediaType(const CMediaType* type)
{
    if (!type) return E_POINTER;
    CMediaType mine;
    GetMediaType(0, &mine);
    if (!(type->majortype == MEDIATYPE_Video) || !(type->subtype == mine.subtype) || !VideoInfoOf(*type))
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

// The sign of biHeight is dropped, so -480 and 480 both give 480. The Capture and Preview kinds
// set the preview size, which reaches the preview connection in-band at the next frame; a
// connected Still pin takes the new type at once.
HRESULT CameraPin::SetFormat(AM_MEDIA_TYPE* type)
{
    if (!type) return E_POINTER;
    const VIDEOINFOHEADER* vih = VideoInfoOf(*type);
    const GUID& want = kind_ == kStill ? MEDIASUBTYPE_IJPG : kind_ == kCapture ? MEDIASUBTYPE_CLJR : MEDIASUBTYPE_YV12;
    if (!vih || !(type->majortype == MEDIATYPE_Video) || !(type->subtype == want)) return VFW_E_INVALIDMEDIATYPE;
    const int w = vih->bmiHeader.biWidth;
    const int h = vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
    if (!EvenSize(w, h)) return VFW_E_INVALIDMEDIATYPE;
    if (kind_ == kStill) {
        camera_->SetStillSize(w, h);
        if (IsConnected()) SetConnectionType(CMediaType(*type));
    } else {
        camera_->SetPreviewSize(w, h);
    }
    return S_OK;
}

// nothrow turns a failed allocation into E_OUTOFMEMORY instead of an exception.
HRESULT MakeCamera(REFIID iid, void** out)
{
    auto* camera = new (std::nothrow) CameraFilter;
    if (!camera) return E_OUTOFMEMORY;
    const HRESULT hr = camera->QueryInterface(iid, out);
    static_cast<IBaseFilter*>(camera)->Release();
    return hr;
}

// Runs when this file's statics are initialized, registering MakeCamera for CLSID_VideoCapture.
const bool registered = [] {
    plat::RegisterComClass(CLSID_VideoCapture, MakeCamera);
    return true;
}();

// ---- the device search ---------------------------------------------------------

struct DeviceSearch : plat::KernelObject {};

}  // namespace

namespace plat::camera {

// Returns a copy taken under the lock.
std::vector<PropertySet> RecordedSets()
{
    std::lock_guard lock(g_recordLock);
    return g_sets;
}

void ClearRecordedSets()
{
    std::lock_guard lock(g_recordLock);
    g_sets.clear();
}

// Any rule for the same face, property and value is removed first, so a later call replaces an
// earlier one, and S_OK only removes. Here a value of -1 is compared exactly, not used as a
// wildcard.
void FailSet(Face face, long property, long value, HRESULT result)
{
    std::lock_guard lock(g_recordLock);
    g_rules.erase(std::remove_if(g_rules.begin(), g_rules.end(),
                                 [&](const Rule& r) { return r.face == face && r.property == property && r.value == value; }),
                  g_rules.end());
    if (result != S_OK) g_rules.push_back({face, property, value, result});
}

void ClearFailures()
{
    std::lock_guard lock(g_recordLock);
    g_rules.clear();
}

}  // namespace plat::camera

namespace plat {

bool IsDeviceSearchHandle(HANDLE handle)
{
    return LookupHandleAs<DeviceSearch>(handle) != nullptr;
}

}  // namespace plat

// There is only one device, CAM1:. A search by GUID matches the camera class. In a search by
// legacy name, "cam*" becomes "CAM*" with the star at 3, and "CAM" matches the first three letters
// of CAM1:. Any other search type matches nothing, and a match also needs CameraConfigured.
HANDLE FindFirstDevice(DeviceSearchType type, LPCVOID param, PDEVMGR_DEVICE_INFORMATION info)
{
    if (!param || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool matches = false;
    if (type == DeviceSearchByGuid) {
        matches = *static_cast<const GUID*>(param) == GUID_CameraDeviceClass;
    } else if (type == DeviceSearchByLegacyName) {
        // A name with '*' matches every name that starts as it does before the '*'.
        std::wstring pattern = static_cast<const WCHAR*>(param);
        for (auto& c : pattern) c = static_cast<WCHAR>(std::towupper(c));
        const std::wstring name = L"CAM1:";
        const auto star = pattern.find(L'*');
        matches = star == std::wstring::npos ? pattern == name : name.compare(0, star, pattern, 0, star) == 0;
    }
    if (matches) matches = plat::cam::CameraConfigured();
    if (!matches) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return INVALID_HANDLE_VALUE;
    }
    // The caller's dwSize survives the clearing of the record.
    const DWORD size = info->dwSize;
    std::memset(info, 0, sizeof(*info));
    info->dwSize = size;
    std::wcscpy(info->szLegacyName, L"CAM1:");
    std::wcscpy(info->szDeviceKey, L"Drivers\\BuiltIn\\Camera");
    std::wcscpy(info->szDeviceName, L"CAM1:");
    std::wcscpy(info->szBusName, L"BuiltIn");
    // The handle holds an empty DeviceSearch, which is how IsDeviceSearchHandle recognizes it.
    return plat::InsertHandle(std::make_shared<DeviceSearch>());
}
