// Open files: sharing between the handles of the process, reading,
// writing, positions and times.
#include "plat/file.h"
#include "plat/device_io.h"

#include <fcntl.h>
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
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "file_internal.h"
#include "plat/device.h"
#include "plat/error.h"
#include "plat/handle.h"
#include "plat/registry.h"
#include "plat/utf.h"
#include "registry_internal.h"

namespace fs = std::filesystem;
using namespace plat::detail::files;

namespace plat::detail::files {

// Device and inode identify the file itself, so two paths to one file share a key; ordered by
// device, then inode.
struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// The access asked for and the sharing granted by one open handle.
struct OpenRecord {
    DWORD access;
    DWORD share;
};

// Every open file of the process, so that sharing modes hold between handles
// and an open file cannot be deleted or moved, as on the handset.
std::mutex g_openLock;
// One entry per open handle, so a file opened several times has several entries under the same
// key.
std::multimap<FileId, OpenRecord> g_open;

// Checks both ways against every handle already open: the new access against their sharing, and
// their access against the new sharing. For example, a handle opened for read sharing only read
// refuses a new write. Callers hold g_openLock.
bool SharingAllows(const FileId& id, DWORD access, DWORD share)
{
    auto [first, last] = g_open.equal_range(id);
    for (auto it = first; it != last; ++it) {
        const OpenRecord& e = it->second;
        if (((access & GENERIC_READ) && !(e.share & FILE_SHARE_READ)) ||
            ((access & GENERIC_WRITE) && !(e.share & FILE_SHARE_WRITE)) ||
            ((e.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) ||
            ((e.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)))
            return false;
    }
    return true;
}

bool IsOpen(const fs::path& host)
{
    // A path that cannot be stat'ed counts as not open.
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0)
        return false;
    std::lock_guard guard(g_openLock);
    return g_open.count(FileId{st.st_dev, st.st_ino}) != 0;
}

using OpenEntry = std::multimap<FileId, OpenRecord>::iterator;

class FileObject : public plat::KernelObject {
public:
    // Takes over the descriptor and its g_open entry; both are let go together in Release.
    FileObject(int fd, OpenEntry entry, DWORD access) : fd_(fd), entry_(entry), access_(access) {}
    ~FileObject() override { Release(); }
    void OnClose() override { Release(); }

    // Reads, writes and seeks on one handle share one file position, so each holds this lock for
    // its whole call.
    std::mutex lock;  // one position per handle: calls on it take turns
    int fd() const { return fd_; }
    DWORD access() const { return access_; }

private:
    // Runs from OnClose and again from the destructor; the descriptor set to -1 makes the second
    // call do nothing.
    void Release()
    {
        std::lock_guard guard(g_openLock);
        if (fd_ < 0)
            return;
        ::close(fd_);
        fd_ = -1;
        // A multimap iterator stays valid while other entries come and go, so this removes exactly
        // this handle's entry.
        g_open.erase(entry_);
    }

    int fd_;
    OpenEntry entry_;
    DWORD access_;
};


}  // namespace plat::detail::files

