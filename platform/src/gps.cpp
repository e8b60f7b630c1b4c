// The GPS intermediate driver over the device root's registry.
#include "plat/gps.h"

#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <sstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/device.h"
#include "plat/error.h"
#include "plat/handle.h"
#include "plat/registry.h"
#include "plat/sync.h"
#include "plat/utf.h"
#include "regular_file.h"

namespace {

// Values Source, Position and Path are read under this key in HKEY_LOCAL_MACHINE.
constexpr const WCHAR* kGpsKey = L"Platform\\GPS";
constexpr DWORD kErrorNoData = 232;  // ERROR_NO_DATA
// Larger track files are not read.
constexpr std::uint64_t kMaxTrackBytes = 16u << 20;

struct Fix {
    double lat = 0, lon = 0;
    float alt = 0;
};

// A value that cannot be read gives an empty string. The buffer holds MAX_PATH characters plus the
// terminator.
std::wstring ReadString(const WCHAR* name)
{
    WCHAR text[MAX_PATH + 1] = {};
    if (FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, kGpsKey, name, text, MAX_PATH + 1))) return {};
    return text;
}

// Accepts "lat, lon, alt" with any spacing. Trailing text makes sscanf return 4 and rejects the
// line, and so does "51.5, -0.1", which yields 2. Only latitude and longitude are range-checked,
// and *fix is untouched on failure.
bool ParseFix(const std::string& text, Fix* fix)
{
    double lat = 0, lon = 0, alt = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), " %lf , %lf , %lf %c", &lat, &lon, &alt, &extra) != 3) return false;
    if (lat < -90 || lat > 90 || lon < -180 || lon > 180) return false;
    *fix = {lat, lon, static_cast<float>(alt)};
    return true;
}

// Its fields are set by GPSOpenDevice before Start. After that, a thread publishes a new position
// about once a second of the virtual clock.
class GpsDevice : public plat::KernelObject {
public:
    bool fixes = false;
    std::vector<Fix> track;
    HANDLE newData = nullptr;
    HANDLE stateChange = nullptr;

