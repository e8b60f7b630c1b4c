/*
 * Exposes the plugin's one entry. LumMediaPlugin returns a static table whose createObject looks a
 * class id up in kClasses and calls that class's factory. kClasses has to list the same classes as
 * plat::detail::kMediaClasses.
 */
#include "media_classes.h"
#include "media_plugin.h"

namespace {

struct MediaClass {
    const CLSID& clsid;
    plat::ComClassFactory create;
};

constexpr MediaClass kClasses[] = {
    {CLSID_AviVideoSource, &plat::media::CreateAviSource},
    {CLSID_IsoVideoSource, &plat::media::CreateIsoSource},
    {CLSID_Mpeg4VideoDecoder, &plat::media::CreateMpeg4Decoder},
    {CLSID_H264VideoDecoder, &plat::media::CreateH264Decoder},
    {CLSID_MjpegVideoDecoder, &plat::media::CreateMjpegDecoder},
    {CLSID_DMOWrapperFilter, &plat::media::CreateDmoWrapper},
    {CLSID_CamcorderMux, &plat::media::CreateMux},
};
// Stops the build if a class is added to one list and not to the other.
static_assert(std::size(kClasses) == std::size(plat::detail::kMediaClasses));

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    for (const MediaClass& c : kClasses)
        if (c.clsid == clsid)
            return c.create(iid, out);
    return REGDB_E_CLASSNOTREG;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const plat::detail::MediaPlugin* LumMediaPlugin()
{
    static constexpr plat::detail::MediaPlugin plugin{&CreateObject, &plat::media::OpenFileSource};
    return &plugin;
}
