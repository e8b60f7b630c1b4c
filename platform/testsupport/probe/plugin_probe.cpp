// A process of the platform for the plugin tests: what it can make of media
// and a window, and which of the plugins' outside libraries it maps, before
// and after. Each line is "name value".
//   lum_plugin_probe ROOT
#include <cstdio>
#include <fstream>
#include <string>

#include "plat/device.h"
#include "plat/dshow_base.h"
#include "plat/dshow_camcorder.h"
#include "plat/presenter.h"
#include "plat/registry.h"
#include "plat/utf.h"
#include "plat/video_decoder.h"

namespace {

// The FFmpeg and SDL libraries mapped into this process, by name.
std::string Mapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    for (const char* name : {"libavcodec", "libavformat", "libswscale", "libSDL2"}) {
        maps.clear();
        maps.seekg(0);
        while (std::getline(maps, line))
            if (line.find(std::string("/") + name) != std::string::npos) {
                found += found.empty() ? name : std::string(",") + name;
                break;
            }
    }
    return found.empty() ? "none" : found;
}

HRESULT Create(REFCLSID clsid, REFIID iid)
{
    IUnknown* object = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object));
    if (object)
        object->Release();
    return hr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lum_plugin_probe ROOT\n");
        return 2;
    }
    std::printf("mapped-at-start %s\n", Mapped().c_str());
    plat::SetDeviceRoot(argv[1]);
    if (!plat::OpenRegistry(false))
        return 1;
    std::printf("video-source 0x%08x\n", static_cast<unsigned>(Create(CLSID_IsoVideoSource, IID_IVideoSource)));
    std::printf("decoder 0x%08x\n", static_cast<unsigned>(Create(CLSID_Mpeg4VideoDecoder, IID_IVideoDecoder)));
    std::printf("encoder 0x%08x\n", static_cast<unsigned>(Create(CLSID_DMOWrapperFilter, IID_IBaseFilter)));
    std::printf("mux 0x%08x\n", static_cast<unsigned>(Create(CLSID_CamcorderMux, IID_IBaseFilter)));
    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))))
        return 1;
    IBaseFilter* source = nullptr;
    std::printf("file-source 0x%08x\n", static_cast<unsigned>(graph->AddSourceFilter(L"\\clip.3gp", nullptr, &source)));
    if (source)
        source->Release();
    graph->Release();
    std::wstring why;
    const bool window = plat::StartPresenter(&why);
    std::printf("window %d %s\n", window ? 1 : 0, plat::ToUtf8(why).c_str());
    plat::StopPresenter();
    std::printf("mapped-at-end %s\n", Mapped().c_str());
    plat::CloseRegistry();
    return 0;
}
