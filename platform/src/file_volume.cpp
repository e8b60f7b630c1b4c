// Volumes, memory and shell folders, and the device root's own helpers.
#include "plat/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "file_internal.h"
#include "plat/debug.h"
#include "plat/device.h"
#include "plat/error.h"
#include "plat/handle.h"
#include "plat/registry.h"
#include "plat/utf.h"
#include "registry_internal.h"
#include "registry_store.h"

namespace fs = std::filesystem;
using namespace plat::detail::files;

// --- volumes, memory, shell folders --------------------------------------------

BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes)
{
    // A null directory name is taken as the device root "\\". The name is mapped to a host path
    // first, so a path that cannot be mapped fails even while a fake free-space value is set.
    auto host = MapPath(directoryName ? directoryName : L"\\");
    if (!host)
        return FALSE;
    // With a fake value set through SetFakeFreeSpace, all three outputs get that same number, so
    // the total equals the free space, and statvfs is never called.
    if (auto fake = plat::FakeFreeSpace()) {
        if (freeBytesAvailableToCaller)
            freeBytesAvailableToCaller->QuadPart = *fake;
        if (totalNumberOfBytes)
            totalNumberOfBytes->QuadPart = *fake;
        if (totalNumberOfFreeBytes)
            totalNumberOfFreeBytes->QuadPart = *fake;
        return TRUE;
    }
    struct statvfs vfs {};
    // On failure errno is turned into a Windows error through ErrorFromErrno, which is also given
    // ERROR_PATH_NOT_FOUND.
    if (::statvfs(host->c_str(), &vfs) != 0) {
        SetLastError(ErrorFromErrno(errno, ERROR_PATH_NOT_FOUND));
        return FALSE;
    }
    // statvfs counts in fragments of f_frsize bytes. f_bavail is what an unprivileged caller may
    // use, while f_bfree also counts blocks reserved for root. Example: f_frsize 4096 and f_bavail
    // 1000 give 4,096,000 bytes available.
    auto unit = static_cast<ULONGLONG>(vfs.f_frsize);
    ULONGLONG available = vfs.f_bavail * unit, free = vfs.f_bfree * unit;
    // The cap lowers only the two free figures and never the total, so a small cap reports a
    // nearly full disk. Example: a 1 MB cap with 5 GB free reports 1 MB.
    if (auto cap = FreeSpaceCap()) {
        available = std::min(available, *cap);
        free = std::min(free, *cap);
    }
    if (freeBytesAvailableToCaller)
        freeBytesAvailableToCaller->QuadPart = available;
    if (totalNumberOfBytes)
        totalNumberOfBytes->QuadPart = vfs.f_blocks * unit;
    if (totalNumberOfFreeBytes)
        totalNumberOfFreeBytes->QuadPart = free;
    return TRUE;
}

namespace {

// MEMORYSTATUS fields are 32-bit, so larger byte counts saturate instead of wrapping. For example,
// 6 GB becomes 0xFFFFFFFF.
DWORD Clamp(ULONGLONG bytes) { return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes); }

// MemAvailable of /proc/meminfo in bytes: what a new allocation can really get.
std::optional<ULONGLONG> AvailableMemory()
{
    // Each /proc/meminfo line is read as key, number and unit. The kB value is multiplied by 1024,
    // and the result is nullopt if the file cannot be read or the key is not met before extraction
    // fails.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    ULONGLONG kb = 0;
    std::string unit;
    while (meminfo >> key >> kb >> unit) {
        if (key == "MemAvailable:")
            return kb * 1024;
    }
    return std::nullopt;
}

}  // namespace

// The handle is the address of a static int. It is the same non-null value on every call, and no
// heap stands behind it.
HANDLE GetProcessHeap()
{
    static int heap;
    return &heap;
}

// The handle and flags are ignored. The result is the available physical memory from
// GlobalMemoryStatus, limited to UINT_MAX.
UINT HeapCompact(HANDLE, DWORD)
{
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    return static_cast<UINT>(std::min<ULONGLONG>(status.dwAvailPhys, UINT_MAX));
}

