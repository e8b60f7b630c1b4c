/*
 * Reads a whole regular file into a byte vector or a string, through one template that both public
 * overloads call. The file is opened without blocking and checked with fstat to be a regular file
 * no larger than the caller's limit, then read until end of file. On any refusal the output is
 * cleared and a nonzero error code returned, and running out of memory is caught rather than
 * thrown.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "plat/debug.h"
#include "plat/error.h"

namespace plat::detail {

namespace {

template <class Bytes>
DWORD ReadInto(const std::filesystem::path& file, std::uint64_t limit, Bytes* out)
{
    // The output is emptied first, so a refused file never leaves what it held before.
    out->clear();
    // Not blocking: opening a pipe without a writer would wait for one.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ERROR_FILE_NOT_FOUND;
        plat::DebugLine(L"%ls: cannot be opened (errno %d)", file.wstring().c_str(), errno);
        return ERROR_ACCESS_DENIED;
    }
    struct stat st {};
    DWORD error = 0;
    // A failing fstat is refused the same way as a folder or device, with ERROR_ACCESS_DENIED.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        plat::DebugLine(L"%ls: not a file, not read", file.wstring().c_str());
        error = ERROR_ACCESS_DENIED;
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        plat::DebugLine(L"%ls: %lld bytes, more than the %llu read here", file.wstring().c_str(),
                        static_cast<long long>(st.st_size), static_cast<unsigned long long>(limit));
        error = ERROR_BAD_LENGTH;
    } else {
        try {
            out->resize(static_cast<std::size_t>(st.st_size));
            std::size_t done = 0;
            // The file may grow or shrink meanwhile: read what is there, up to the limit.
            for (;;) {
                if (done == out->size()) {
                    // Reading stops at the limit, so a file that grew past it after fstat is cut
                    // to limit bytes rather than refused. For example, with a 100-byte file and a
                    // limit of 1000, a full buffer grows to min(1000, 100 + 65536) = 1000, and a
                    // read of 0 then ends the loop.
                    if (out->size() >= limit)
                        break;
                    out->resize(std::min<std::uint64_t>(limit, out->size() + 65536));
                }
                ssize_t n = ::read(fd, out->data() + done, out->size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    plat::DebugLine(L"%ls: read failed (errno %d)", file.wstring().c_str(), errno);
                    error = ERROR_READ_FAULT;
                    break;
                }
                if (n == 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            // This trims the buffer to the bytes actually read, for a file that shrank or a last
            // growth step that found nothing more.
            out->resize(done);
        } catch (const std::bad_alloc&) {
            plat::DebugLine(L"%ls: no memory for %lld bytes", file.wstring().c_str(), static_cast<long long>(st.st_size));
            error = ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    ::close(fd);
    if (error)
        out->clear();
    return error;
}

}  // namespace

DWORD ReadRegularFile(const std::filesystem::path& file, std::uint64_t limit, std::vector<std::uint8_t>* out)
{
    return ReadInto(file, limit, out);
}

DWORD ReadRegularFile(const std::filesystem::path& file, std::uint64_t limit, std::string* out)
{
    return ReadInto(file, limit, out);
}

}  // namespace plat::detail
