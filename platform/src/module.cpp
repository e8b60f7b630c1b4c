/*
 * Provides the Windows module calls (LoadLibraryW, FreeLibrary, GetProcAddressW, GetModuleHandleW,
 * LoadStringW) on top of dlopen and in-memory string tables. Every handle is the address of a
 * Module record: one fixed record for the program, one for coredll, and a heap record in
 * Modules::loaded for each shared library or .mui table loaded. Each call resolves its handle
 * through Modules::Find while holding the one mutex, so an unknown or freed handle is compared but
 * never dereferenced. Shared libraries are reference-counted per dlopen handle, while every .mui
 * load makes a fresh record of its own.
 */
#include "plat/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "coredll_exports.h"
#include "plat/debug.h"
#include "plat/device.h"
#include "plat/error.h"
#include "plat/registry.h"
#include "plat/utf.h"
#include "plat/windows.h"
#include "regular_file.h"
#include "string_table.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

// Only a Library record holds a dlopen handle; only the program and string table records get
// strings from the shown code.
struct Module {
    enum class Kind { Program, Coredll, Library, StringTable };
    Kind kind;
    std::string key;  // what makes two loads the same module
    void* library = nullptr;
    // Counts the LoadLibraryW calls that returned this record; FreeLibrary removes the record at
    // zero, while the program and coredll ignore it.
    int references = 1;
    StringTable strings;
};

struct Modules {
    std::mutex lock;
    Module program{Module::Kind::Program, {}, nullptr, 1, {}};
    Module coredll{Module::Kind::Coredll, {}, nullptr, 1, {}};
    std::vector<std::unique_ptr<Module>> loaded;
    // GetProcAddressW by name treats this name as absent from every shared library.
    std::wstring hiddenExport;  // tests: an entry no library has

    // The module behind a handle, or null; lock held.
    Module* Find(HMODULE handle)
    {
        // A null handle stands for the program; other handles are only compared against known
        // records until one matches.
        auto* module = reinterpret_cast<Module*>(handle);
        if (!handle || module == &program)
            return &program;
        if (module == &coredll)
            return module;
        for (const auto& m : loaded) {
            if (m.get() == module)
                return module;
        }
        return nullptr;
    }
};

Modules& AllModules()
{
    // Never deleted, so the records remain usable during static destruction at exit.
    static Modules* const modules = new Modules;
    return *modules;
}

HMODULE HandleOf(Module* module) { return reinterpret_cast<HMODULE>(module); }

bool EndsWithNoCase(std::wstring_view text, std::wstring_view tail)
{
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (std::towlower(text[text.size() - tail.size() + i]) != std::towlower(tail[i]))
            return false;
    }
    return true;
}

fs::path ExecutableFolder()
{
    std::error_code ec;
    // Uses /proc/self/exe; on failure the folder is empty and BesideExecutable finds nothing.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// libX.so beside the executable, the file name's case ignored as on the handset.
fs::path BesideExecutable(const std::string& soName)
{
    fs::path folder = ExecutableFolder();
    if (folder.empty())
        return {};
    std::error_code ec;
    // The exact name is tried first, then names of the same length ignoring case, the first in
    // directory order winning.
    if (fs::exists(folder / soName, ec))
        return folder / soName;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() == soName.size() && strncasecmp(name.c_str(), soName.c_str(), name.size()) == 0)
            return entry.path();
    }
    return {};
}

HMODULE LoadStringTable(LPCWSTR devicePath)
{
    auto host = MapDevicePath(devicePath);
    if (!host) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string text;
    // Reads at most 16 MiB; a true result from ReadRegularFile is taken as failure.
    if (detail::ReadRegularFile(*host, 16u << 20, &text)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto module = std::make_unique<Module>();
    module->kind = Module::Kind::StringTable;
    std::string problem;
    // A parse error is logged with the host path and the new record is discarded.
    if (!ParseStringTable(text, module->strings, problem)) {
        DebugLine(L"[platform] %ls: %ls", host->wstring().c_str(), FromUtf8(problem).c_str());
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    // Each load reads the file anew: a table is small, and so a changed file is seen.
    Modules& modules = AllModules();
    std::lock_guard guard(modules.lock);
    modules.loaded.push_back(std::move(module));
    return HandleOf(modules.loaded.back().get());
}

HMODULE LoadSharedLibrary(std::wstring_view baseName)
{
    std::wstring stem(baseName);
    // Example: "Foo.DLL" becomes stem "Foo" and "libFoo.so"; "foo" without an extension becomes
    // "libfoo.so".
    if (EndsWithNoCase(stem, L".dll"))
        stem.resize(stem.size() - 4);
    std::string soName = "lib" + ToUtf8(stem) + ".so";
    void* library = nullptr;
    // The copy beside the executable is tried first, then the bare name through the dynamic
    // loader's own search.
    if (fs::path beside = BesideExecutable(soName); !beside.empty())
        library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        library = dlopen(soName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Modules& modules = AllModules();
    std::lock_guard guard(modules.lock);
    // dlopen gives the same handle for an already loaded library, so a repeat load drops the extra
    // dlopen reference and counts one more on the existing record.
    for (const auto& m : modules.loaded) {
        if (m->library == library) {
            dlclose(library);  // keep one reference of ours per module
            ++m->references;
            return HandleOf(m.get());
        }
    }
    auto module = std::make_unique<Module>();
    module->kind = Module::Kind::Library;
    module->library = library;
    modules.loaded.push_back(std::move(module));
    return HandleOf(modules.loaded.back().get());
}

// The ordinal table of the library itself, not one of a library it depends on.
FARPROC FindOrdinal(void* library, WORD ordinal)
{
    using TableFunction = const OrdinalExport* (*)(std::size_t*);
    // dlsym also searches a library's dependencies, so the file holding the symbol is compared
    // with the library's own link map name.
    void* symbol = dlsym(library, "LumOrdinalExports");
    struct link_map* map = nullptr;
    Dl_info info{};
    if (!symbol || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(symbol, &info) ||
        !info.dli_fname || std::strcmp(info.dli_fname, map->l_name) != 0)
        return nullptr;
    std::size_t count = 0;
    const OrdinalExport* table = reinterpret_cast<TableFunction>(symbol)(&count);
    // A linear search; the first entry with the ordinal wins.
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].ordinal == ordinal)
            return table[i].proc;
    }
    return nullptr;
}