void GlobalMemoryStatus(LPMEMORYSTATUS buffer)
{
    // A null buffer is left alone, and nothing is reported.
    if (!buffer)
        return;
    struct sysinfo info {};
    ::sysinfo(&info);
    // sysinfo gives its sizes in units of mem_unit bytes. A zero unit is read as 1.
    ULONGLONG unit = info.mem_unit ? info.mem_unit : 1;
    ULONGLONG total = info.totalram * unit;
    // MemAvailable is preferred. Without it, free plus buffer memory stands in.
    ULONGLONG available = AvailableMemory().value_or((info.freeram + info.bufferram) * unit);
    // Available memory is kept at or below the total, so dwMemoryLoad below stays within 0..100.
    available = std::min(available, total);
    DWORD capKB = 0;
    // The registry's FreeKB value, when it reads as S_OK, caps available memory in KB. Example:
    // FreeKB 2048 caps it at 2,097,152 bytes.
    if (RegistryGetDWORD(HKEY_LOCAL_MACHINE, plat::kMemoryKey, L"FreeKB", &capKB) == S_OK)
        available = std::min(available, static_cast<ULONGLONG>(capKB) * 1024);
    // A 32-bit process of the handset has 2 GB of address space.
    constexpr ULONGLONG kVirtual = 0x80000000ull;
    // The resident size is the second field of /proc/self/statm in pages, times the page size. It
    // stays 0 if the file cannot be read or parsed.
    ULONGLONG resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long size = 0, pages = 0;
        if (std::fscanf(statm, "%lu %lu", &size, &pages) == 2)
            resident = static_cast<ULONGLONG>(pages) * static_cast<ULONGLONG>(::sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
    buffer->dwLength = sizeof(MEMORYSTATUS);
    // The load is worked out on the unclamped byte counts. Example: 4 GB total with 1 GB available
    // gives 100 - 25 = 75. A zero total gives 0.
    buffer->dwMemoryLoad = total ? static_cast<DWORD>(100 - available * 100 / total) : 0;
    buffer->dwTotalPhys = Clamp(total);
    buffer->dwAvailPhys = Clamp(available);
    buffer->dwTotalPageFile = Clamp(info.totalswap * unit);
    buffer->dwAvailPageFile = Clamp(info.freeswap * unit);
    buffer->dwTotalVirtual = Clamp(kVirtual);
    // The free address space is the fixed 2 GB minus the resident set. It is 0 once residency
    // reaches 2 GB.
    buffer->dwAvailVirtual = Clamp(resident < kVirtual ? kVirtual - resident : 0);
}

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL create)
{
    // Only CSIDL_WINDOWS and CSIDL_MYPICTURES are known. Any other folder fails with
    // ERROR_INVALID_PARAMETER.
    const WCHAR* device = folder == CSIDL_WINDOWS      ? L"\\Windows"
                          : folder == CSIDL_MYPICTURES ? L"\\My Documents\\My Pictures"
                                                       : nullptr;
    if (!path || !device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // With create set, the mapped host folder and its parents are made. A folder that already
    // exists is not an error, while a failure to map or create gives ERROR_PATH_NOT_FOUND.
    if (create) {
        auto host = MapPath(device);
        std::error_code ec;
        if (!host || (fs::create_directories(*host, ec), ec)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
    }
    // The device-side path is returned, not the host path. wcscpy is given no size, so the
    // caller's buffer must hold 26 WCHARs for the longer name including its terminator.
    std::wcscpy(path, device);
    return TRUE;
}

namespace plat {

namespace {
// -1 means no fake value is set. The value is atomic, so it can be set and read from any thread.
std::atomic<std::int64_t> fakeFreeSpace{-1};
}

void SetFakeFreeSpace(std::optional<std::uint64_t> bytes)
{
    // Requests above INT64_MAX are clamped so they never turn negative and read as unset. nullopt
    // stores -1, and zero is a valid fake value meaning a full disk.
    fakeFreeSpace = bytes ? static_cast<std::int64_t>(std::min<std::uint64_t>(*bytes, INT64_MAX)) : -1;
}

std::optional<std::uint64_t> FakeFreeSpace()
{
    // The atomic is loaded once, so the test and the returned value agree.
    std::int64_t bytes = fakeFreeSpace;
    return bytes < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(bytes));
}

std::vector<std::wstring> StorageCards()
{
    std::vector<std::wstring> cards;
    for (const auto& [name, inserted] : detail::StorageCardStates()) {
        if (!inserted || name.empty() || name.find_first_of(L"\\/:*?") != std::wstring::npos || name == L"." ||
            name == L"..")
            continue;
        // An inserted card is a folder of the root; it appears when the card does.
        std::error_code ec;
        auto host = MapDevicePath((L"\\" + name).c_str());
        // An existing folder is kept and a missing one is created. A card whose folder cannot be
        // made is left out, and the name pushed is the host folder's, converted from UTF-8.
        if (host && (fs::is_directory(*host, ec) || fs::create_directory(*host, ec)))
            cards.push_back(FromUtf8(host->filename().string()));
    }
    // Cards are sorted on their case-folded names, so the order does not depend on capitalisation.
    std::sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) { return FoldCase(a) < FoldCase(b); });
    return cards;
}

