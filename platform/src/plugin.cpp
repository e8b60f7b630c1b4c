/*
 * Loads plugin libraries on demand and hands out their entries. Each library name is tried once
 * per process: first beside the library holding this code, found through dladdr, then by the
 * loader's default search. The handle or the loader's message is kept in a mutex-guarded map, so
 * later calls for any entry reuse it and a failed load is not retried.
 */
#include "plugin.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace {

struct Loaded {
    void* library = nullptr;
    std::string why;
};

// The folder of the library this function is in.
std::filesystem::path PlatformDir()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&PlatformDir), &info) || !info.dli_fname)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace

void* plat::detail::PluginEntry(const char* library, const char* entry, std::string* why)
{
    static std::mutex lock;
    static std::map<std::string, Loaded> loaded;
    std::lock_guard guard(lock);
    // first is true only for the first call naming this library, whatever its entry.
    auto [it, first] = loaded.try_emplace(library);
    Loaded& plugin = it->second;
    if (first) {
        // Never unloaded: objects and threads of the plugin may outlive any caller.
        const std::filesystem::path dir = PlatformDir();
        if (!dir.empty())
            plugin.library = dlopen((dir / library).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!plugin.library)
            plugin.library = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!plugin.library) {
            const char* error = dlerror();
            plugin.why = error ? error : library;
        }
    }
    // A missing entry in a loaded library is reported with the entry's name rather than a loader
    // message.
    void* symbol = plugin.library ? dlsym(plugin.library, entry) : nullptr;
    if (!symbol && why)
        *why = plugin.library ? std::string(entry) + " is not in " + library : plugin.why;
    return symbol;
}
