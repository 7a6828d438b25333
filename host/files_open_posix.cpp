#include "host/files_open_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kamuro::host {

int FileDescriptor::close()
{
    if (m_fd < 0) return 0;
    const int closed = ::close(m_fd);
    m_fd = -1;
    return closed != 0 && errno != EINTR ? errno : 0;
}

namespace {

// What stands at `path` after a refused open: a FIFO without a writer
// (ENXIO), a link (ELOOP) or a folder (EISDIR) is told apart from a missing
// file or a denied access, which keep their own errno.
bool holdsOtherThanFile(const std::string& path, LinkAtPath links)
{
    struct stat info {};
    const int looked = links == LinkAtPath::Followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    return looked == 0 && !S_ISREG(info.st_mode);
}

} // namespace

OpenedFile openRegularFile(const std::string& path, int flags, LinkAtPath links, mode_t mode)
{
    const bool truncate = (flags & O_TRUNC) != 0;
    int systemFlags = (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == LinkAtPath::Refused) systemFlags |= O_NOFOLLOW;
    FileDescriptor file(::open(path.c_str(), systemFlags, mode));
    if (!file.valid()) {
        const int code = errno;
        return {FileDescriptor(), code, holdsOtherThanFile(path, links)};
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return {FileDescriptor(), errno, false};
    if (!S_ISREG(info.st_mode)) return {FileDescriptor(), 0, true};
    const int status = ::fcntl(file.get(), F_GETFL);
    if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return {FileDescriptor(), errno, false};
    if (truncate && ::ftruncate(file.get(), 0) != 0) return {FileDescriptor(), errno, false};
    return {std::move(file), 0, false};
}

} // namespace kamuro::host
