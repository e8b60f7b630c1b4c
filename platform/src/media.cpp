// The media classes as the platform's own: each is registered here and made
// by the media plugin, which is loaded the first time one is needed.
#include <string>
#include <utility>

#include "file_source.h"
#include "media_plugin.h"
#include "plat/debug.h"
#include "plat/utf.h"
#include "plugin.h"

namespace {

const plat::detail::MediaPlugin* Plugin()
{
    static const plat::detail::MediaPlugin* const plugin = [] {
        std::string why;
        auto entry = reinterpret_cast<decltype(&LumMediaPlugin)>(
            plat::detail::PluginEntry(kMediaPluginLibrary, kMediaPluginEntry, &why));
        const plat::detail::MediaPlugin* loaded = entry ? entry() : nullptr;
        if (!loaded)
            plat::DebugLine(L"[platform] no video files, decoders or recordings: %ls",
                            plat::FromUtf8(why).c_str());
        return loaded;
    }();
    return plugin;
}

// Without the plugin an object cannot be made, as a file no decoder reads.
template <size_t I>
HRESULT Create(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const plat::detail::MediaPlugin* plugin = Plugin();
    return plugin ? plugin->createObject(*plat::detail::kMediaClasses[I], iid, out) : E_FAIL;
}

template <size_t... I>
bool RegisterAll(std::index_sequence<I...>)
{
    (plat::RegisterComClass(*plat::detail::kMediaClasses[I], &Create<I>), ...);
    return true;
}

const bool registered = RegisterAll(std::make_index_sequence<std::size(plat::detail::kMediaClasses)>());

}  // namespace

std::atomic<long long>& plat::detail::MuxWriteBudget()
{
    static std::atomic<long long> budget{-1};
    return budget;
}

void plat::FailMuxWritesAfter(long long bytes) { plat::detail::MuxWriteBudget() = bytes; }

HRESULT plat::detail::CreateFileSource(LPCWSTR path, IBaseFilter** filter)
{
    if (!path || !filter)
        return E_POINTER;
    *filter = nullptr;
    const MediaPlugin* plugin = Plugin();
    return plugin ? plugin->createFileSource(path, filter) : VFW_E_UNSUPPORTED_STREAM;
}