    void Start()
    {
        thread_ = std::thread([this] { Run(); });
    }
    // exit_ is set under the lock so the waiting predicate in Run cannot miss it before the
    // notify.
    void Stop()
    {
        {
            std::lock_guard lock(lock_);
            exit_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    // Removing the handle stops and joins the thread before the object can be freed.
    void OnClose() override { Stop(); }

    DWORD Position(GPS_POSITION* out, DWORD maximumAgeMs)
    {
        std::lock_guard lock(lock_);
        if (!have_) return kErrorNoData;
        // Unsigned milliseconds: a fill stamped at 5000 and read at 5600 with maximumAgeMs 500 is
        // too old, since 600 > 500.
        if (plat::NowMs() - stampMs_ > maximumAgeMs) return kErrorNoData;
        *out = position_;
        return ERROR_SUCCESS;
    }

private:
    // next starts at the current time, so the first position is published at once. Stepping next
    // by 1000, rather than from the current time, keeps a fixed schedule. If the clock jumps
    // several seconds ahead, the loop fills back to back until next passes the current time.
    void Run()
    {
        std::unique_lock lock(lock_);
        std::size_t index = 0;
        std::uint64_t next = plat::NowMs();
        bool first = true;
        while (!exit_) {
            if (plat::NowMs() < next) {
                plat::WaitUntil(lock, cv_, next, [&] { return exit_; });
                continue;
            }
            Fix fix;
            // A track is replayed in a loop through index modulo its size. Without fixes, fix
            // keeps its zeros, which Fill does not use.
            if (fixes) fix = track.empty() ? fixed_ : track[index++ % track.size()];
            Fill(fix);
            stampMs_ = plat::NowMs();
            have_ = true;
            // The lock is released before signalling so that a reader woken by newData can take it
            // in Position.
            lock.unlock();
            SetEvent(newData);
            // stateChange is signalled only once, after the first position.
            if (first) SetEvent(stateChange);
            first = false;
            lock.lock();
            next += 1000;
        }
    }

    // The UTC time is marked valid on every fill; position fields are added only when the device
    // gives fixes.
    void Fill(const Fix& fix)
    {
        std::memset(&position_, 0, sizeof position_);
        position_.dwVersion = GPS_VERSION_1;
        position_.dwSize = sizeof(GPS_POSITION);
        GetSystemTime(&position_.stUTCTime);
        position_.dwValidFields = GPS_VALID_UTC_TIME;
        if (fixes) {
            position_.dwValidFields |=
                GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE | GPS_VALID_ALTITUDE_WRT_SEA_LEVEL | GPS_VALID_FIX_TYPE;
            position_.dblLatitude = fix.lat;
            position_.dblLongitude = fix.lon;
            position_.flAltitudeWRTSeaLevel = fix.alt;
            position_.FixType = GPS_FIX_3D;
            position_.FixQuality = GPS_FIX_QUALITY_GPS;
            position_.dwSatelliteCount = 6;
        }
    }

public:
    Fix fixed_;

private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool exit_ = false;
    bool have_ = false;
    std::uint64_t stampMs_ = 0;
    GPS_POSITION position_{};
    std::thread thread_;
};

}  // namespace

// Source is compared in lower case. "nofix", "fixed" and "track" each make a device. A fixed or
// track source whose data cannot be read still makes a device, just without fixes. Any other
// value, including empty, fails with ERROR_FILE_NOT_FOUND.
HANDLE GPSOpenDevice(HANDLE newLocationData, HANDLE deviceStateChange, const WCHAR*, DWORD)
{
    std::wstring source = ReadString(L"Source");
    for (auto& c : source) c = static_cast<WCHAR>(std::towlower(c));
    auto device = std::make_shared<GpsDevice>();
    device->newData = newLocationData;
    device->stateChange = deviceStateChange;
    if (source == L"nofix") {
        device->fixes = false;
    } else if (source == L"fixed") {
        device->fixes = true;
        const std::wstring text = ReadString(L"Position");
        if (!ParseFix(plat::ToUtf8(text), &device->fixed_)) {
            plat::DebugLine(L"GPS: \"Position\" = \"%ls\" cannot be read, no fix", text.c_str());
            device->fixes = false;
        }
    } else if (source == L"track") {
        device->fixes = true;
        const std::wstring path = ReadString(L"Path");
        std::string text;
        // The track file is read up to kMaxTrackBytes through the mapped host path. Lines that do
        // not parse are skipped.
        if (auto host = plat::MapDevicePath(path.c_str());
            host && !plat::detail::ReadRegularFile(*host, kMaxTrackBytes, &text)) {
            std::istringstream in(text);
            std::string line;
            Fix fix;
            while (std::getline(in, line))
                if (ParseFix(line, &fix)) device->track.push_back(fix);
        }
        if (device->track.empty()) {
            plat::DebugLine(L"GPS: no position in the track \"%ls\", no fix", path.c_str());
            device->fixes = false;
        }
    } else {
        if (!source.empty() && source != L"none") plat::DebugLine(L"GPS: unknown source \"%ls\", no device", source.c_str());
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // The table holds the device from here on, so the thread started next always has a live
    // object.
    HANDLE handle = plat::InsertHandle(device);
    device->Start();
    return handle;
}

DWORD GPSGetPosition(HANDLE device, GPS_POSITION* position, DWORD maximumAgeMs, DWORD)
{
    auto gps = plat::LookupHandleAs<GpsDevice>(device);
    if (!gps) return ERROR_INVALID_HANDLE;
    // The caller must fill dwVersion and dwSize before asking. Position then overwrites the whole
    // structure with the same values in those fields.
    if (!position || position->dwVersion != GPS_VERSION_1 || position->dwSize != sizeof(GPS_POSITION))
        return ERROR_INVALID_PARAMETER;
    return gps->Position(position, maximumAgeMs);
}

DWORD GPSGetDeviceState(GPS_DEVICE* device)
{
    if (!device || device->dwVersion != GPS_VERSION_1 || device->dwSize != sizeof(GPS_DEVICE))
        return ERROR_INVALID_PARAMETER;
    // Leaves the first 8 bytes, the version and size checked above, as the caller set them.
    std::memset(reinterpret_cast<BYTE*>(device) + 8, 0, sizeof(GPS_DEVICE) - 8);
    device->dwServiceState = SERVICE_STATE_ON;
    device->dwDeviceState = SERVICE_STATE_ON;
    const char16_t name[] = u"GPS1:";
    // The prefix is copied without its terminator; the memset above has already zeroed the rest.
    for (std::size_t i = 0; name[i]; ++i) device->szGPSDriverPrefix[i] = name[i];
    return ERROR_SUCCESS;
}

DWORD GPSCloseDevice(HANDLE device)
{
    // Only GPS device handles are closed here; CloseHandle then runs OnClose, which joins the
    // thread.
    if (!plat::LookupHandleAs<GpsDevice>(device)) return ERROR_INVALID_HANDLE;
    CloseHandle(device);
    return ERROR_SUCCESS;
}
