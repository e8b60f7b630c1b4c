// The registry as a tree of keys and values in memory.
#include <algorithm>

#include "plat/utf.h"
#include "registry_store.h"

namespace plat::detail::reg {

// Handles whose integer value lies from 0x80000000 to 0x80000002 map to kHives by offset; for
// example, 0x80000001 gives kHives[1]. Any other handle gives nullopt.
std::optional<std::wstring> HiveName(HKEY key)
{
    auto value = reinterpret_cast<ULONG_PTR>(key);
    if (value >= 0x80000000u && value <= 0x80000002u)
        return std::wstring(kHives[value - 0x80000000u]);
    return std::nullopt;
}

void AddHives(Store& store)
{
    // try_emplace leaves an existing hive and its values untouched.
    for (const WCHAR* hive : kHives)
        store.try_emplace(plat::FoldCase(hive), StoredKey{hive, {}});
}

std::vector<std::wstring> SplitKeyPath(std::wstring_view path)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool ValidKeyName(std::wstring_view name)
{
    // A key name needs 1 to 255 characters, with no control characters and no DEL.
    return !name.empty() && name.size() <= 255 &&
           std::none_of(name.begin(), name.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

// Builds the folded and display prefixes one level at a time, each time taking the stored spelling
// of a key that already exists. If HKEY_LOCAL_MACHINE\System exists, ensuring
// HKEY_LOCAL_MACHINE\SYSTEM\New stores HKEY_LOCAL_MACHINE\System\New. created is set if any level
// was inserted.
std::wstring EnsureKey(Store& store, std::wstring_view fullPath, bool* created)
{
    auto parts = SplitKeyPath(fullPath);
    std::wstring folded, display;
    if (created)
        *created = false;
    for (const auto& part : parts) {
        if (!folded.empty()) {
            folded += L'\\';
            display += L'\\';
        }
        folded += plat::FoldCase(part);
        auto [it, inserted] = store.try_emplace(folded, StoredKey{display + part, {}});
        display = it->second.path;
        if (inserted && created)
            *created = true;
    }
    return folded;
}

const StoredValue* FindValue(const Store& store, const std::wstring& keyFolded, const std::wstring& valueFolded)
{
    auto key = store.find(keyFolded);
    if (key == store.end())
        return nullptr;
    auto value = key->second.values.find(valueFolded);
    return value == key->second.values.end() ? nullptr : &value->second;
}


void Apply(Store& store, const Change& change)
{
    // Every kind of change first ensures the key, so even a delete creates it. kCreateKey does
    // nothing more.
    std::wstring folded = EnsureKey(store, change.keyPath);
    auto& values = store[folded].values;
    std::wstring valueFolded = plat::FoldCase(change.value.name);
    if (change.kind == Change::kSetValue)
        values[valueFolded] = change.value;
    else if (change.kind == Change::kDeleteValue)
        values.erase(valueFolded);
}

}  // namespace plat::detail::reg

namespace plat {

// Leading backslashes are skipped, and the first segment is matched without case against the full
// and short hive names. HKLM\Software\X gives HKEY_LOCAL_MACHINE and Software\X; a path with no
// backslash gives an empty subKey. On no match, false is returned and root and subKey are left
// unchanged.
bool SplitRegistryPath(std::wstring_view path, HKEY& root, std::wstring& subKey)
{
    while (!path.empty() && path.front() == L'\\')
        path.remove_prefix(1);
    std::size_t cut = path.find(L'\\');
    std::wstring_view head = path.substr(0, cut);
    const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
    for (int i = 0; i < 3; ++i) {
        if (plat::SameNameNoCase(head, detail::reg::kHives[i]) || plat::SameNameNoCase(head, detail::reg::kHiveShort[i])) {
            root = roots[i];
            subKey = cut == std::wstring_view::npos ? L"" : std::wstring(path.substr(cut + 1));
            return true;
        }
    }
    return false;
}

}  // namespace plat