namespace {

// Whether the device's file is a cut copy of the template's (a start that
// met a full disk or was killed while copying): shorter, and the same
// bytes as far as it goes. A file the device changed is its own.
bool IsCutCopy(const fs::path& copy, const fs::path& original)
{
    std::error_code ec;
    // symlink_status is used, so a symlink or a non-file at the target is never taken for a cut
    // copy and is left as it is.
    auto status = fs::symlink_status(copy, ec);
    if (ec || !fs::is_regular_file(status))
        return false;
    const auto have = fs::file_size(copy, ec);
    const auto want = ec ? 0 : fs::file_size(original, ec);
    // The original's size is read only if the copy's was. A copy as long as the original or longer
    // is not cut, while an empty copy of a non-empty file is cut, because the compare loop then
    // never runs.
    if (ec || have >= want)
        return false;
    std::ifstream a(copy, std::ios::binary), b(original, std::ios::binary);
    char x[8192], y[8192];
    for (std::uintmax_t left = have; left > 0;) {
        const auto n = static_cast<std::streamsize>(std::min<std::uintmax_t>(left, sizeof x));
        // The files are compared in 8 KB blocks over the copy's length only. A short read on
        // either side counts as a mismatch.
        if (!a.read(x, n) || !b.read(y, n) || std::memcmp(x, y, static_cast<std::size_t>(n)) != 0)
            return false;
        left -= static_cast<std::uintmax_t>(n);
    }
    return true;
}

}  // namespace

std::size_t PopulateDeviceRoot(const fs::path& templateDir)
{
    std::error_code ec;
    // An empty or missing template folder copies nothing and returns 0.
    if (templateDir.empty() || !fs::is_directory(templateDir, ec))
        return 0;
    const fs::path& root = DeviceRoot();
    // Two programs starting at once on one root fill it one after the other:
    // each would take the other's half-copied file for a killed start's leftover.
    // The lock goes with the process, so a killed start holds nothing.
    detail::reg::FileLock lock(root, LOCK_EX);
    // The count is of files newly copied or repaired. Targets that were already present are not
    // counted.
    std::size_t copied = 0;
    // Iteration stops at the first directory error, and files copied up to that point stay in
    // place.
    for (fs::recursive_directory_iterator it(templateDir, ec), end; !ec && it != end; it.increment(ec)) {
        // Only regular files are copied. Folders appear only as parents of copied files, so an
        // empty template folder is not recreated.
        if (!it->is_regular_file(ec))
            continue;
        fs::path target = root / it->path().lexically_relative(templateDir);
        fs::path temp = target;
        temp += ".copying";
        std::error_code copyError;
        fs::remove(temp, copyError);  // left by a start that was killed
        const bool cut = IsCutCopy(target, it->path());
        // A target that exists and is not a cut copy is kept, whether it is the device's changed
        // file, a symlink or a folder. Only missing or cut targets are written.
        if (!cut && fs::exists(fs::symlink_status(target, copyError)))
            continue;
        // Copied aside and renamed into place: the device never holds half a file.
        fs::create_directories(target.parent_path(), copyError);
        // The error from create_directories is dropped. A missing parent then shows up as a
        // copy_file failure.
        copyError.clear();
        if (!fs::copy_file(it->path(), temp, fs::copy_options::overwrite_existing, copyError) || copyError ||
            (fs::rename(temp, target, copyError), copyError)) {
            plat::DebugLine(L"device root: %ls could not be %ls (%hs)", target.wstring().c_str(),
                            cut ? L"repaired" : L"copied", copyError.message().c_str());
            std::error_code ignored;
            // The temporary copy is removed after any failure, so the target keeps its earlier
            // state, either missing or cut.
            fs::remove(temp, ignored);
            continue;
        }
        if (cut)
            plat::DebugLine(L"device root: the cut copy %ls was replaced", target.wstring().c_str());
        ++copied;
    }
    return copied;
}