LCID LcidFromEnvironment()
{
    // Read as hexadecimal, so "0407" is 0x0407; trailing characters, zero or a value over 32 bits
    // give 0, which sends the caller on.
    const char* text = std::getenv("LUMOCR_LCID");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 16);
    if (*end || value == 0 || value > 0xFFFFFFFFul)
        return 0;
    return static_cast<LCID>(value);
}

LCID LcidFromRegistry()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"nls", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    LONG rc = RegQueryValueExW(key, L"DefaultLCID", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // Zero when the value is missing or is not a REG_DWORD.
    return rc == ERROR_SUCCESS && type == REG_DWORD ? value : 0;
}

}  // namespace

// The program's strings are replaced as a whole; for a repeated id the later entry wins, and a
// null text is stored as an empty string.
void SetProgramStrings(const StringResource* table, std::size_t count)
{
    StringTable strings;
    for (std::size_t i = 0; i < count; ++i)
        strings[table[i].id] = table[i].text ? table[i].text : L"";
    Modules& modules = AllModules();
    std::lock_guard guard(modules.lock);
    modules.program.strings = std::move(strings);
}

void HideLibraryExport(LPCWSTR name)
{
    Modules& modules = AllModules();
    std::lock_guard guard(modules.lock);
    modules.hiddenExport = name ? name : L"";
}

}  // namespace plat

using plat::Module;

HMODULE LoadLibraryW(LPCWSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::wstring_view name(fileName);
    // A .mui name goes to the string table loader with its whole path; any other name is cut to
    // what follows the last backslash or slash.
    if (plat::EndsWithNoCase(name, L".mui"))
        return plat::LoadStringTable(fileName);
    std::wstring_view base = name.substr(name.find_last_of(L"\\/") == std::wstring_view::npos
                                             ? 0
                                             : name.find_last_of(L"\\/") + 1);
    // Only a name of exactly 11 characters matches, so "mycoredll.dll" is sought as a library.
    if (plat::EndsWithNoCase(base, L"coredll.dll") && base.size() == 11)
        return plat::HandleOf(&plat::AllModules().coredll);
    return plat::LoadSharedLibrary(base);
}

BOOL FreeLibrary(HMODULE handle)
{
    plat::Modules& modules = plat::AllModules();
    std::lock_guard guard(modules.lock);
    Module* module = handle ? modules.Find(handle) : nullptr;
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The program and coredll are never unloaded, and freeing them still succeeds.
    if (module->kind == Module::Kind::Program || module->kind == Module::Kind::Coredll)
        return TRUE;
    if (--module->references > 0)
        return TRUE;
    if (module->library)
        dlclose(module->library);
    // Erasing destroys the record, after which Find no longer knows its handle.
    std::erase_if(modules.loaded, [&](const auto& m) { return m.get() == module; });
    return TRUE;
}

FARPROC GetProcAddressW(HMODULE handle, LPCWSTR procName)
{
    plat::Modules& modules = plat::AllModules();
    std::unique_lock guard(modules.lock);
    Module* module = handle ? modules.Find(handle) : nullptr;
    if (!module || !procName) {
        SetLastError(module ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    FARPROC proc = nullptr;
    // Coredll answers names only, a library answers ordinals and names, and the program and string
    // tables never give a procedure.
    bool byOrdinal = IS_INTRESOURCE(procName);
    switch (module->kind) {
    case Module::Kind::Coredll:
        if (!byOrdinal)
            proc = plat::FindCoredllExport(procName);
        break;
    case Module::Kind::Library:
        if (byOrdinal)
            proc = plat::FindOrdinal(module->library, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName)));
        else if (modules.hiddenExport != procName)
            proc = reinterpret_cast<FARPROC>(dlsym(module->library, plat::ToUtf8(procName).c_str()));
        break;
    default:
        break;
    }
    if (!proc)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return proc;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    if (moduleName) {
        // Any name fails; only the null name, meaning the program, is answered.
        SetLastError(ERROR_MOD_NOT_FOUND);  // only the program itself is asked for
        return nullptr;
    }
    return plat::HandleOf(&plat::AllModules().program);
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The buffer is emptied first, so each failure below leaves an empty string.
    buffer[0] = L'\0';
    plat::Modules& modules = plat::AllModules();
    std::lock_guard guard(modules.lock);
    Module* module = modules.Find(instance);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto it = module->strings.find(id);
    if (it == module->strings.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Copies at most bufferMax - 1 characters and always terminates; a 10-character string with
    // bufferMax 4 copies 3 and returns 3.
    std::size_t n = std::min<std::size_t>(it->second.size(), static_cast<std::size_t>(bufferMax) - 1);
    std::wmemcpy(buffer, it->second.data(), n);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}

LCID GetSystemDefaultLCID()
{
    // The environment wins over the registry, and 0x0409 is used when neither gives a value.
    if (LCID lcid = plat::LcidFromEnvironment())
        return lcid;
    if (LCID lcid = plat::LcidFromRegistry())
        return lcid;
    return 0x0409;
}
