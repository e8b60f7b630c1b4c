// PlaySoundW and the wave-out device, timed by the platform clock; what is
// played can also be written to a record folder of the device root.
#include "plat/sound.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/device.h"
#include "plat/error.h"
#include "plat/registry.h"
#include "plat/utf.h"
#include "regular_file.h"
#include "wave_format.h"

namespace fs = std::filesystem;

namespace {

// Registry key under HKEY_LOCAL_MACHINE whose "Record" value names the device folder that played
// sounds are copied into.
constexpr const WCHAR* kSoundKey = L"Platform\\Sound";
// Standard waveOut volume with both channels at maximum: left in the low word, right in the high
// word.
constexpr DWORD kFullVolume = 0xFFFFFFFF;
// Open handles are kFirstHandle + 4 * n, so the first is 0x10004. Values below kFirstHandle are
// treated as device indexes by IsDeviceIndex.
constexpr std::uintptr_t kFirstHandle = 0x10000;

// ---- Wave files ----

using plat::detail::ValidWaveFormat;
using plat::detail::WaveData;

// Larger wave files are not read.
constexpr std::uint64_t kMaxWaveFileBytes = 64u << 20;
// A synchronous cue holds its caller no longer than this; the rest of a
// longer one plays on.
constexpr std::uint64_t kMaxWaitMs = 2000;

// ReadRegularFile reports success with a false result, hence the negation. This returns true only
// for a file within 64 MiB that ParseWave accepts.
bool ReadWave(const fs::path& path, WaveData* out)
{
    std::vector<std::uint8_t> bytes;
    return !plat::detail::ReadRegularFile(path, kMaxWaveFileBytes, &bytes) &&
           plat::detail::ParseWave(bytes.data(), bytes.size(), out);
}

// Rounds up to whole milliseconds. At 16000 bytes/s, 1001 bytes is 62.56 ms and gives 63. A zero
// byte rate gives 0.
DWORD PlayTimeMs(const WAVEFORMATEX& format, std::size_t bytes)
{
    if (!format.nAvgBytesPerSec) return 0;
    return static_cast<DWORD>((std::uint64_t(bytes) * 1000 + format.nAvgBytesPerSec - 1) / format.nAvgBytesPerSec);
}

// Little-endian: 0x12345678 is written as 78 56 34 12.
void PutU32(std::ofstream& out, std::uint32_t v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
}
void PutU16(std::ofstream& out, std::uint16_t v)
{
    const char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
}

// ---- What was played ----

class Recorder {
public:
    // Logs the sound with its byte count, play time and start time. If a record folder is
    // configured, it also writes a WAV copy. All of this happens under mutex_, so two players
    // cannot pick the same file number in this process.
    void Played(const std::wstring& name, const WAVEFORMATEX& format, const char* samples, DWORD bytes)
    {
        std::lock_guard lock(mutex_);
        played_.push_back({name, bytes, PlayTimeMs(format, bytes), plat::NowMs()});
        if (auto folder = RecordFolder()) Write(*folder, name, format, samples, bytes);
    }
    void Message(HWAVEOUT device, UINT message, DWORD_PTR p1, DWORD_PTR p2)
    {
        std::lock_guard lock(mutex_);
        messages_.push_back({device, message, p1, p2});
    }
    // Returns a copy, so callers can read it while sounds keep being logged.
    std::vector<plat::PlayedSound> Played()
    {
        std::lock_guard lock(mutex_);
        return played_;
    }
    std::vector<plat::WaveOutDriverMessage> Messages()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // Clears only the in-memory lists; files already written stay.
    void Reset()
    {
        std::lock_guard lock(mutex_);
        played_.clear();
        messages_.clear();
    }

private:
    // Read on every sound, so a change to the registry value applies to the next one. A missing
    // value stays silent, an empty value turns recording off, and other read failures or an
    // uncreatable folder are logged.
    static std::optional<fs::path> RecordFolder()
    {
        WCHAR text[MAX_PATH + 1] = {};
        const HRESULT hr = RegistryGetString(HKEY_LOCAL_MACHINE, kSoundKey, L"Record", text, MAX_PATH + 1);
        if (FAILED(hr)) {
            if (hr != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
                plat::DebugLine(L"Sound: \"Record\" cannot be read, nothing recorded");
            return std::nullopt;
        }
        if (!text[0]) return std::nullopt;
        auto host = plat::MapDevicePath(text);
        std::error_code ec;
        if (!host || (!fs::is_directory(*host, ec) && !fs::create_directories(*host, ec))) {
            plat::DebugLine(L"Sound: record folder \"%ls\" cannot be made, nothing recorded", text);
            return std::nullopt;
        }
        return host;
    }

    // Numbered after the highest number there, so that records of several
    // runs into one folder keep their order.
    static void Write(const fs::path& folder, const std::wstring& name, const WAVEFORMATEX& format,
                      const char* samples, DWORD bytes)
    {
        int last = 0;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string file = it->path().filename().string();
            // Only names whose first four characters are digits followed by '-' count. For
            // example, "0007-ring.wav" makes last 7, so the next file starts with "0008-".
            if (file.size() > 5 && file[4] == '-' && std::all_of(file.begin(), file.begin() + 4, ::isdigit))
                last = std::max(last, std::stoi(file.substr(0, 4)));
        }
        char number[8];
        // After 9999, numbering wraps to 0000.
        std::snprintf(number, sizeof number, "%04d-", (last + 1) % 10000);
        std::string file = number + plat::ToUtf8(name);
        // Adds .wav only when the name has no extension. waveOutWrite records named "wave" become
        // "NNNN-wave.wav", while "ring.wav" keeps its name.
        if (fs::path(file).extension().empty()) file += ".wav";
        std::ofstream out(folder / file, std::ios::binary);
        out.write("RIFF", 4);
        // The RIFF size counts everything after the first 8 bytes: 4 for "WAVE", 24 for the fmt
        // chunk, 8 for the data header, plus the samples.
        PutU32(out, 36 + bytes);
        out.write("WAVEfmt ", 8);
        // A 16-byte fmt chunk carrying the PCM fields only; cbSize is not written.
        PutU32(out, 16);
        PutU16(out, format.wFormatTag);
        PutU16(out, format.nChannels);
        PutU32(out, format.nSamplesPerSec);
        PutU32(out, format.nAvgBytesPerSec);
        PutU16(out, format.nBlockAlign);
        PutU16(out, format.wBitsPerSample);
        out.write("data", 4);
        PutU32(out, bytes);
        out.write(samples, bytes);
        if (!out) plat::DebugLine(L"Sound: the record of \"%ls\" could not be written", name.c_str());
    }

