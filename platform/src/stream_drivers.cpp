// The accelerometer and camera stream drivers.
#include <atomic>
#include <cwctype>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "camera_scene.h"
#include "plat/debug.h"
#include "plat/device_io.h"
#include "plat/error.h"
#include "plat/handle.h"
#include "plat/registry.h"

namespace {

// Codes the accelerometer driver accepts. kRegister hands out kRegistrationWord, which kSensorOn,
// kSensorOff and kRelease must pass back; the camera takes only kCameraPower.
constexpr DWORD kRegister = 1300;
constexpr DWORD kSensorOn = 1102;
constexpr DWORD kSensorOff = 1103;
constexpr DWORD kReadAxes = 1014;
constexpr DWORD kRelease = 1200;
constexpr DWORD kCameraPower = 777;
constexpr DWORD kRegistrationWord = 0x4C554D31;  // any non-zero word will do
constexpr DWORD kGenFailure = 31;                // ERROR_GEN_FAILURE

std::mutex g_lock;
// Pairs of upper-cased driver name and code marked by FailDeviceControl; DeviceIoControl fails
// these with kGenFailure before doing anything else.
std::set<std::pair<std::wstring, DWORD>> g_failing;
// -1 until the camera gets its first power call, then 0 or 1 as last set.
std::atomic<int> g_cameraPower{-1};
std::atomic<bool> g_registered{false};

struct Driver : plat::KernelObject {
    explicit Driver(std::wstring n) : name(std::move(n)) {}
    std::wstring name;
};

std::wstring Upper(std::wstring s)
{
    // Names are compared upper-cased, so "acs1:" and "ACS1:" reach the same driver and match the
    // same failing entries.
    for (auto& c : s) c = static_cast<WCHAR>(std::towupper(c));
    return s;
}

bool Failing(const std::wstring& driver, DWORD code)
{
    std::lock_guard lock(g_lock);
    return g_failing.count({driver, code}) != 0;
}

std::wstring AxesText()
{
    WCHAR text[64] = {};
    // A failed registry read counts as axes 0,0,0, so the accelerometer then counts as present.
    if (FAILED(RegistryGetString(HKEY_LOCAL_MACHINE, plat::kAccelerometerKey, L"Axes", text, 64))) return L"0,0,0";
    return text;
}

// "x,y,z" with each in -128..127; anything else reads as 0, 0, 0 with a log line.
void ReadAxes(LONG axes[3])
{
    const std::wstring text = AxesText();
    axes[0] = axes[1] = axes[2] = 0;
    long v[3];
    wchar_t extra = 0;
    // The trailing %lc catches extra text: "1,2,3" scans 3 fields and is taken, while "1,2,3x"
    // scans 4, "1,2" scans 2 and "200,0,0" is out of range, so each of those reads as 0,0,0.
    if (std::swscanf(text.c_str(), L"%ld,%ld,%ld%lc", &v[0], &v[1], &v[2], &extra) != 3 || v[0] < -128 ||
        v[0] > 127 || v[1] < -128 || v[1] > 127 || v[2] < -128 || v[2] > 127) {
        plat::DebugLine(L"Accelerometer: \"Axes\" = \"%ls\" cannot be read, 0,0,0", text.c_str());
        return;
    }
    for (int i = 0; i < 3; ++i) axes[i] = static_cast<LONG>(v[i]);
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

bool WordIn(LPVOID in, DWORD inSize, DWORD* word)
{
    // Needs at least four bytes of input and reads the first DWORD.
    if (!in || inSize < sizeof(DWORD)) return false;
    *word = *static_cast<DWORD*>(in);
    return true;
}

}  // namespace

namespace plat {

void FailDeviceControl(const WCHAR* driver, DWORD code, bool fail)
{
    std::lock_guard lock(g_lock);
    if (fail)
        g_failing.insert({Upper(driver), code});
    else
        g_failing.erase({Upper(driver), code});
}

int CameraDriverPower() { return g_cameraPower; }

bool OpenStreamDriver(LPCWSTR name, HANDLE* handle)
{
    if (!name) return false;
    std::wstring n = Upper(name);
    // One leading slash or backslash is dropped, so "\acs1:" becomes "ACS1:".
    if (!n.empty() && (n[0] == L'\\' || n[0] == L'/')) n.erase(0, 1);
    // Only names of three letters, a digit and a colon are treated as stream drivers. True means
    // the name was answered, either with a handle or with ERROR_FILE_NOT_FOUND.
    if (n.size() != 5 || n[4] != L':' || !std::iswdigit(n[3]) || !std::iswalpha(n[0]) || !std::iswalpha(n[1]) ||
        !std::iswalpha(n[2]))
        return false;
    bool present = false;
    // Only ACS1: and CAM1: can be present; any other well-formed name such as "COM1:" gets
    // INVALID_HANDLE_VALUE. The accelerometer is absent when Axes reads NONE in any letter case.
    if (n == L"ACS1:")
        present = Upper(AxesText()) != L"NONE";
    else if (n == L"CAM1:")
        present = cam::CameraConfigured();
    if (!present) {
        *handle = INVALID_HANDLE_VALUE;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return true;
    }
    *handle = InsertHandle(std::make_shared<Driver>(n));
    return true;
}

}  // namespace plat

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                     LPDWORD bytesReturned, LPOVERLAPPED)
{
    auto driver = plat::LookupHandleAs<Driver>(device);
    if (!driver) return Fail(ERROR_INVALID_HANDLE);
    if (bytesReturned) *bytesReturned = 0;
    // Checked before the camera branch, so a failing entry affects both drivers.
    if (Failing(driver->name, code)) return Fail(kGenFailure);
    DWORD word = 0;
    if (driver->name == L"CAM1:") {
        if (code != kCameraPower) return Fail(ERROR_NOT_SUPPORTED);
        if (!in || inSize < 1) return Fail(ERROR_INVALID_PARAMETER);
        // Any non-zero first byte turns power on, and CameraDriverPower then reports 1.
        g_cameraPower = *static_cast<BYTE*>(in) ? 1 : 0;
        return TRUE;
    }
    switch (code) {
    case kRegister:
        // Registration expects an input word of 5 and room for one output DWORD, which receives
        // the registration word.
        if (!WordIn(in, inSize, &word) || word != 5 || !out || outSize < sizeof(DWORD))
            return Fail(ERROR_INVALID_PARAMETER);
        *static_cast<DWORD*>(out) = kRegistrationWord;
        g_registered = true;
        if (bytesReturned) *bytesReturned = sizeof(DWORD);
        return TRUE;
    case kSensorOn:
    case kSensorOff:
    case kRelease:
        if (!WordIn(in, inSize, &word) || word != kRegistrationWord) return Fail(ERROR_INVALID_PARAMETER);
        if (code == kRelease) g_registered = false;
        // The output word is optional for these codes; without room for it they still succeed,
        // with zero bytes returned.
        if (out && outSize >= sizeof(DWORD)) {
            *static_cast<DWORD*>(out) = 1;
            if (bytesReturned) *bytesReturned = sizeof(DWORD);
        }
        return TRUE;
    case kReadAxes: {
        // Needs room for three 4-byte words holding x, y and z, each in -128..127. No registration
        // word is needed to read them.
        if (!out || outSize < 3 * sizeof(DWORD)) return Fail(ERROR_INVALID_PARAMETER);
        LONG axes[3];
        ReadAxes(axes);
        auto* words = static_cast<LONG*>(out);
        for (int i = 0; i < 3; ++i) words[i] = axes[i];
        if (bytesReturned) *bytesReturned = 3 * sizeof(DWORD);
        return TRUE;
    }
    default:
        return Fail(ERROR_NOT_SUPPORTED);
    }
}
