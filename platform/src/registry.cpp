/*
 * Emulates the registry calls over one text file under the device root, which other processes may
 * also read and write. Each process keeps one parsed Store in a single Registry guarded by one
 * mutex. Every call enters through Use, which opens the registry on the current device root when
 * needed. Writes change the Store at once and append a Change to pending, which FlushLocked later
 * writes under a file lock, first merging in any newer file with the pending changes replayed on
 * top. Notifications are matched as values change, queued as Deliveries, and run on one thread
 * with the mutex released. When opened with watch, the same thread also re-reads a file changed
 * elsewhere and flushes pending changes a second after the first one.
 */
#include "plat/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "plat/debug.h"
#include "plat/device.h"
#include "plat/error.h"
#include "plat/file.h"
#include "plat/utf.h"
#include "registry_store.h"

namespace fs = std::filesystem;

// The registry of the process: its store, open keys and notifications.
namespace plat::detail::reg {

// --- notifications -------------------------------------------------------------

struct Notification {
    // The case-folded full key path; a change matches only when its folded key is exactly this
    // string.
    std::wstring keyFolded;
    std::wstring valueFolded;
    bool wholeKey = false;  // every value of the key, told by name
    // Set only by NotifyKeyValueChanges; when present, the notification thread calls it in place
    // of callback.
    std::function<void(const std::wstring&, const BYTE*, UINT)> keyCallback;
    REGISTRYNOTIFYCALLBACK callback;
    DWORD userData;
    // Without a condition, any real change fires; with one, Fires applies comparison, mask and
    // target.
    bool hasCondition;
    REG_COMPARISONTYPE comparison;
    // Applied to both the old and new DWORD and to targetDword before they are compared.
    DWORD mask;
    DWORD targetDword;
    // Filled only when the watched value was REG_SZ at registration; otherwise it stays empty.
    std::wstring targetString;
};

// One pending callback call; data is a copy of the new bytes, and present is false when the value
// was deleted.
struct Delivery {
    std::uintptr_t id;
    bool present;
    std::vector<BYTE> data;
    std::wstring valueName;
};

// The first four data bytes in host order; a missing value or one shorter than four bytes gives 0.
DWORD DwordOf(const StoredValue* value)
{
    DWORD dw = 0;
    if (value && value->data.size() >= 4)
        std::memcpy(&dw, value->data.data(), 4);
    return dw;
}

std::wstring StringOf(const StoredValue* value)
{
    if (!value)
        return {};
    // The data is read as whole WCHARs, so an odd trailing byte is dropped, and the text is cut at
    // the first NUL.
    std::wstring text(value->data.size() / sizeof(WCHAR), L'\0');
    std::memcpy(text.data(), value->data.data(), text.size() * sizeof(WCHAR));
    return text.substr(0, text.find(L'\0'));
}

bool Fires(const Notification& n, const StoredValue* before, const StoredValue* after)
{
    // A value absent on both sides, or equal in type and data, never fires, whatever the
    // condition.
    if ((!before && !after) || (before && after && *before == *after))
        return false;
    if (!n.hasCondition)
        return true;
    // The type of the new value, or of the deleted one when the change is a deletion.
    const StoredValue* typed = after ? after : before;
    if (typed->type == REG_SZ) {
        std::wstring a = StringOf(before), b = StringOf(after);
        if (n.comparison == REG_CT_ANYCHANGE)
            return a != b;
        // For REG_CT_EQUAL the new string is compared with the target ignoring case; a deletion
        // gives an empty new string.
        return plat::SameNameNoCase(b, n.targetString);
    }
    // Example: mask 0x0F, before 0x12, after 0x22 gives a = b = 2, so REG_CT_ANYCHANGE does not
    // fire although the value changed.
    DWORD a = DwordOf(before) & n.mask, b = DwordOf(after) & n.mask;
    if (n.comparison == REG_CT_ANYCHANGE)
        return a != b;
    // Fires whenever the masked new value equals the masked target, even if the old value already
    // did: mask 0x0F, target 3, 0x13 to 0x03 fires.
    return b == (n.targetDword & n.mask);
}

// --- the registry of the process -----------------------------------------------------

struct Registry {
    std::mutex lock;
    bool open = false;
    // The device root the registry was opened on, the registry file under it, and the lock file
    // that serialises writers across processes.
    fs::path root, file, lockFile;
    Store store;
    // This process's changes not yet in the file, in order; LoadMerged replays them over every
    // fresh read so they survive a merge.
    std::vector<Change> pending;
    // When the first pending change was made; the notification thread flushes once this is
    // kFlushDelay old.
    std::chrono::steady_clock::time_point dirtySince;
    std::optional<FileIdentity> loaded;  // the file version the store stands on
    std::string written;                 // what this process last wrote there

