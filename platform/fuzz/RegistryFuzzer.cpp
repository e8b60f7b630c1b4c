// libFuzzer target: the registry file's parser. What it reads must write
// back to a text that reads as the same values, with no line refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "registry_internal.h"
#include "registry_store.h"

namespace reg = plat::detail::reg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plat::detail::RegistryFileCheck first;
    const reg::Store store = reg::Parse(std::string_view(reinterpret_cast<const char*>(data), size), first);
    const std::string text = reg::Serialize(store);
    plat::detail::RegistryFileCheck second;
    const reg::Store again = reg::Parse(text, second);
    if (second.badLines || !second.complete || again.size() != store.size())
        __builtin_trap();
    for (const auto& [path, key] : store) {
        auto other = again.find(path);
        if (other == again.end() || other->second.values.size() != key.values.size())
            __builtin_trap();
        for (const auto& [name, value] : key.values) {
            auto it = other->second.values.find(name);
            if (it == other->second.values.end() || !(it->second == value))
                __builtin_trap();
        }
    }
    return 0;
}
