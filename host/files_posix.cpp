// Folder and file services on POSIX systems; the desktop opener is xdg-open.

#include "host/files.h"

#include "core/text.h"

#include "host/files_open_posix.h"
#include "host/host_error.h"
#include "host/opener.h"
#include "host/os_error.h"
#include "host/process.h"
#include "host/stop_request.h"
#include "host/system_names.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kamuro::host {

namespace {

constexpr const char* kOpener = "xdg-open";

[[noreturn]] void failWithOsError(int code) { throw HostError(osErrorText(code)); }

// A path holding a NUL names nothing: the system would look up only the
// part before it.
bool isFolder(const std::string& path)
{
    struct stat info {};
    return !holdsNul(path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes a file's bytes durable before a rename makes its name point at them:
// after a power cut the target is then the old file or the whole new one,
// never an empty one. Answers 0 or the errno of the failed sync.
int syncFile(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        // A file system that has no sync (some network shares) keeps the
        // bytes as it can; the write itself succeeded.
        return errno == EINVAL || errno == ENOTSUP ? 0 : errno;
    }
    return 0;
}

// Makes the names in `folder` durable: a file renamed into place is there
// after a power cut. A folder that cannot be opened for reading (a drop
// folder) is left to the file system: the new file is complete and visible.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

enum class Durability { Kept, Synced };

// Whether something other than a regular file stands at `path` (a link
// among them); nothing there is no refusal.
bool holdsNonRegular(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Creates `path` or empties it, then writes all the bytes (and syncs them
// when asked). Answers none or the failure text. Only a regular file is written: a link standing at
// `path` is refused, so the bytes never land outside the folder, and a FIFO,
// a device or a folder is refused at once instead of waited on.
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view bytes, Durability durability)
{
    OpenedFile target = openRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC, LinkAtPath::Refused, 0666);
    if (target.notRegular) return notAFileText(path);
    if (!target.file.valid()) return osErrorText(target.error);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // In pieces, so a stop is seen while a slow share takes the bytes.
        if (stopRequested()) throw StoppedError(); // the temporary file stays, as after any failed write
        const std::size_t piece = std::min(bytes.size() - done, kWritePieceBytes);
        const ssize_t n = ::write(target.file.get(), bytes.data() + done, piece);
        if (n < 0) {
            if (errno == EINTR) continue;
            return osErrorText(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (durability == Durability::Synced) {
        if (const int code = syncFile(target.file.get()); code != 0) return osErrorText(code);
    }
    // A network file system may report a failed write only at close.
    if (const int code = target.file.close(); code != 0) return osErrorText(code);
    return std::nullopt;
}

// Reads the regular file `name` in the trimmed folder `dir` to its end, a
// piece at a time: `opened` first learns its path and size (and may refuse it
// by throwing, or answer false to read nothing), then `take` gets each piece.
// False, with nothing read, when the file's attributes cannot be read (no
// such file or folder, no access). Whatever is not a regular file, a link
// among them, is "not a file": a FIFO is never waited on.
bool readInPieces(std::string_view dir, std::string_view name, const FileOpened& opened, const PieceTaker& take)
{
    checkFileName(name);
    const std::string path = joinPath(trimText(dir), name, PathStyle::Posix);
    if (holdsNul(path)) return false;
    OpenedFile found = openRegularFile(path, O_RDONLY);
    if (found.notRegular) throw HostError(notAFileText(path));
    if (!found.file.valid()) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return false;
        failWithOsError(found.error);
    }
    struct stat info {};
    if (::fstat(found.file.get(), &info) != 0) failWithOsError(errno);
    if (!opened(path, static_cast<std::uint64_t>(info.st_size))) return true;
    std::vector<char> buffer(kReadPieceBytes);
    for (;;) {
        const ssize_t n = ::read(found.file.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            failWithOsError(errno);
        }
        if (n == 0) return true;
        take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
}

// An argument that begins with "-" would be taken for an option; "./" in
// front names the same file.
std::string asOperand(std::string path) { return !path.empty() && path.front() == '-' ? "./" + path : path; }

} // namespace

std::string writeFileService(std::string_view dir, std::string_view name, std::string_view bytes)
{
    checkFileName(name);
    const std::string folder = trimText(dir);
    refuseNulInName(folder);
    if (!isFolder(folder)) throw HostError(noFolderText(folder));

    const std::string target = joinPath(folder, name, PathStyle::Posix);
    const std::string temporary = joinPath(folder, temporaryFileName(name), PathStyle::Posix);
    if (const auto failure = writeWholeFile(temporary, bytes, Durability::Synced))
        throw HostError(*failure); // the temporary file stays; the next write of the name replaces it
    // The rename would not open what stands at the name, but a FIFO, a
    // folder or a link planted there is not ours to replace either.
    if (holdsNonRegular(target)) {
        ::unlink(temporary.c_str());
        throw HostError(notAFileText(target));
    }
    // The rename replaces the target in one step: readers see the old bytes
    // or the new ones, never a part.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        failWithOsError(code);
    }
    syncFolder(folder);
    return target;
}

std::optional<std::string> readFileService(std::string_view dir, std::string_view name)
{
    return readWholeFile(dir, name, readInPieces);
}

std::optional<std::string> fileDigestService(std::string_view dir, std::string_view name)
{
    return digestFile(dir, name, readInPieces);
}

DirCheck checkDirService(std::string_view dir)
{
    const std::string folder = trimText(dir);
    if (!isFolder(folder)) return DirCheck{false, false, std::nullopt};
    const std::string probe = joinPath(folder, kProbeFileName, PathStyle::Posix);
    if (const auto failure = writeWholeFile(probe, kProbeFileContent, Durability::Kept))
        return DirCheck{true, false, *failure};
    ::unlink(probe.c_str());
    return DirCheck{true, true, std::nullopt};
}

void openPathService(std::string_view path)
{
    const std::string file(path);
    struct stat info {};
    if (holdsNul(file) || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !hasPdfExtension(file))
        throw HostError(std::string(kOnlySavedPdfText));
    openWithDesktop(kOpener, asOperand(file));
}

void revealService(std::string_view path)
{
    refuseNulInName(path);
    startDetached(kOpener, asOperand(containingFolder(path)));
}

} // namespace kamuro::host
