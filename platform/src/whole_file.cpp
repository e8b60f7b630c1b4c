/*
 * WriteWholeFile writes bytes to a temporary file, flushes them, and renames the file over the
 * target path. It deletes the temporary file on any failure. NewUniqueId formats random bits and a
 * counter as version-4-style identifier text.
 */
#include "whole_file.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>

#include "plat/error.h"
#include "plat/file.h"
#include "plat/handle.h"

namespace plat::detail {

HRESULT LastFailure()
{
    DWORD error = GetLastError();
    // GetLastError may be zero after a failed call, so a zero error still yields the failing
    // E_FAIL.
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

HRESULT WriteWholeFile(const std::wstring& path, const std::wstring& temp, const std::string& bytes)
{
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastFailure();
    DWORD written = 0;
    // A short write also counts as failure.
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size() && FlushFileBuffers(file);
    HRESULT hr = ok ? S_OK : LastFailure();
    // The file is closed before the rename moves the finished file into place.
    CloseHandle(file);
    // A second save of the same item replaces its file in one step.
    if (ok && !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ok = FALSE;
        hr = LastFailure();
    }
    if (!ok)
        DeleteFileW(temp.c_str());
    return hr;
}

std::wstring NewUniqueId()
{
    static std::atomic<unsigned> counter{0};
    // The generator is seeded once and guarded by the mutex, while the atomic counter needs no
    // lock.
    static std::mt19937_64 random{std::random_device{}()};
    static std::mutex lock;
    unsigned long long a, b;
    {
        std::lock_guard guard(lock);
        a = random();
        b = random();
    }
    WCHAR text[64];
    // The fields are 8-4-4-4-12 hex digits. "4" marks version 4 and 0x8000 sets the variant bits,
    // while the counter's low 14 bits fill the rest, so ids from one process differ there until
    // the counter wraps after 16384.
    std::swprintf(text, 64, L"%08llx-%04llx-4%03llx-%04x-%012llx", a >> 32, (a >> 16) & 0xFFFF, a & 0xFFF,
                  0x8000u | (counter++ & 0x3FFF), b & 0xFFFFFFFFFFFFull);
    return text;
}

}  // namespace plat::detail
