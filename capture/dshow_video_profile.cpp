// The handset maker's video encoder profiles in the registry, and the
// writing of one profile's properties into an encoder.
#include <cstdio>
#include <iterator>

#include "dshow_control.h"
#include "dshow_internal.h"
#include "plat/com.h"
#include "plat/registry.h"

using namespace dshow;

namespace {

// Every profile key sits under this path in `HKEY_LOCAL_MACHINE`.
constexpr const WCHAR* kProfileKey = L"SOFTWARE\\Microsoft\\Pictures\\Camera\\OEM\\VideoProfile";
constexpr const WCHAR* kEncoderProperties = L"VideoEncoderProperty";
// The profile whose properties the encoder takes.
constexpr DWORD kEncoderProfile = 2;

// A missing value or a failed read gives 0, so counting loops over it run no times.
DWORD ReadCount(LPCWSTR key, LPCWSTR name)
{
    DWORD count = 0;
    return SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, key, name, &count)) ? count : 0;
}

}  // namespace

DWORD CDShowControl::GetNumberOfOEMVideoProfile()
{
    return ReadCount(kProfileKey, L"OptionNum");
}

DWORD CDShowControl::GetNumberOfVideoEncProperty(DWORD profile)
{
    WCHAR key[MAX_PATH];
    // For example, profile 2 builds the key `<kProfileKey>\2\VideoEncoderProperty`.
    std::swprintf(key, std::size(key), L"%ls\\%u\\%ls", kProfileKey, static_cast<unsigned>(profile),
                  kEncoderProperties);
    return ReadCount(key, L"PropertyNum");
}

// Each property has its own numbered subkey under the profile's property key. `name` must hold
// `kVideoPropertyNameMax` + 1 characters.
HRESULT CDShowControl::GetVideoEncPropertyNamenValue(DWORD profile, DWORD number, WCHAR* name, DWORD* value)
{
    if (!name || !value) return E_POINTER;
    WCHAR key[MAX_PATH];
    std::swprintf(key, std::size(key), L"%ls\\%u\\%ls\\%u", kProfileKey, static_cast<unsigned>(profile),
                  kEncoderProperties, static_cast<unsigned>(number));
    // A name cut to fit is refused: the encoder would take it for another property.
    HRESULT hr = RegistryGetString(HKEY_LOCAL_MACHINE, key, L"VideoPropertyName", name, kVideoPropertyNameMax + 1);
    if (SUCCEEDED(hr)) hr = RegistryGetDWORD(HKEY_LOCAL_MACHINE, key, L"VidoepropertyValue", value);
    return hr;
}

HRESULT CDShowControl::SetVideoProperty(IBaseFilter* filter)
{
    const WCHAR* fn = L"CDShowControl::SetVideoProperty";
    const DWORD profiles = GetNumberOfOEMVideoProfile();
    // Profile 2 exists only if at least two profiles are counted. An `OptionNum` of 1 or 0, or no
    // value at all, ends here with `E_FAIL`.
    if (profiles < kEncoderProfile) {
        LogFailure(__LINE__, fn, E_FAIL);
        return Result(L"SetVideoProperty", E_FAIL);
    }
    const DWORD count = GetNumberOfVideoEncProperty(kEncoderProfile);
    HRESULT hr = S_OK;
    // Property numbers start at 1. The loop stops at the first failure, and properties already
    // written to the filter stay set.
    for (DWORD number = 1; number <= count && SUCCEEDED(hr); ++number) {
        WCHAR name[kVideoPropertyNameMax + 1] = {};
        DWORD raw = 0;
        hr = GetVideoEncPropertyNamenValue(kEncoderProfile, number, name, &raw);
        if (SUCCEEDED(hr)) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_I4;
            // The registry DWORD goes in as a signed long, so values above 0x7FFFFFFF arrive
            // negative.
            value.lVal = static_cast<LONG>(raw);
            hr = SetProperty(filter, name, &value);
        }
    }
    if (FAILED(hr)) LogFailure(__LINE__, fn, hr);
    return Result(L"SetVideoProperty", hr);
}
