// The window presenter is a plugin: a headless run never loads SDL.
#include "plat/presenter.h"

#include <atomic>

#include "plat/utf.h"
#include "plugin.h"
#include "presenter_plugin.h"

namespace {

// Set once a plugin table has been returned; StopPresenter and PresenterFrames read it and never
// load the plugin themselves.
std::atomic<const plat::detail::PresenterPlugin*> g_loaded{nullptr};

const plat::detail::PresenterPlugin* Load(std::wstring* why)
{
    std::string error;
    auto entry = reinterpret_cast<decltype(&LumPresenterPlugin)>(
        plat::detail::PluginEntry(kPresenterPluginLibrary, kPresenterPluginEntry, &error));
    // PluginEntry keeps the library, so a repeated Load only repeats the symbol lookup and the
    // entry call.
    const plat::detail::PresenterPlugin* plugin = entry ? entry() : nullptr;
    if (plugin)
        g_loaded = plugin;
    else if (why)
#ifdef LUM_PRESENTER_PLUGIN
        *why = L"no display for the window: " + plat::FromUtf8(error);
#else
        *why = L"this build has no window presenter (libsdl2-dev was missing)";
#endif
    return plugin;
}

}  // namespace

namespace plat {

bool StartPresenter(std::wstring* why)
{
    const detail::PresenterPlugin* plugin = Load(why);
    // The plugin must both load and start; start fills why on its own failure.
    return plugin && plugin->start(why);
}

void StopPresenter()
{
    if (const detail::PresenterPlugin* plugin = g_loaded.load())
        plugin->stop();
}

BYTE PresenterKeyFor(const char* hostKeyName)
{
    // May load the plugin without starting it, so g_loaded can be set before StartPresenter runs.
    const detail::PresenterPlugin* plugin = Load(nullptr);
    return plugin ? plugin->keyFor(hostKeyName) : 0;
}

unsigned PresenterFrames()
{
    const detail::PresenterPlugin* plugin = g_loaded.load();
    return plugin ? plugin->frames() : 0;
}

}  // namespace plat
