// Accelerator tables, the time format, drive-change records and wave-out
// handles (plat/frame_support.h).
#include "plat/frame_support.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/error.h"
#include "plat/file.h"
#include "plat/message.h"
#include "plat/registry.h"
#include "plat/window.h"

namespace {

// mu guards both maps. byId holds the entries registered for each table id, and handles maps that
// id to its loaded handle.
struct AcceleratorTables {
    std::mutex mu;
    std::map<UINT, std::vector<ACCEL>> byId;
    // One handle per table id, alive for the process.
    std::map<UINT, HACCEL__*> handles;
};

AcceleratorTables& Accelerators()
{
    // The tables are never deleted, so they stay usable from code that runs during static
    // destruction.
    static AcceleratorTables* const tables = new AcceleratorTables;
    return *tables;
}

// The change records handed out and not yet given back.
std::mutex recordsLock;
// recordsLock guards the set. The set holds every record from NewFileChangeRecord that has not yet
// gone through SHChangeNotifyFree.
std::set<const FILECHANGENOTIFY*> outstandingRecords;

void AppendNumber(std::wstring& out, int value, bool twoDigits)
{
    // Padding applies only below 10 and only when two digits are asked for. So 7 becomes "07",
    // while 12 and 123 are unchanged.
    if (twoDigits && value < 10)
        out += L'0';
    out += std::to_wstring(value);
}

// Walks a time or date picture: quoted text is copied as it is, each run
// of one character goes to field(out, character, run length).
template <class Field>
std::wstring ExpandPicture(const std::wstring& fmt, Field field)
{
    std::wstring out;
    for (std::size_t i = 0; i < fmt.size();) {
        const WCHAR c = fmt[i];
        // The run counts repeats of the current character. For example, "hh:mm" gives h×2, ':'×1
        // and m×2.
        std::size_t run = 1;
        while (i + run < fmt.size() && fmt[i + run] == c)
            ++run;
        if (c == L'\'') {
            // An unclosed quote runs to the end of the picture. A doubled quote copies nothing,
            // because the closing quote is found straight away.
            std::size_t end = fmt.find(L'\'', i + 1);
            if (end == std::wstring::npos)
                end = fmt.size();
            out.append(fmt, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        field(out, c, run);
        i += run;
    }
    return out;
}

// The characters written with the zero; the size needed for size 0.
int CopyFormatted(const std::wstring& out, LPWSTR buffer, int size)
{
    // The needed size counts the terminator. A size of 0 only asks for it, and a buffer that is
    // too small is left untouched.
    const int needed = static_cast<int>(out.size()) + 1;
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    out.copy(buffer, out.size());
    buffer[out.size()] = 0;
    return needed;
}

}  // namespace

HACCEL LoadAcceleratorsW(HINSTANCE, LPCWSTR tableName)
{
    // The table name is read as an integer id rather than a string, and the instance is ignored.
    // The id must have been registered through RegisterAcceleratorTable.
    auto id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(tableName));
    AcceleratorTables& t = Accelerators();
    std::lock_guard lock(t.mu);
    if (!t.byId.count(id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // One handle is made per id and then reused, so repeated loads return the same pointer. The id
    // is stored in the handle's first member, which TranslateAcceleratorW reads back as unused.
    auto& handle = t.handles[id];
    if (!handle)
        handle = new HACCEL__{static_cast<int>(id)};
    return handle;
}

int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg)
{
    // Only WM_KEYDOWN is translated. Any other message, or a null table or message, returns 0.
    if (!table || !msg || msg->message != WM_KEYDOWN)
        return 0;
    WORD command = 0;
    bool found = false;
    {
        AcceleratorTables& t = Accelerators();
        std::lock_guard lock(t.mu);
        // The table is looked up by id on every call, so registering the id again changes what an
        // already loaded handle translates.
        auto it = t.byId.find(static_cast<UINT>(table->unused));
        if (it == t.byId.end())
            return 0;
        // The handset's keypad has no shift, control or alt: entries that
        // ask for one never match.
        for (const ACCEL& a : it->second) {
            // Only virtual-key entries without modifiers can match, and the first matching entry
            // wins.
            if (!(a.fVirt & FVIRTKEY) || (a.fVirt & (FSHIFT | FCONTROL | FALT)) || a.key != msg->wParam)
                continue;
            command = a.cmd;
            found = true;
            break;
        }
    }
    if (!found)
        return 0;
    // The message is sent after the lock is released, so the WM_COMMAND handler may call back into
    // these functions. The high word 1 marks the command as coming from an accelerator.
    SendMessageW(hwnd, WM_COMMAND, (static_cast<WPARAM>(1) << 16) | command, 0);
    return 1;
}

namespace plat {

void RegisterAcceleratorTable(UINT id, const ACCEL* entries, std::size_t count)
{
    AcceleratorTables& t = Accelerators();
    std::lock_guard lock(t.mu);
    // The entries are copied, so the caller's array need not outlive the call. Registering an id
    // again replaces its table, and a count of 0 gives a table that loads but never matches.
    t.byId[id] = std::vector<ACCEL>(entries, entries + count);
}

}  // namespace plat

int GetTimeFormatW(LCID, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR buffer, int size)
{
    // A size of 0 with a null buffer is allowed, as a length query.
    if (size < 0 || (size > 0 && !buffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME now{};
    // A null time means the current local time.
    if (!time) {
        GetLocalTime(&now);
        time = &now;
    }
    if (time->wHour > 23 || time->wMinute > 59 || time->wSecond > 59) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The default picture turns 13:05:09 into "1:05:09 PM".
    std::wstring fmt = format ? format : L"h':'mm':'ss tt";
    const std::wstring out = ExpandPicture(fmt, [&](std::wstring& text, WCHAR c, std::size_t run) {
        const bool two = run >= 2;
        switch (c) {
        // In the 12-hour field, hours 0 and 12 both show as 12.
        case L'h': AppendNumber(text, time->wHour % 12 == 0 ? 12 : time->wHour % 12, two); break;
        case L'H': AppendNumber(text, time->wHour, two); break;
        case L'm': AppendNumber(text, time->wMinute, two); break;
        case L's':
            // TIME_NOSECONDS drops only the digits, not the text around them. So the default
            // picture gives "1:05: PM".
            if (!(flags & TIME_NOSECONDS))
                AppendNumber(text, time->wSecond, two);
            break;
        case L't':
            // One 't' gives A or P, and two or more give AM or PM.
            text += time->wHour < 12 ? (two ? L"AM" : L"A") : (two ? L"PM" : L"P");
            break;
        default: text.append(run, c); break;
        }
    });
    return CopyFormatted(out, buffer, size);
}

int GetDateFormatW(LCID, DWORD, const SYSTEMTIME* date, LPCWSTR format, LPWSTR buffer, int size)
{
    // Month and day names are always English, and the locale and flags are ignored.
    static const wchar_t* const kMonths[12] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                               L"July",    L"August",   L"September", L"October", L"November", L"December"};
    static const wchar_t* const kDays[7] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                            L"Thursday", L"Friday", L"Saturday"};
    if (size < 0 || (size > 0 && !buffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME now{};
    if (!date) {
        GetLocalTime(&now);
        date = &now;
    }
    // Only the field ranges are checked here. The day is not checked against its month.
    if (date->wMonth < 1 || date->wMonth > 12 || date->wDay < 1 || date->wDay > 31 || date->wDayOfWeek > 6) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring fmt = format ? format : L"M/d/yyyy";
    const std::wstring out = ExpandPicture(fmt, [&](std::wstring& text, WCHAR c, std::size_t run) {
        switch (c) {
        case L'd':
            if (run >= 3)
                text += run == 3 ? std::wstring(kDays[date->wDayOfWeek], 3) : kDays[date->wDayOfWeek];
            else
                AppendNumber(text, date->wDay, run == 2);
            break;
        case L'M':
            if (run >= 3)
                text += run == 3 ? std::wstring(kMonths[date->wMonth - 1], 3) : kMonths[date->wMonth - 1];
            else
                AppendNumber(text, date->wMonth, run == 2);
            break;
        case L'y':
            // "y" and "yy" give the year modulo 100, with "yy" padded to two digits. Three or more
            // give the full year.
            if (run <= 2)
                AppendNumber(text, date->wYear % 100, run == 2);
            else
                text += std::to_wstring(date->wYear);
            break;
        default: text.append(run, c); break;
        }
    });
    return CopyFormatted(out, buffer, size);
}

BOOL SHChangeNotifyRegister(HWND hwnd, const SHCHANGENOTIFYENTRY* entry)
{
    constexpr LONG kDriveEvents = SHCNE_DRIVEADD | SHCNE_DRIVEREMOVED;
    // The call needs a live window and an event mask holding at least one drive event.
    if (!entry || !IsWindow(hwnd) || !(entry->dwEventMask & kDriveEvents)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LONG mask = entry->dwEventMask;
    HREGNOTIFY watch = plat::NotifyKeyValueChanges(
        HKEY_LOCAL_MACHINE, plat::kStorageCardsKey, [hwnd, mask](const std::wstring&, const BYTE* data, UINT size) {
            DWORD inserted = 0;
            if (data && size == sizeof inserted)
                std::memcpy(&inserted, data, sizeof inserted);
            LONG event = inserted ? SHCNE_DRIVEADD : SHCNE_DRIVEREMOVED;
            if (!(mask & event) || !IsWindow(hwnd))
                return;
            LPFILECHANGENOTIFY record = plat::NewFileChangeRecord(event);
            // A posted record belongs to the receiving window, which gives it back through
            // SHChangeNotifyFree. If posting fails, it is freed here instead.
            if (!PostMessageW(hwnd, WM_FILECHANGEINFO, 0, reinterpret_cast<LPARAM>(record)))
                SHChangeNotifyFree(record);
        });
    // TRUE means the watch was set up. The watch handle itself is not given to the caller.
    return watch != nullptr;
}

void SHChangeNotifyFree(LPFILECHANGENOTIFY record)
{
    if (!record)
        return;
    {
        std::lock_guard lock(recordsLock);
        // Only records still in the set are deleted. A double or foreign free is logged and
        // ignored, and the record is erased under the lock and deleted outside it.
        if (!outstandingRecords.erase(record)) {
            plat::DebugLine(L"SHChangeNotifyFree: %p was not handed out, left alone", static_cast<void*>(record));
            return;
        }
    }
    delete record;
}

namespace plat {

LPFILECHANGENOTIFY NewFileChangeRecord(LONG eventId)
{
    // The record starts zeroed with a reference count of 1. It is registered so that
    // SHChangeNotifyFree will accept it.
    auto* record = new FILECHANGENOTIFY{};
    record->dwRefCount = 1;
    record->fci.cbSize = sizeof(FILECHANGEINFO);
    record->fci.wEventId = eventId;
    std::lock_guard lock(recordsLock);
    outstandingRecords.insert(record);
    return record;
}

long OutstandingFileChangeRecords()
{
    std::lock_guard lock(recordsLock);
    return static_cast<long>(outstandingRecords.size());
}

bool IsFileChangeRecordOut(const FILECHANGENOTIFY* record)
{
    std::lock_guard lock(recordsLock);
    // A null record is never counted as out.
    return record && outstandingRecords.count(record);
}

}  // namespace plat