    std::map<std::uintptr_t, std::wstring> keys;  // open key handle -> folded path
    // Key handles start here and step by 4; notification handles use their own counter below, so
    // the two kinds never share a value.
    std::uintptr_t nextKey = 0x10000000;

    std::map<std::uintptr_t, Notification> notifications;
    std::uintptr_t nextNotification = 0x20000000;
    // Deliveries in the order the changes happened; the notification thread takes them from the
    // front.
    std::deque<Delivery> queue;
    std::uintptr_t running = 0;  // the notification whose callback runs now
    std::condition_variable wake;  // to the notification thread
    std::condition_variable idle;  // from it, when a callback returns
    std::thread thread;
    // Lets RegistryCloseNotification see that it is running inside a callback and must not wait
    // for itself.
    std::thread::id threadId;
    // Only with watch does the thread re-read the file and flush on its own; without it, it only
    // delivers notifications.
    bool watch = false;
    bool stop = false;
};

Registry& R()
{
    static Registry* registry = new Registry;  // lives to the end: flushed at exit
    return *registry;
}

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kFlushDelay = std::chrono::seconds(1);

// Called with r.lock held. Queues one Delivery for each notification on the key whose value
// matches (or that watches the whole key) and for which Fires holds. The name comes from the new
// value, or from the old one on deletion. The thread is woken only when something was queued.
void QueueChange(Registry& r, const std::wstring& keyFolded, const std::wstring& valueFolded,
                 const StoredValue* before, const StoredValue* after)
{
    bool queued = false;
    for (const auto& [id, n] : r.notifications) {
        if (n.keyFolded == keyFolded && (n.wholeKey || n.valueFolded == valueFolded) && Fires(n, before, after)) {
            r.queue.push_back(Delivery{id, after != nullptr, after ? after->data : std::vector<BYTE>{},
                                       after ? after->name : before->name});
            queued = true;
        }
    }
    if (queued)
        r.wake.notify_all();
}

// Replaces the store and fires the notifications of every watched value that differs.
void ReplaceStore(Registry& r, Store next)
{
    // Whole-key notifications watch every value present in either the old or the new store, so
    // values added and values removed both show up.
    std::set<std::pair<std::wstring, std::wstring>> watched;  // key, value (folded)
    for (const auto& [id, n] : r.notifications) {
        if (!n.wholeKey) {
            watched.emplace(n.keyFolded, n.valueFolded);
            continue;
        }
        for (const Store* store : {&r.store, &next}) {
            if (auto key = store->find(n.keyFolded); key != store->end())
                for (const auto& [value, stored] : key->second.values)
                    watched.emplace(n.keyFolded, value);
        }
    }
    // Copies are kept because the old store is replaced before notifications are queued, and
    // pointers into it would no longer be valid.
    std::vector<std::tuple<std::wstring, std::wstring, std::optional<StoredValue>, std::optional<StoredValue>>> changed;
    for (const auto& [key, value] : watched) {
        const StoredValue* before = FindValue(r.store, key, value);
        const StoredValue* after = FindValue(next, key, value);
        if (!(before && after && *before == *after) && (before || after))
            changed.emplace_back(key, value, before ? std::optional(*before) : std::nullopt,
                                 after ? std::optional(*after) : std::nullopt);
    }
    r.store = std::move(next);
    for (const auto& [key, value, before, after] : changed)
        QueueChange(r, key, value, before ? &*before : nullptr, after ? &*after : nullptr);
}

// The file as it is now, with this process's unsaved changes on top.
// At the start and at every re-read of a file changed by another hand.
std::optional<Store> LoadMerged(Registry& r, FileIdentity& identity)
{
    // The file is parsed as read; when it cannot be read for a reason other than being absent,
    // nothing is returned and the caller keeps what it has.
    std::string text;
    Store store;
    if (ReadWhole(r.file, text, identity)) {
        plat::detail::RegistryFileCheck check;
        store = Parse(text, check);
        // Either some lines could not be parsed or the closing line is missing; the parsed part is
        // still used.
        if (check.badLines || !check.complete) {
            // Keep the text as read beside it: lines we could not read are
            // not lost when the next write leaves them out.
            fs::path copy = r.file;
            copy += ".bad";
            if (!WriteAtomically(copy, text))
                plat::DebugLine(L"registry: cannot keep %ls", plat::FromUtf8(copy.string()).c_str());
            plat::DebugLine(L"registry: %ls: %zu unreadable lines%ls; original kept as %ls",
                            plat::FromUtf8(r.file.string()).c_str(), check.badLines,
                            check.complete ? L"" : L", no closing line", plat::FromUtf8(copy.string()).c_str());
        }
    } else if (errno != ENOENT) {
        // A read failure other than a missing file: the caller must not replace its store with an
        // empty one.
        return std::nullopt;
    } else {
        // No file yet: start from the root hives alone, and reset the identity so it matches no
        // later file.
        AddHives(store);
        identity = FileIdentity{};
    }
    // Pending changes go on top in their original order, so this process's unsaved writes win over
    // the file.
    for (const auto& change : r.pending)
        Apply(store, change);
    return store;
}

// True when nothing was pending or the write succeeded. False when the registry is closed, the
// file lock cannot be taken, the re-read fails or the write fails; pending is then kept for the
// next attempt.
bool FlushLocked(Registry& r)
{
    if (!r.open)
        return false;
    if (r.pending.empty())
        return true;
    // Exclusive across processes for the whole read, merge and write, so two processes never
    // interleave their writes.
    FileLock fileLock(r.lockFile, LOCK_EX);
    if (!fileLock.held())
        return false;
    auto current = StatIdentity(r.file);
    // True only when the file exists and is the very version this store was built from.
    const bool unchanged = current && current == r.loaded;
    // Covers a file written by another process, one that vanished, or one never loaded.
    if (current != r.loaded) {
        // Someone else wrote since we read: take theirs, with ours on top.
        FileIdentity identity;
        auto merged = LoadMerged(r, identity);
        if (!merged)
            return false;
        ReplaceStore(r, std::move(*merged));
    }
    std::string text = Serialize(r.store);
    // Skips the write when the file is untouched and the new text is byte for byte what this
    // process last wrote.
    if (unchanged && !r.written.empty() && text == r.written) {
        // Values written again as they were: the file already holds them.
        r.pending.clear();
        return true;
    }
    if (!WriteAtomically(r.file, text)) {
        plat::DebugLine(L"registry: cannot write %ls", plat::FromUtf8(r.file.string()).c_str());
        return false;
    }
    r.written = std::move(text);
    // The identity after our own write, so the next refresh does not treat our write as another
    // process's change.
    r.loaded = StatIdentity(r.file);
    r.pending.clear();
    return true;
}

// Takes in what another process wrote, if the file changed.
void RefreshLocked(Registry& r)
{
    // Nothing to do when the file is absent or still the version loaded; unlike a flush, no file
    // lock is taken.
    auto current = StatIdentity(r.file);
    if (!current || current == r.loaded)
        return;
    FileIdentity identity;
    if (auto merged = LoadMerged(r, identity)) {
        ReplaceStore(r, std::move(*merged));
        r.loaded = identity;
        r.written.clear();  // the file holds another process's text now
    }
}

// Holds r.lock except while a callback runs. Each turn delivers one queued change if there is one;
// otherwise it waits up to kPollInterval, then, when watching, takes in outside changes and
// flushes old pending ones.
void NotificationThread()
{
    Registry& r = R();
    std::unique_lock lock(r.lock);
    while (!r.stop) {
        if (!r.queue.empty()) {
            Delivery delivery = std::move(r.queue.front());
            r.queue.pop_front();
            auto it = r.notifications.find(delivery.id);
            // The notification was closed after this delivery was queued; it is dropped.
            if (it == r.notifications.end())
                continue;
            // Copied before unlocking, so the callback can still run if the notification is erased
            // meanwhile.
            auto callback = it->second.callback;
            auto keyCallback = it->second.keyCallback;
            DWORD user = it->second.userData;
            // Set before unlocking so RegistryCloseNotification can wait until this callback has
            // returned.
            r.running = delivery.id;
            // Unlocked so a callback may itself call the registry functions, which take the same
            // mutex.
            lock.unlock();
            if (keyCallback)
                keyCallback(delivery.valueName, delivery.present ? delivery.data.data() : nullptr,
                            delivery.present ? static_cast<UINT>(delivery.data.size()) : 0);
            else
                callback(reinterpret_cast<HREGNOTIFY>(delivery.id), user,
                         delivery.present ? delivery.data.data() : nullptr,
                         delivery.present ? static_cast<UINT>(delivery.data.size()) : 0);
            lock.lock();
            r.running = 0;
            r.idle.notify_all();
            continue;
        }
        // Woken early by QueueChange or CloseRegistry; otherwise polls every 100 ms.
        r.wake.wait_for(lock, kPollInterval);
        if (r.stop || !r.open || !r.watch)
            continue;
        RefreshLocked(r);
        // Example: a first change at t is not flushed by a poll at t + 0.95 s but is by one at t +
        // 1.05 s; later changes do not move dirtySince.
        if (!r.pending.empty() && std::chrono::steady_clock::now() - r.dirtySince >= kFlushDelay)
            FlushLocked(r);
    }
}

// Starts the thread only once; threadId is recorded so callers can tell whether they run on it.
void StartThreadLocked(Registry& r)
{
    if (r.thread.joinable())
        return;
    r.stop = false;
    r.thread = std::thread(NotificationThread);
    r.threadId = r.thread.get_id();
}

// The registry, open on the current device root, locked for one call.
std::unique_lock<std::mutex> Use()
{
    // The device root is looked up on every call, so a changed root makes the next call close the
    // old registry and open the new one.
    fs::path root = plat::DeviceRoot();
    Registry& r = R();
    std::unique_lock lock(r.lock);
    if (r.open && r.root == root)
        return lock;
    // Released first because OpenRegistry takes r.lock itself and may have to join the
    // notification thread.
    lock.unlock();
    plat::OpenRegistry(false);
    lock.lock();
    return lock;
}

void MarkDirty(Registry& r, Change change)
{
    // dirtySince is set only by the first pending change, so a steady stream of writes cannot keep
    // postponing the flush.
    if (r.pending.empty())
        r.dirtySince = std::chrono::steady_clock::now();
    r.pending.push_back(std::move(change));
}

// The folded path of an open key (or a root key); null when unknown.
const std::wstring* KeyOf(Registry& r, HKEY key, std::wstring& scratch)
{
    // Root keys are recognised by HiveName and are not in the handle table, so they need no open
    // or close.
    if (auto hive = HiveName(key)) {
        scratch = plat::FoldCase(*hive);
        return &scratch;
    }
    auto it = r.keys.find(reinterpret_cast<std::uintptr_t>(key));
    return it == r.keys.end() ? nullptr : &it->second;
}

// Resolves key\subKey to a full path as shown (existing keys keep their spelling).
std::optional<std::wstring> FullPath(Registry& r, HKEY key, LPCWSTR subKey, LONG& error)
{
    std::wstring scratch;
    const std::wstring* base = KeyOf(r, key, scratch);
    if (!base) {
        error = ERROR_INVALID_HANDLE;
        return std::nullopt;
    }
    // The base key's handle may outlive the key itself; then the call fails with
    // ERROR_KEY_DELETED.
    auto it = r.store.find(*base);
    if (it == r.store.end()) {
        error = ERROR_KEY_DELETED;
        return std::nullopt;
    }
    // Starts from the base key's stored spelling; each part of subKey must pass ValidKeyName and
    // is appended as given.
    std::wstring path = it->second.path;
    for (const auto& part : SplitKeyPath(subKey ? subKey : L"")) {
        if (!ValidKeyName(part)) {
            error = ERROR_INVALID_PARAMETER;
            return std::nullopt;
        }
        path += L'\\' + part;
    }
    return path;
}

HKEY NewKeyHandle(Registry& r, std::wstring folded)
{
    // Handles only grow, so a closed handle's number is not handed out again in this process.
    std::uintptr_t id = r.nextKey;
    r.nextKey += 4;
    r.keys.emplace(id, std::move(folded));
    return reinterpret_cast<HKEY>(id);
}

const StoredKey* StoredKeyOf(Registry& r, HKEY key, LONG& error)
{
    std::wstring scratch;
    const std::wstring* folded = KeyOf(r, key, scratch);
    if (!folded) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    auto it = r.store.find(*folded);
    if (it == r.store.end()) {
        error = ERROR_KEY_DELETED;
        return nullptr;
    }
    return &it->second;
}

}  // namespace plat::detail::reg