    std::mutex mutex_;
    std::vector<plat::PlayedSound> played_;
    std::vector<plat::WaveOutDriverMessage> messages_;
};

// Allocated with new and never deleted, so calls made while other statics are being destroyed
// still reach a live object.
Recorder& Record()
{
    static Recorder* const recorder = new Recorder;
    return *recorder;
}

// ---- PlaySoundW ----

class SoundPlayer {
public:
    // A null sound stops the current one. With SND_NOWAIT, the call refuses while a sound is still
    // playing. Only SND_FILENAME is accepted. A synchronous call waits until the sound's end, at
    // most kMaxWaitMs, or until another Play or stop changes serial_.
    BOOL Play(LPCWSTR sound, DWORD flags)
    {
        std::unique_lock lock(mutex_);
        if (!sound) {
            StopLocked();
            return TRUE;
        }
        if ((flags & SND_NOWAIT) && plat::NowMs() < endMs_) return FALSE;
        if (!(flags & SND_FILENAME)) return FALSE;  // aliases and resources: none here
        auto host = plat::MapDevicePath(sound);
        WaveData wave;
        if (!host || !ReadWave(*host, &wave)) {
            plat::DebugLine(L"PlaySound: \"%ls\" is not a wave file, nothing played", sound);
            return FALSE;
        }
        // Stops the previous sound first, which also wakes a synchronous caller still waiting on
        // it.
        StopLocked();
        // Taken after StopLocked's own increment, so this call's wait ends only on a later Play or
        // stop.
        const std::uint64_t serial = ++serial_;
        endMs_ = plat::NowMs() + PlayTimeMs(wave.format, wave.samples.size());
        Record().Played(host->filename().wstring(), wave.format, wave.samples.data(),
                        static_cast<DWORD>(wave.samples.size()));
        if (!(flags & SND_ASYNC)) {
            // A 5-second sound holds the caller for 2000 ms; a 300 ms sound holds it for 300 ms.
            const std::uint64_t end = std::min(endMs_, plat::NowMs() + kMaxWaitMs);
            plat::WaitUntil(lock, cv_, end, [&] { return serial_ != serial; });
        }
        return TRUE;
    }

