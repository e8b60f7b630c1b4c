/*
 * Keeps a process-wide table from handle values to shared kernel objects, guarded by one mutex.
 * InsertHandle issues a fresh value, and LookupHandle shares the object. RemoveHandle takes the
 * entry out and calls the object's OnClose. CloseHandle wraps that with a Windows-style error.
 * LiveHandleCount and LiveHandleList report what is still open.
 */
#include "plat/handle.h"

#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "plat/error.h"
#include "plat/thread.h"

namespace plat {
namespace {

struct Entry {
    std::shared_ptr<KernelObject> object;
    // Recorded only for LiveHandleList.
    DWORD creator;  // the thread that opened the handle
};

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, Entry> objects;
    // Multiples of 4 from 0x1000, as handles look on the handset; never reused,
    // so a stale handle fails instead of naming a newer object.
    std::uintptr_t next = 0x1000;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable;  // outlives static destructors that still close handles
    return *table;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    // A null object gets a null handle and uses no value.
    if (!object)
        return nullptr;
    auto& table = Table();
    std::lock_guard guard(table.lock);
    std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, Entry{std::move(object), GetCurrentThreadId()});
    return reinterpret_cast<HANDLE>(value);
}

std::size_t LiveHandleCount()
{
    auto& table = Table();
    std::lock_guard guard(table.lock);
    return table.objects.size();
}

// std::map sorts by handle value, and values only grow, so the oldest handle comes first, e.g.
// "0x1000 Foo of thread 12, 0x1004 Bar of thread 12".
std::string LiveHandleList()
{
    std::map<std::uintptr_t, std::string> open;  // by age
    {
        auto& table = Table();
        std::lock_guard guard(table.lock);
        for (const auto& [value, entry] : table.objects) {
            // typeid of the dereferenced object names its dynamic class; if demangling fails, the
            // mangled name is shown.
            const char* mangled = typeid(*entry.object).name();
            int status = 0;
            char* kind = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
            open[value] = std::string(status == 0 ? kind : mangled) + " of thread " + std::to_string(entry.creator);
            std::free(kind);
        }
    }
    std::string list;
    char value[24];
    for (const auto& [handle, what] : open) {
        std::snprintf(value, sizeof value, "%#llx ", static_cast<unsigned long long>(handle));
        list += (list.empty() ? "" : ", ") + std::string(value) + what;
    }
    return list;
}

// The shared pointer keeps the object alive even if another thread closes the handle meanwhile.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    auto& table = Table();
    std::lock_guard guard(table.lock);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second.object;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        auto& table = Table();
        std::lock_guard guard(table.lock);
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        // An unknown or already closed handle gives null, so a second close fails.
        if (it == table.objects.end())
            return nullptr;
        object = std::move(it->second.object);
        table.objects.erase(it);
    }
    object->OnClose();  // outside the table lock: closing may wait or close other handles
    return object;
}

}  // namespace plat

BOOL CloseHandle(HANDLE handle)
{
    // Only an unknown handle fails, with ERROR_INVALID_HANDLE as the last error.
    if (!plat::RemoveHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
