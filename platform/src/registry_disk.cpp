// The registry file on disk: whole reads, atomic writes and the lock between processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "registry_store.h"

namespace plat::detail::reg {

// Copies the five fields that FileIdentity compares, so that a stat taken before and one taken
// after can be checked with ==.
FileIdentity IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

std::optional<FileIdentity> StatIdentity(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return IdentityOf(st);
}

bool ReadWhole(const fs::path& file, std::string& text, FileIdentity& identity)
{
    // The identity comes from fstat on this open descriptor, not from the path. It therefore
    // describes the bytes actually read, even if another process renames a new file in at the path
    // meanwhile.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    ::fstat(fd, &st);
    identity = IdentityOf(st);
    text.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; a return of zero means end of file and ends
        // the loop.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    // write may accept fewer bytes than asked, so the loop resumes at the offset reached. An
    // error, or a zero-byte write, returns false so the caller discards the temporary file.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAtomically(const fs::path& file, const std::string& text)
{
    fs::path temp = file;
    temp += ".tmp";
    // O_TRUNC overwrites any temporary file left behind by an earlier failed attempt.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The fsync puts the data on disk before the rename makes the name point to it.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // close runs even when the write failed, so the descriptor is always released, and a failing
    // close also counts as failure.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The folder is fsynced to make the rename itself durable. If the folder cannot be opened,
    // true is still returned, because the file has already been replaced.
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

FileLock::FileLock(const fs::path& lockFile, int operation)
{
    // If the path is a folder, O_DIRECTORY succeeds and the folder's own descriptor is locked.
    // Otherwise this open fails and a regular lock file is opened or created.
    fd_ = ::open(lockFile.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // a folder locks itself
    if (fd_ < 0)
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Waits for the lock, retrying whenever a signal interrupts flock.
    if (fd_ >= 0)
        while (::flock(fd_, operation) != 0 && errno == EINTR) {
        }
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
}

}  // namespace plat::detail::reg