    // Decided by time alone: true until the computed end of the last sound, unless a stop came
    // first.
    bool Playing()
    {
        std::lock_guard lock(mutex_);
        return plat::NowMs() < endMs_;
    }

private:
    // The caller must hold mutex_.
    void StopLocked()
    {
        endMs_ = 0;
        ++serial_;
        cv_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::uint64_t endMs_ = 0;
    std::uint64_t serial_ = 0;  // a new sound or a stop ends a synchronous wait
};

SoundPlayer& Player()
{
    static SoundPlayer* const player = new SoundPlayer;
    return *player;
}

// ---- The wave-out device ----

struct Buffer {
    WAVEHDR* header;
    // Platform time in ms at which this buffer finishes playing; Run marks it done then.
    std::uint64_t dueMs;
};

struct OpenDevice {
    WAVEFORMATEX format{};
    LPWAVECALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    // Copied from the driver's default volume when the device is opened. Later changes to the
    // default do not reach it.
    DWORD volume = kFullVolume;
    std::deque<Buffer> queue;  // in play order
    // End time of the last queued buffer; the next buffer starts at the later of now and this. If
    // the queue ends at 1500, it is now 1200, and a 1000 ms buffer arrives, it is due at 2500. If
    // it were now 3000, it would be due at 4000.
    std::uint64_t playedUntilMs = 0;
};

// One driver thread ends every buffer, in due order, and calls back with no
// lock held.
class WaveDriver {
public:
    // Sets stop_ under the lock, wakes Run and joins it, so no callback runs after destruction.
    ~WaveDriver()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // Handles are never reused: the first open gets 0x10004, the next 0x10008. WOM_OPEN is sent on
    // the caller's thread with no lock held.
    MMRESULT Open(HWAVEOUT* out, const WAVEFORMATEX& format, LPWAVECALLBACK callback, DWORD_PTR instance)
    {
        HWAVEOUT handle;
        {
            std::lock_guard lock(mutex_);
            handle = reinterpret_cast<HWAVEOUT>(kFirstHandle + 4 * ++lastHandle_);
            OpenDevice& device = devices_[handle];
            device.format = format;
            device.callback = callback;
            device.instance = instance;
            device.volume = volume_;
        }
        *out = handle;
        if (callback) callback(handle, WOM_OPEN, instance, 0, 0);
        return MMSYSERR_NOERROR;
    }

    // Refused while buffers are still queued. WOM_CLOSE is sent after the device is removed,
    // outside the lock.
    MMRESULT Close(HWAVEOUT handle)
    {
        LPWAVECALLBACK callback;
        DWORD_PTR instance;
        {
            std::lock_guard lock(mutex_);
            auto it = devices_.find(handle);
            if (it == devices_.end()) return MMSYSERR_INVALHANDLE;
            if (!it->second.queue.empty()) return WAVERR_STILLPLAYING;
            callback = it->second.callback;
            instance = it->second.instance;
            devices_.erase(it);
        }
        if (callback) callback(handle, WOM_CLOSE, instance, 0, 0);
        return MMSYSERR_NOERROR;
    }

    bool IsOpen(HWAVEOUT handle)
    {
        std::lock_guard lock(mutex_);
        return devices_.count(handle) != 0;
    }