using namespace plat::detail::reg;

// --- the registry calls ---------------------------------------------------------------

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, SECURITY_ATTRIBUTES*, PHKEY result,
                     LPDWORD disposition)
{
    // A null result pointer is rejected before the registry is opened.
    if (!result)
        return ERROR_INVALID_PARAMETER;
    auto lock = Use();
    Registry& r = R();
    LONG error = ERROR_SUCCESS;
    auto path = FullPath(r, key, subKey, error);
    if (!path)
        return error;
    bool created = false;
    std::wstring folded = EnsureKey(r.store, *path, &created);
    // Only a key that did not exist yet becomes a pending change; opening an existing key writes
    // nothing.
    if (created)
        MarkDirty(r, Change{Change::kCreateKey, *path, {}});
    *result = NewKeyHandle(r, folded);
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    auto lock = Use();
    Registry& r = R();
    LONG error = ERROR_SUCCESS;
    auto path = FullPath(r, key, subKey, error);
    if (!path)
        return error;
    // Unlike RegCreateKeyExW, a missing key is not created; the call fails with
    // ERROR_FILE_NOT_FOUND.
    std::wstring folded = plat::FoldCase(*path);
    if (!r.store.count(folded))
        return ERROR_FILE_NOT_FOUND;
    *result = NewKeyHandle(r, folded);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    // Closing a root key always succeeds without touching the registry.
    if (HiveName(key))
        return ERROR_SUCCESS;
    auto lock = Use();
    return R().keys.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    // A buffer without a size to check it against is rejected.
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    auto lock = Use();
    Registry& r = R();
    LONG error = ERROR_SUCCESS;
    const StoredKey* stored = StoredKeyOf(r, key, error);
    if (!stored)
        return error;
    // Names are matched case-insensitively; a null name means the value named "".
    auto it = stored->values.find(plat::FoldCase(valueName ? valueName : L""));
    if (it == stored->values.end())
        return ERROR_FILE_NOT_FOUND;
    const StoredValue& value = it->second;
    if (type)
        *type = value.type;
    // With no size pointer only the type is reported.
    if (!dataSize)
        return ERROR_SUCCESS;
    auto size = static_cast<DWORD>(value.data.size());
    // Example: a 10-byte value and *dataSize 8 give ERROR_MORE_DATA with *dataSize set to 10 and
    // nothing copied; a null data pointer just reports the size.
    if (data && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (data && size)
        std::memcpy(data, value.data.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    // Null data is accepted only for a zero-length value.
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    auto lock = Use();
    Registry& r = R();
    LONG error = ERROR_SUCCESS;
    const StoredKey* stored = StoredKeyOf(r, key, error);
    if (!stored)
        return error;
    // Folded from the key's stored path, the same form notifications keep in keyFolded.
    std::wstring keyFolded = plat::FoldCase(stored->path);
    StoredValue value{valueName ? valueName : L"", type, std::vector<BYTE>(data, data + dataSize)};
    std::wstring valueFolded = plat::FoldCase(value.name);
    auto& values = r.store[keyFolded].values;
    std::optional<StoredValue> before;
    if (auto it = values.find(valueFolded); it != values.end()) {
        before = it->second;
        value.name = it->second.name;  // a value keeps the spelling it was created with
    }
    // The store changes at once; the file only at the next flush.
    values[valueFolded] = value;
    MarkDirty(r, Change{Change::kSetValue, stored->path, value});
    // Writing a value unchanged still adds a pending Change, but Fires drops the notification, and
    // FlushLocked may then find the text unchanged and skip the write.
    QueueChange(r, keyFolded, valueFolded, before ? &*before : nullptr, &value);
    return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    auto lock = Use();
    Registry& r = R();
    LONG error = ERROR_SUCCESS;
    const StoredKey* stored = StoredKeyOf(r, key, error);
    if (!stored)
        return error;
    std::wstring keyFolded = plat::FoldCase(stored->path);
    std::wstring valueFolded = plat::FoldCase(valueName ? valueName : L"");
    auto& values = r.store[keyFolded].values;
    auto it = values.find(valueFolded);
    if (it == values.end())
        return ERROR_FILE_NOT_FOUND;
    // Moved out before erasing, then kept in the pending Change and passed to the notifications as
    // the old value.
    StoredValue before = std::move(it->second);
    values.erase(it);
    MarkDirty(r, Change{Change::kDeleteValue, stored->path, before});
    QueueChange(r, keyFolded, valueFolded, &before, nullptr);
    return ERROR_SUCCESS;
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR, LPDWORD,
                   FILETIME* lastWriteTime)
{
    if (!name || !nameLength)
        return ERROR_INVALID_PARAMETER;
    auto lock = Use();
    Registry& r = R();
    LONG error = ERROR_SUCCESS;
    const StoredKey* stored = StoredKeyOf(r, key, error);
    if (!stored)
        return error;
    // The trailing backslash keeps a sibling such as "Ab" from matching the children of "A".
    std::wstring prefix = plat::FoldCase(stored->path) + L'\\';
    std::vector<std::wstring> children;  // the map is ordered by folded path: the direct children come in name order
    for (auto it = r.store.lower_bound(prefix); it != r.store.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it) {
        // A key with another backslash after the prefix is a grandchild and is not listed.
        if (it->first.find(L'\\', prefix.size()) == std::wstring::npos)
            children.push_back(it->second.path.substr(prefix.size()));
    }
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return plat::FoldCase(a) < plat::FoldCase(b); });
    if (index >= children.size())
        return ERROR_NO_MORE_ITEMS;
    const std::wstring& child = children[index];
    // nameLength counts the terminating NUL on the way in: a child "Abc" needs at least 4.
    if (child.size() + 1 > *nameLength)
        return ERROR_MORE_DATA;
    std::wcscpy(name, child.c_str());
    *nameLength = static_cast<DWORD>(child.size());
    if (lastWriteTime)
        *lastWriteTime = FILETIME{};
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key)
{
    auto lock = Use();
    Registry& r = R();
    std::wstring scratch;
    if (!KeyOf(r, key, scratch))
        return ERROR_INVALID_HANDLE;
    // Writes every pending change of the process, not only this key's.
    return FlushLocked(r) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

namespace {

// Starting the thread here means callbacks run even when the registry was opened without watch.
HREGNOTIFY AddNotification(Registry& r, Notification n)
{
    std::uintptr_t id = r.nextNotification;
    r.nextNotification += 4;
    r.notifications.emplace(id, std::move(n));
    StartThreadLocked(r);
    return reinterpret_cast<HREGNOTIFY>(id);
}

}  // namespace

HRESULT RegistryNotifyCallback(HKEY key, LPCWSTR subKey, LPCWSTR valueName, REGISTRYNOTIFYCALLBACK callback,
                               DWORD userData, NOTIFICATIONCONDITION* condition, HREGNOTIFY* notify)
{
    if (!callback || !notify)
        return E_INVALIDARG;
    // Only the two comparisons that Fires handles are accepted.
    if (condition && condition->ctComparisonType != REG_CT_ANYCHANGE && condition->ctComparisonType != REG_CT_EQUAL)
        return E_INVALIDARG;
    auto lock = Use();
    Registry& r = R();
    LONG error = ERROR_SUCCESS;
    auto path = FullPath(r, key, subKey, error);
    if (!path)
        return HRESULT_FROM_WIN32(static_cast<DWORD>(error));
    // The value may not exist yet: the notification fires when it appears.
    Notification n{};
    n.keyFolded = plat::FoldCase(*path);
    n.valueFolded = plat::FoldCase(valueName ? valueName : L"");
    n.callback = callback;
    n.userData = userData;
    if (condition) {
        n.hasCondition = true;
        n.comparison = condition->ctComparisonType;
        n.mask = condition->dwMask;
        // Always copied; Fires reads it only for a watched value that is not REG_SZ.
        n.targetDword = condition->TargetValue.dw;
        // The target is a string only when the watched value is one; a DWORD target is no pointer.
        const StoredValue* current = FindValue(r.store, n.keyFolded, n.valueFolded);
        if (current && current->type == REG_SZ && condition->TargetValue.psz)
            n.targetString = condition->TargetValue.psz;
    }
    *notify = AddNotification(r, std::move(n));
    return S_OK;
}

// Does not go through Use, so it works while another root is being opened. Pending deliveries of
// the notification are removed. Outside the notification thread it also waits until a running
// callback of this notification returns; inside it, waiting would block on itself.
HRESULT RegistryCloseNotification(HREGNOTIFY notify)
{
    Registry& r = R();
    std::unique_lock lock(r.lock);
    auto id = reinterpret_cast<std::uintptr_t>(notify);
    if (!r.notifications.erase(id))
        return E_INVALIDARG;
    std::erase_if(r.queue, [id](const Delivery& d) { return d.id == id; });
    if (std::this_thread::get_id() != r.threadId)
        r.idle.wait(lock, [&] { return r.running != id; });
    return S_OK;
}

// --- the platform's own calls ---------------------------------------------------------

namespace plat {

// With the same root already open, only watch can be turned on. Otherwise the old registry is
// closed and the file loaded. Returns false when the file could not be read; the registry is then
// still open, holding only the root hives.
bool OpenRegistry(bool watch)
{
    fs::path root = DeviceRoot();
    Registry& r = R();
    {
        std::unique_lock lock(r.lock);
        if (r.open && r.root == root) {
            if (watch && !r.watch) {
                r.watch = true;
                StartThreadLocked(r);
            }
            return true;
        }
    }
    // Flushes and stops whatever was open, including on the same root after a close.
    CloseRegistry();  // another root was open
    std::unique_lock lock(r.lock);
    r.root = root;
    r.file = root / kRegistryFileName;
    r.lockFile = root / ".registry.lock";
    r.pending.clear();
    FileIdentity identity;
    auto store = LoadMerged(r, identity);
    r.open = true;
    if (store) {
        r.store = std::move(*store);
        // An identity whose size is below zero stands for no loaded file, so the first flush
        // writes whatever it finds.
        r.loaded = identity.size >= 0 ? std::optional(identity) : std::nullopt;
        r.written.clear();
    } else {
        plat::DebugLine(L"registry: cannot read %ls", FromUtf8(r.file.string()).c_str());
        r.store.clear();
        AddHives(r.store);
        r.loaded.reset();
        r.written.clear();
    }
    r.watch = watch;
    if (watch)
        StartThreadLocked(r);
    static std::once_flag atExit;
    // The exit flush is registered once per process, however often the registry is reopened.
    std::call_once(atExit, [] { std::atexit([] { FlushRegistry(); }); });
    return store.has_value();
}

bool FlushRegistry()
{
    Registry& r = R();
    std::lock_guard lock(r.lock);
    return FlushLocked(r);
}

// Flushes, drops all state, handles and notifications, and stops the thread. The join happens
// outside the lock because the thread needs the lock to see stop. Called from a callback on that
// thread, it is detached, since a thread cannot join itself.
void CloseRegistry()
{
    Registry& r = R();
    std::thread thread;
    {
        std::lock_guard lock(r.lock);
        if (r.open)
            FlushLocked(r);
        r.stop = true;
        r.open = false;
        r.watch = false;
        r.notifications.clear();
        r.queue.clear();
        r.keys.clear();
        r.store.clear();
        r.pending.clear();
        r.loaded.reset();
        thread = std::move(r.thread);
        r.wake.notify_all();
    }
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    std::lock_guard lock(r.lock);
    // Cleared so RegistryCloseNotification on any thread waits again once a new thread starts.
    r.threadId = {};
}

HREGNOTIFY NotifyKeyChanges(HKEY key, LPCWSTR subKey, std::function<void(const std::wstring&)> changed)
{
    // An empty function registers nothing and gives a null handle.
    if (!changed)
        return nullptr;
    return NotifyKeyValueChanges(key, subKey, [changed = std::move(changed)](const std::wstring& name, const BYTE*,
                                                                          UINT) { changed(name); });
}

HREGNOTIFY NotifyKeyValueChanges(HKEY key, LPCWSTR subKey,
                                 std::function<void(const std::wstring&, const BYTE*, UINT)> changed)
{
    if (!changed)
        return nullptr;
    auto lock = Use();
    Registry& r = R();
    LONG error = ERROR_SUCCESS;
    auto path = FullPath(r, key, subKey, error);
    // A bad handle, deleted key or invalid subkey name gives a null handle, with no error code.
    if (!path)
        return nullptr;
    Notification n{};
    n.keyFolded = FoldCase(*path);
    // Every value of the key, with no condition: any real change, addition or deletion fires.
    n.wholeKey = true;
    n.keyCallback = std::move(changed);
    return AddNotification(r, std::move(n));
}

std::wstring RegistryText()
{
    auto lock = Use();
    // The whole store in the file's text form, widened from UTF-8.
    return FromUtf8(Serialize(R().store));
}

namespace detail {

std::vector<std::pair<std::wstring, bool>> StorageCardStates()
{
    auto lock = Use();
    Registry& r = R();
    std::vector<std::pair<std::wstring, bool>> cards;
    // Each value of the storage cards key is one card: its stored name, and whether its DWORD is
    // non-zero.
    auto key = r.store.find(FoldCase(std::wstring(L"HKEY_LOCAL_MACHINE\\") + kStorageCardsKey));
    if (key == r.store.end())
        return cards;
    for (const auto& [folded, value] : key->second.values)
        cards.emplace_back(value.name, DwordOf(&value) != 0);
    return cards;
}

// Reads and parses any file without touching the open registry; readable stays false when the file
// cannot be read.
RegistryFileCheck CheckRegistryFile(const fs::path& file)
{
    RegistryFileCheck check;
    std::string text;
    FileIdentity identity;
    if (!ReadWhole(file, text, identity))
        return check;
    check.readable = true;
    Parse(text, check);
    return check;
}

}  // namespace detail
}  // namespace plat
