#pragma once
// How the host services open a file on POSIX systems. A folder is shared
// with the workshop, so anything may stand at a name the agent uses: a FIFO
// (open(2) would wait for its writer forever), a device, a socket, a folder
// or a link out of the folder. Only a regular file, or nothing, is opened.

#include <string>

#include <sys/types.h>

namespace kamuro::host {

// A descriptor closed when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now; answers the errno of a failing close(2), else 0 (a network
    // file system may report a failed write only here).
    int close();

private:
    int m_fd;
};

// Whether a link standing at the path itself is refused or followed.
// Folder names along the path are always followed.
enum class LinkAtPath { Refused, Followed };

struct OpenedFile {
    FileDescriptor file;     // open and in blocking mode when valid
    int error = 0;           // errno of the failing call when not valid
    bool notRegular = false; // something other than a regular file stands there
};

// Opens `path` with `flags` (O_RDONLY, or O_WRONLY | O_CREAT with `mode`)
// without ever waiting: the open is non-blocking, the type is then checked
// on the descriptor, and only a regular file is handed back. O_TRUNC is not
// passed to the system, which would empty a file before it is checked: a
// regular file opened with it is emptied afterwards.
OpenedFile openRegularFile(const std::string& path, int flags, LinkAtPath links = LinkAtPath::Refused, mode_t mode = 0);

} // namespace kamuro::host