    // Only toggles WHDR_PREPARED, and refuses a header still in a queue.
    MMRESULT Prepare(HWAVEOUT handle, WAVEHDR* header, UINT size, bool prepare)
    {
        std::lock_guard lock(mutex_);
        if (!devices_.count(handle)) return MMSYSERR_INVALHANDLE;
        if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
        if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        if (prepare)
            header->dwFlags |= WHDR_PREPARED;
        else
            header->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }

    MMRESULT Write(HWAVEOUT handle, WAVEHDR* header, UINT size)
    {
        std::lock_guard lock(mutex_);
        auto it = devices_.find(handle);
        if (it == devices_.end()) return MMSYSERR_INVALHANDLE;
        // A null lpData is allowed only when dwBufferLength is 0.
        if (!header || size < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength))
            return MMSYSERR_INVALPARAM;
        if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
        if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        OpenDevice& device = it->second;
        // WHDR_DONE is cleared and WHDR_INQUEUE set until Run marks the buffer done.
        header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        const std::uint64_t start = std::max(plat::NowMs(), device.playedUntilMs);
        device.playedUntilMs = start + PlayTimeMs(device.format, header->dwBufferLength);
        device.queue.push_back({header, device.playedUntilMs});
        Record().Played(L"wave", device.format, header->lpData, header->dwBufferLength);
        // The driver thread starts with the first write.
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        // Bumping changes_ wakes Run so it can re-check the earliest deadline.
        ++changes_;
        cv_.notify_all();
        return MMSYSERR_NOERROR;
    }

    // A handle below kFirstHandle is a device index, and only 0 is valid; it reads the default
    // volume given to new opens. Any other handle reads that device's own volume.
    MMRESULT GetVolume(HWAVEOUT handle, DWORD* volume)
    {
        if (!volume) return MMSYSERR_INVALPARAM;
        std::lock_guard lock(mutex_);
        if (IsDeviceIndex(handle)) {
            if (reinterpret_cast<std::uintptr_t>(handle) != 0) return MMSYSERR_BADDEVICEID;
            *volume = volume_;
            return MMSYSERR_NOERROR;
        }
        auto it = devices_.find(handle);
        if (it == devices_.end()) return MMSYSERR_INVALHANDLE;
        *volume = it->second.volume;
        return MMSYSERR_NOERROR;
    }

    MMRESULT SetVolume(HWAVEOUT handle, DWORD volume)
    {
        std::lock_guard lock(mutex_);
        if (IsDeviceIndex(handle)) {
            if (reinterpret_cast<std::uintptr_t>(handle) != 0) return MMSYSERR_BADDEVICEID;
            volume_ = volume;
            return MMSYSERR_NOERROR;
        }
        auto it = devices_.find(handle);
        if (it == devices_.end()) return MMSYSERR_INVALHANDLE;
        it->second.volume = volume;
        return MMSYSERR_NOERROR;
    }

    // Only checks the handle. Every message is then logged and answered with MMSYSERR_NOERROR,
    // without being acted on.
    MMRESULT Message(HWAVEOUT handle, UINT message, DWORD_PTR p1, DWORD_PTR p2)
    {
        {
            std::lock_guard lock(mutex_);
            if (IsDeviceIndex(handle)) {
                if (reinterpret_cast<std::uintptr_t>(handle) != 0) return MMSYSERR_BADDEVICEID;
            } else if (!devices_.count(handle)) {
                return MMSYSERR_INVALHANDLE;
            }
        }
        Record().Message(handle, message, p1, p2);
        return MMSYSERR_NOERROR;
    }

    // Restores only the default volume; devices already open keep theirs.
    void Reset()
    {
        std::lock_guard lock(mutex_);
        volume_ = kFullVolume;
    }

private:
    static bool IsDeviceIndex(HWAVEOUT handle) { return reinterpret_cast<std::uintptr_t>(handle) < kFirstHandle; }