// --- open files --------------------------------------------------------------

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD, HANDLE)
{
    // Stream driver names are tried first and never reach the file system.
    if (HANDLE driver = nullptr; plat::OpenStreamDriver(fileName, &driver))
        return driver;
    auto host = MapPath(fileName);
    if (!host)
        return INVALID_HANDLE_VALUE;
    // A name with wildcards, or the root itself, is refused.
    if (HasWildcard(LastComponent(fileName)) || IsRoot(*host)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    const bool read = desiredAccess & GENERIC_READ;
    const bool write = desiredAccess & GENERIC_WRITE;
    // Neither read nor write still opens read-only, which is enough for fstat and times.
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case OPEN_EXISTING: break;
    case TRUNCATE_EXISTING:
        // Truncation needs write access.
        if (!write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }

    std::error_code ec;
    if (fs::is_directory(*host, ec)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Taken before the open, which may create the file, to decide on truncation and on
    // ERROR_ALREADY_EXISTS.
    const bool existed = fs::exists(*host, ec);
    // Not blocking: opening a pipe would wait for its other end.
    int fd = ::open(host->c_str(), flags | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        int error = errno;
        // O_EXCL failing on an existing file gives ERROR_FILE_EXISTS; other errors go through
        // ErrorFromErrno.
        SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(error, MissingError(*host)));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Pipes, devices and sockets are no files of the device.
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The key from the open descriptor, not the path, so the record follows the file that was
    // actually opened.
    FileId id{st.st_dev, st.st_ino};
    std::shared_ptr<FileObject> file;
    {
        std::lock_guard guard(g_openLock);
        // The check and the emplace share one lock hold, so two opens racing cannot both pass
        // against each other.
        if (!SharingAllows(id, desiredAccess, shareMode)) {
            ::close(fd);
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        file = std::make_shared<FileObject>(fd, g_open.emplace(id, OpenRecord{desiredAccess, shareMode}), desiredAccess);
    }
    // Truncate only once sharing allowed the open: a refused open changes nothing.
    if ((creationDisposition == CREATE_ALWAYS && existed) || creationDisposition == TRUNCATE_EXISTING) {
        // If truncation fails, file goes out of scope here, which closes the descriptor and
        // removes its sharing record.
        if (::ftruncate(fd, 0) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return INVALID_HANDLE_VALUE;  // the file object closes the descriptor
        }
    }
    HANDLE handle = plat::InsertHandle(file);
    // CREATE_ALWAYS and OPEN_ALWAYS on a file that existed succeed with ERROR_ALREADY_EXISTS;
    // every other success clears the last error.
    bool reportsExisting = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    // Zeroed first, so every failure reports no bytes read.
    if (bytesRead)
        *bytesRead = 0;
    auto file = HandleOf<FileObject>(handle);
    if (!file)
        return FALSE;
    // Overlapped reads are refused, and so is a null buffer with a nonzero count.
    if (overlapped || (!buffer && bytesToRead)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(file->access() & GENERIC_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard guard(file->lock);
    DWORD done = 0;
    auto* out = static_cast<char*>(buffer);
    // Loops because read may return fewer bytes than asked; an interrupted read is retried.
    while (done < bytesToRead) {
        ssize_t n = ::read(file->fd(), out + done, bytesToRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError(ERROR_READ_FAULT);
            return FALSE;
        }
        if (n == 0)
            break;  // end of file: success with fewer bytes
        done += static_cast<DWORD>(n);
    }
    if (bytesRead)
        *bytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped)
{
    if (bytesWritten)
        *bytesWritten = 0;
    auto file = HandleOf<FileObject>(handle);
    if (!file)
        return FALSE;
    if (overlapped || (!buffer && bytesToWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(file->access() & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // When FreeSpaceCap gives a cap, a request above it fails before anything is written.
    if (auto cap = FreeSpaceCap(); cap && bytesToWrite > *cap) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    std::lock_guard guard(file->lock);
    DWORD done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < bytesToWrite) {
        ssize_t n = ::write(file->fd(), in + done, bytesToWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written also ends the loop as a fault, since the loop would otherwise never
        // finish; the bytes already written are still reported.
        if (n <= 0) {
            SetLastError(n < 0 && (errno == ENOSPC || errno == EDQUOT) ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
            if (bytesWritten)
                *bytesWritten = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten)
        *bytesWritten = done;
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD fileSizeHigh)
{
    auto file = HandleOf<FileObject>(handle);
    struct stat st {};
    if (!file || ::fstat(file->fd(), &st) != 0) {
        if (file)
            SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    // The high 32 bits go to fileSizeHigh when given; the low 32 are returned.
    auto size = static_cast<ULONGLONG>(st.st_size);
    if (fileSizeHigh)
        *fileSizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);  // a low word of 0xFFFFFFFF is then a real size
    return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE handle, LONG distanceToMove, LPLONG distanceToMoveHigh, DWORD moveMethod)
{
    auto file = HandleOf<FileObject>(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // Any other move method is refused.
    int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR
                                                     : moveMethod == FILE_END     ? SEEK_END
                                                                                  : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part, the two halves make one 64-bit signed distance: high 1 and low 0 give
    // 4294967296. Without one, the low part is signed, so -1 moves one byte back.
    LONGLONG distance = distanceToMoveHigh
                            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceToMoveHigh)) << 32) |
                                                    static_cast<DWORD>(distanceToMove))
                            : distanceToMove;
    std::lock_guard guard(file->lock);
    // The target is computed as an absolute position first, so a move before the start is refused
    // without touching the position.
    off_t base = whence == SEEK_SET ? 0 : ::lseek(file->fd(), 0, whence);
    if (base < 0 || base + distance < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);  // the position stays where it was
        return INVALID_SET_FILE_POINTER;
    }
    off_t position = ::lseek(file->fd(), base + distance, SEEK_SET);
    if (position < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // The high half of the new position goes back through the same pointer; only the low half is
    // returned.
    if (distanceToMoveHigh)
        *distanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

BOOL FlushFileBuffers(HANDLE handle)
{
    auto file = HandleOf<FileObject>(handle);
    if (!file)
        return FALSE;
    // Waits until the data written through this descriptor reaches storage.
    if (::fsync(file->fd()) != 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creationTime, FILETIME* lastAccessTime, FILETIME* lastWriteTime)
{
    auto file = HandleOf<FileObject>(handle);
    struct stat st {};
    if (!file || ::fstat(file->fd(), &st) != 0) {
        if (file)
            SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // Each time is filled only when its pointer is given; the creation time comes from st_ctim.
    if (creationTime)
        *creationTime = ToFileTime(st.st_ctim);
    if (lastAccessTime)
        *lastAccessTime = ToFileTime(st.st_atim);
    if (lastWriteTime)
        *lastWriteTime = ToFileTime(st.st_mtim);
    return TRUE;
}

