// What the platform asks of its media plugin (libLumPlatformAv.so): the
// classes that read, decode, encode and write video and sound files, and the
// graph's file source. Only the plugin links FFmpeg.
#pragma once

#include <atomic>

#include "plat/dshow_base.h"
#include "plat/dshow_camcorder.h"
#include "plat/video_decoder.h"

namespace plat::detail {

// The classes the plugin makes; the platform registers each of them and
// loads the plugin the first time one is created.
inline constexpr const CLSID* kMediaClasses[] = {
    &CLSID_AviVideoSource,  &CLSID_IsoVideoSource,   &CLSID_Mpeg4VideoDecoder, &CLSID_H264VideoDecoder,
    &CLSID_MjpegVideoDecoder, &CLSID_DMOWrapperFilter, &CLSID_CamcorderMux,
};

struct MediaPlugin {
    // A new object of one of kMediaClasses; REGDB_E_CLASSNOTREG for any other.
    HRESULT (*createObject)(REFCLSID clsid, REFIID iid, void** out);
    // As CreateFileSource (file_source.h).
    HRESULT (*createFileSource)(LPCWSTR path, IBaseFilter** filter);
};

// Bytes the multiplexers may still write before their writes fail (tests;
// -1: no limit). Kept by the platform so that it holds before the plugin loads.
std::atomic<long long>& MuxWriteBudget();

}  // namespace plat::detail

// The plugin's one entry.
extern "C" const plat::detail::MediaPlugin* LumMediaPlugin();
inline constexpr const char* kMediaPluginEntry = "LumMediaPlugin";
inline constexpr const char* kMediaPluginLibrary = "libLumPlatformAv.so";