    // Each loop finishes at most one buffer: the queue front with the earliest due time across all
    // devices. Only fronts are checked because each queue is in due order. WOM_DONE is called with
    // the lock released, so the callback may call back into the driver.
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            HWAVEOUT due = nullptr;
            std::uint64_t deadline = plat::kNoDeadline;
            for (auto& [handle, device] : devices_) {
                if (!device.queue.empty() && device.queue.front().dueMs < deadline) {
                    deadline = device.queue.front().dueMs;
                    due = handle;
                }
            }
            if (!due || plat::NowMs() < deadline) {
                const std::uint64_t changes = changes_;
                // With nothing queued, the deadline is kNoDeadline and the thread waits for stop
                // or a new write.
                plat::WaitUntil(lock, cv_, deadline, [&] { return stop_ || changes_ != changes; });
                continue;
            }
            OpenDevice& device = devices_[due];
            WAVEHDR* header = device.queue.front().header;
            device.queue.pop_front();
            header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            const LPWAVECALLBACK callback = device.callback;
            const DWORD_PTR instance = device.instance;
            lock.unlock();
            if (callback) callback(due, WOM_DONE, instance, reinterpret_cast<DWORD_PTR>(header), 0);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<HWAVEOUT, OpenDevice> devices_;
    std::uintptr_t lastHandle_ = 0;  // handles are never reused
    DWORD volume_ = kFullVolume;
    // Incremented by Write; Run compares it with the value it saw before waiting.
    std::uint64_t changes_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

// A plain function-local static, so at exit its destructor stops and joins the driver thread.
WaveDriver& Driver()
{
    static WaveDriver driver;
    return driver;
}

}  // namespace

BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD flags) { return Player().Play(sound, flags); }

UINT waveOutGetNumDevs() { return 1; }

MMRESULT waveOutGetDevCapsW(UINT_PTR device, WAVEOUTCAPSW* caps, UINT size)
{
    // Only device 0 and WAVE_MAPPER exist; the caps are fixed: a name, version 0x0100 and 2
    // channels.
    if (device != 0 && device != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof(WAVEOUTCAPSW)) return MMSYSERR_INVALPARAM;
    std::memset(caps, 0, sizeof *caps);
    std::wcscpy(caps->szPname, L"Audio Output");
    caps->vDriverVersion = 0x0100;
    caps->wChannels = 2;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags)
{
    if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    if (!device || !format) return MMSYSERR_INVALPARAM;
    if (!ValidWaveFormat(*format)) return WAVERR_BADFORMAT;
    // Masks out the callback-kind bits of flags. Only CALLBACK_NULL and CALLBACK_FUNCTION are
    // supported.
    const DWORD kind = flags & 0x70000;
    if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION) return MMSYSERR_NOTSUPPORTED;
    if (kind == CALLBACK_FUNCTION && !callback) return MMSYSERR_INVALPARAM;
    return Driver().Open(device, *format, kind == CALLBACK_FUNCTION ? reinterpret_cast<LPWAVECALLBACK>(callback) : nullptr,
                         instance);
}

MMRESULT waveOutClose(HWAVEOUT device) { return Driver().Close(device); }

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    return Driver().Prepare(device, header, size, true);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    return Driver().Prepare(device, header, size, false);
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) { return Driver().Write(device, header, size); }

MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD* volume) { return Driver().GetVolume(device, volume); }
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) { return Driver().SetVolume(device, volume); }

MMRESULT waveOutMessage(HWAVEOUT device, UINT message, DWORD_PTR param1, DWORD_PTR param2)
{
    return Driver().Message(device, message, param1, param2);
}

namespace plat {

std::vector<PlayedSound> PlayedSounds() { return Record().Played(); }
std::vector<WaveOutDriverMessage> WaveOutDriverMessages() { return Record().Messages(); }

// Clears the played-sound and message logs and restores the default wave-out volume.
void ResetSoundRecord()
{
    Record().Reset();
    Driver().Reset();
}

HWAVEOUT OpenWaveOutDevice()
{
    // 8 kHz mono 16-bit PCM: 16000 bytes per second, 2-byte blocks.
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    HWAVEOUT device = nullptr;
    // Opened with no callback. device stays null if waveOutOpen rejects the open.
    waveOutOpen(&device, 0, &format, 0, 0, CALLBACK_NULL);
    return device;
}

bool IsWaveOutDeviceOpen(HWAVEOUT device) { return Driver().IsOpen(device); }

bool IsSoundPlaying() { return Player().Playing(); }

}  // namespace plat