void DeleteMatchingFiles(const std::wstring& folder, const std::wstring& pattern)
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    // Matches are collected first and deleted only after FindClose, so the search never runs while
    // the folder changes under it.
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do
            found.push_back(folder + L"\\" + data.cFileName);
        while (FindNextFileW(search, &data));
        FindClose(search);
    }
    for (const std::wstring& path : found)
        DeleteFileW(path.c_str());
}

bool MatchFileName(std::wstring_view pattern, std::wstring_view name)
{
    // Greedy match with one backtrack point: the last '*' seen.
    std::size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
    // '?' matches any one character, and other characters compare case-folded. Trace for "a*c"
    // against "abbc": 'a' matches, and '*' records a restart at name index 1. 'c' fails on 'b'
    // twice, each time moving the restart on by one, then matches the final 'c', so the result is
    // true.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::wstring_view::npos) {
            // On a mismatch after a star, the star swallows one more name character and the rest
            // of the pattern is tried again from there.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder. So "abc*" matches "abc", and an empty name matches
    // only an empty or all-star pattern.
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

}  // namespace plat

BOOL PathCanonicalizeW(LPWSTR out, LPCWSTR path)
{
    // The caller's out buffer is taken to be MAX_PATH characters wide.
    if (!out || !path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring_view in(path);
    std::wstring lead;
    // At most two leading backslashes become the lead. The rest of the path is split on
    // backslashes.
    while (!in.empty() && in.front() == L'\\' && lead.size() < 2) {
        lead.push_back(L'\\');
        in.remove_prefix(1);
    }
    std::vector<std::wstring_view> parts;
    // The split drops a trailing backslash, so it is noted here and added back after the join.
    bool trailing = !in.empty() && in.back() == L'\\';
    while (!in.empty()) {
        size_t cut = in.find(L'\\');
        std::wstring_view part = in.substr(0, cut);
        in = cut == std::wstring_view::npos ? std::wstring_view{} : in.substr(cut + 1);
        // Example: "\\a\\b\\..\\.\\c" keeps the lead "\\", drops ".", lets ".." remove "b", and
        // gives "\\a\\c".
        if (part == L".")
            continue;
        if (part == L"..") {
            // Above the root stays at the root, as the shell's function does.
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::wstring result = lead;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            result.push_back(L'\\');
        result.append(parts[i]);
    }
    // A trailing backslash comes back only when some part remains. So "\\a\\..\\" becomes just
    // "\\".
    if (trailing && !parts.empty())
        result.push_back(L'\\');
    // A path that reduces to nothing and has no lead, such as ".", becomes "\\".
    if (result.empty())
        result = L"\\";
    // A result of MAX_PATH characters or more fails without writing anything to out.
    if (result.size() >= MAX_PATH) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::copy(result.begin(), result.end(), out);
    out[result.size()] = 0;
    return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second)
{
    auto value = [](const FILETIME* t) {
        // The two 32-bit halves join into one unsigned 64-bit tick count, so the high word
        // dominates the comparison. The result is -1, 0 or 1.
        return (static_cast<std::uint64_t>(t->dwHighDateTime) << 32) | t->dwLowDateTime;
    };
    std::uint64_t a = value(first), b = value(second);
    return a < b ? -1 : (a > b ? 1 : 0);
}

