// What the platform asks of its window presenter plugin (libLumPresenter.so,
// built when SDL2 is there): the calls of plat/presenter.h. Only the plugin
// links SDL.
#pragma once

#include <string>

#include "plat/types.h"

namespace plat::detail {

struct PresenterPlugin {
    bool (*start)(std::wstring* why);
    void (*stop)();
    BYTE (*keyFor)(const char* hostKeyName);
    unsigned (*frames)();
};

}  // namespace plat::detail

// The plugin's one entry.
extern "C" const plat::detail::PresenterPlugin* LumPresenterPlugin();
inline constexpr const char* kPresenterPluginEntry = "LumPresenterPlugin";
inline constexpr const char* kPresenterPluginLibrary = "libLumPresenter.so";
