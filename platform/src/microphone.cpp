// The microphone: 8 kHz 16-bit mono PCM in 20 ms buffers on the platform
// clock: a tone, a WAV file of the device heard in a loop, or silence.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "plat/clock.h"
#include "plat/debug.h"
#include "com_object.h"
#include "plat/dshow_base.h"
#include "plat/dshow_camcorder.h"
#include "plat/file.h"
#include "plat/handle.h"
#include "plat/registry.h"

namespace {

// With 20 ms buffers, kSamplesPerBuffer is 8000 * 20 / 1000 = 160 samples, which is 320 bytes of
// 16-bit mono.
constexpr DWORD kRate = 8000;
constexpr DWORD kBufferMs = 20;
constexpr DWORD kSamplesPerBuffer = kRate * kBufferMs / 1000;

// Any failure to read, or a type other than REG_SZ, gives an empty string.
std::wstring ReadText(HKEY key, const WCHAR* name)
{
    WCHAR text[MAX_PATH] = {};
    // The size passed is one WCHAR short of the zeroed buffer, so the last element stays a
    // terminator even when the stored text has none.
    DWORD type = 0, size = sizeof text - sizeof(WCHAR);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return L"";
    return text;
}

// The first channel of a 16-bit PCM WAV file at 8 kHz (nearest sample);
// empty when the file is not one.
std::vector<short> ReadWave(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    // The file is read whole in one call; a file over 64 MiB is read only up to that size.
    std::vector<BYTE> bytes(std::min<DWORD>(GetFileSize(h, nullptr), 64u << 20));
    DWORD read = 0;
    bool ok = ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
    CloseHandle(h);
    if (!ok || bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
        return {};
    // Both readers take little-endian values from the byte buffer.
    auto u16 = [&](size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
    auto u32 = [&](size_t at) { return static_cast<unsigned>(u16(at) | u16(at + 2) << 16); };
    unsigned channels = 0, rate = 0, bits = 0;
    // Walks the RIFF chunks after the 12-byte header, each an id and a 4-byte length; a length
    // that runs past the buffer is clamped to what remains.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        size_t length = u32(at + 4), body = at + 8;
        if (length > bytes.size() - body)
            length = bytes.size() - body;
        // A non-PCM format tag rejects the file; a data chunk is only used once an earlier fmt
        // chunk gave channels, a rate and 16 bits.
        if (!std::memcmp(&bytes[at], "fmt ", 4) && length >= 16) {
            if (u16(body) != WAVE_FORMAT_PCM)
                return {};
            channels = u16(body + 2), rate = u32(body + 4), bits = u16(body + 14);
        } else if (!std::memcmp(&bytes[at], "data", 4) && channels && rate && bits == 16) {
            // Example: 44100 Hz stereo with 176400 data bytes gives 44100 frames and out = 8000;
            // output sample 1 takes frame 1 * 44100 / 8000 = 5, first channel only.
            size_t frames = length / (2 * channels);
            size_t out = static_cast<size_t>(static_cast<double>(frames) * kRate / rate);
            std::vector<short> pcm(out);
            for (size_t i = 0; i < out; ++i) {
                size_t from = body + (i * rate / kRate) * 2 * channels;
                pcm[i] = static_cast<short>(u16(from));
            }
            return pcm;
        }
        // A chunk of odd length is followed by one pad byte, which this skips.
        at = body + length + (length & 1);
    }
    return {};
}

class Microphone;

class MicrophonePin final : public CBaseOutputPin {
public:
    MicrophonePin(Microphone* filter, CCritSec* lock);
    // Only the major type and subtype are compared, so any format block for PCM audio is accepted.
    HRESULT CheckMediaType(const CMediaType* type) override
    {
        CMediaType mine;
        GetMediaType(0, &mine);
        return type && type->majortype == mine.majortype && type->subtype == mine.subtype ? S_OK
                                                                                          : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* type) override
    {
        if (position != 0)
            return VFW_S_NO_MORE_ITEMS;
        type->Clear();
        type->majortype = MEDIATYPE_Audio;
        type->subtype = MEDIASUBTYPE_PCM;
        type->formattype = FORMAT_WaveFormatEx;
        type->bFixedSizeSamples = TRUE;
        type->lSampleSize = 2;
        // The format is PCM, 1 channel, 8000 Hz, 16000 bytes per second, block align 2, 16 bits,
        // no extra bytes.
        auto* wave = reinterpret_cast<WAVEFORMATEX*>(type->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
        if (!wave)
            return E_OUTOFMEMORY;
        *wave = {WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
        return S_OK;
    }
    const GUID* Category() const override { return &PIN_CATEGORY_CAPTURE; }
};

class Microphone final : public CBaseFilter, public IPersistPropertyBag {
public:
    Microphone() : CBaseFilter(L"Audio Capture", nullptr, &lock_, CLSID_AudioRecord)
    {
        // The filter owns the pin and deletes it in the destructor.
        pin_ = new MicrophonePin(this, &lock_);
    }
    ~Microphone() override
    {
        // The thread is stopped before the pin is deleted, since Loop delivers through pin_.
        StopThread();
        delete pin_;
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // IPersist is answered with the IPersistPropertyBag pointer, which derives from it.
        if (iid == IID_IPersistPropertyBag || iid == IID_IPersist) {
            *out = static_cast<IPersistPropertyBag*>(this);
            AddRef();
            return S_OK;
        }
        return CBaseFilter::QueryInterface(iid, out);
    }
    ULONG AddRef() override { return CBaseFilter::AddRef(); }
    ULONG Release() override { return CBaseFilter::Release(); }
    HRESULT GetClassID(CLSID* clsid) override { return CBaseFilter::GetClassID(clsid); }
    HRESULT InitNew() override { return S_OK; }
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }
    // The device takes no properties: no bag is what the camcorder passes.
    HRESULT Load(IPropertyBag*, IErrorLog*) override { return S_OK; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? pin_ : nullptr; }

    // Pause starts the thread and reads the source; StartThread does nothing when a thread already
    // runs, so pausing from running keeps the same source.
    HRESULT Pause() override
    {
        HRESULT hr = CBaseFilter::Pause();
        if (SUCCEEDED(hr))
            StartThread();
        return hr;
    }
    HRESULT Run(REFERENCE_TIME start) override
    {
        HRESULT hr = CBaseFilter::Run(start);
        // Run only wakes the thread, which itself waits for State_Running and picks up the new
        // start time.
        Wake();
        return hr;
    }
    HRESULT Stop() override
    {
        StopThread();
        return CBaseFilter::Stop();
    }

private:
    // Taking and releasing threadLock_ before notifying means a Loop that has just checked its
    // predicate is already waiting when the notification comes.
    void Wake()
    {
        { std::lock_guard lock(threadLock_); }
        threadCv_.notify_all();
    }

    void StartThread()
    {
        std::lock_guard lock(threadLock_);
        if (thread_.joinable())
            return;
        // exit_ and the source are set while no thread exists, so tone_ and wave_ change only when
        // Loop cannot be reading them.
        exit_ = false;
        LoadSource();
        thread_ = std::thread([this] { Loop(); });
    }

    void StopThread()
    {
        // The thread is moved out under the lock but joined outside it, since Loop needs
        // threadLock_ to see exit_ and return.
        std::thread thread;
        {
            std::lock_guard lock(threadLock_);
            exit_ = true;
            thread = std::move(thread_);
        }
        threadCv_.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // What is heard: read once per run from the registry; without a
    // "Source" the tone, so that a recording has a sound to check.
    void LoadSource()
    {
        // A missing or unknown Source gives the tone; "wave" with a file ReadWave rejects leaves
        // tone_ false and wave_ empty, which Deliver plays as silence.
        tone_ = true;
        wave_.clear();
        std::wstring source;
        std::wstring path;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Platform\\Microphone", 0, 0, &key) == ERROR_SUCCESS) {
            source = ReadText(key, L"Source");
            path = ReadText(key, L"Path");
            RegCloseKey(key);
        }
        // Source is compared without regard to case, so "Wave" and "SILENCE" count.
        for (auto& c : source)
            c = static_cast<WCHAR>(std::towlower(c));
        if (source == L"silence") {
            tone_ = false;
        } else if (source == L"wave") {
            tone_ = false;
            wave_ = ReadWave(path);
            if (wave_.empty())
                plat::DebugLine(L"Microphone: \"%ls\" is no readable 16-bit PCM WAV file; silence", path.c_str());
        }
    }

    void Loop()
    {
        // Loop holds threadLock_ at all times except while delivering a buffer.
        std::unique_lock lock(threadLock_);
        std::uint64_t base = 0, index = 0;
        REFERENCE_TIME runStart = 0;
        bool running = false;
        while (!exit_) {
            if (State() != State_Running) {
                running = false;
                plat::WaitUntil(lock, threadCv_, plat::kNoDeadline,
                                [&] { return exit_ || State() == State_Running; });
                continue;
            }
            // The platform-clock base and buffer index restart whenever running resumes or the
            // filter's start time changes.
            if (!running || StartTime() != runStart) {
                running = true;
                base = plat::NowMs();
                runStart = StartTime();
                index = 0;
            }
            // A buffer is ready once its 20 ms have passed.
            const std::uint64_t due = base + (index + 1) * kBufferMs;
            if (plat::NowMs() < due) {
                plat::WaitUntil(lock, threadCv_, due, [&] { return exit_ || State() != State_Running; });
                continue;
            }
            // The lock is dropped during delivery so Stop and Wake are not held up by it; the
            // stamp is the buffer's start in 100 ns units less runStart, but never later than
            // stream time less one buffer.
            lock.unlock();
            // Stamped with the 20 ms it holds, whenever this thread delivers it.
            Deliver(std::min(static_cast<REFERENCE_TIME>((base + index * kBufferMs) * 10000) - runStart,
                             StreamTime() - static_cast<REFERENCE_TIME>(kBufferMs * 10000)));
            lock.lock();
            ++index;
        }
    }

    void Deliver(REFERENCE_TIME start)
    {
        // now is the buffer's end time, which is also the time handed to stream control.
        const REFERENCE_TIME now = start + kBufferMs * 10000;
        // A buffer withheld by stream control or by an unconnected pin still advances heard_ by
        // 160 samples, so the tone or WAV position keeps pace with time.
        if (!pin_->UpdateStreamControl(now) || !pin_->IsConnected()) {
            heard_ += kSamplesPerBuffer;
            return;
        }
        IMediaSample* sample = nullptr;
        // When no delivery buffer is had, this buffer is dropped.
        if (FAILED(pin_->GetDeliveryBuffer(&sample, kSamplesPerBuffer * 2)))
            return;
        BYTE* bytes = nullptr;
        sample->GetPointer(&bytes);
        auto* pcm = reinterpret_cast<short*>(bytes);
        // heard_ counts samples across buffers and runs, so the 440 Hz tone at amplitude 8000
        // keeps its phase and the WAV loops via the modulo.
        for (DWORD i = 0; i < kSamplesPerBuffer; ++i, ++heard_) {
            if (tone_)
                pcm[i] = static_cast<short>(8000 * std::sin(2 * 3.14159265358979 * 440 * heard_ / kRate));
            else if (!wave_.empty())
                pcm[i] = wave_[heard_ % wave_.size()];
            else
                pcm[i] = 0;
        }
        sample->SetActualDataLength(kSamplesPerBuffer * 2);
        REFERENCE_TIME end = now;
        // A negative start, as early in a run, is stamped as zero; the end time is left as it is.
        if (start < 0)
            start = 0;
        sample->SetTime(&start, &end);
        pin_->Deliver(sample);
        sample->Release();
    }

    CCritSec lock_;
    MicrophonePin* pin_;
    std::mutex threadLock_;
    std::condition_variable threadCv_;
    std::thread thread_;
    bool exit_ = false;
    bool tone_ = false;
    std::vector<short> wave_;
    // Samples made or skipped since the filter was created; LoadSource does not reset it.
    std::uint64_t heard_ = 0;
};

MicrophonePin::MicrophonePin(Microphone* filter, CCritSec* lock)
    : CBaseOutputPin(L"Audio Capture", filter, lock, nullptr, L"Audio Capture")
{
}

// Registers the filter's factory under CLSID_AudioRecord during static initialization.
const bool registered = [] {
    plat::RegisterComClass(CLSID_AudioRecord, plat::detail::MakeObject<Microphone, IBaseFilter>);
    return true;
}();

}  // namespace
