// Folder and file services on Windows; the desktop opener is explorer.exe in
// the Windows folder. Only symbolic links and mount points count as links:
// a folder given to a service may be one, but a file the services open
// never is (host/files_open_win.h), and open_path refuses them.

#include "host/files.h"

#include "core/text.h"

#include "host/association_win.h"
#include "host/files_open_win.h"
#include "host/host_error.h"
#include "host/os_error.h"
#include "host/os_error_win.h"
#include "host/process.h"
#include "host/stop_request.h"
#include "host/system_names.h"
#include "host/win_handle.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace kamuro::host {

namespace {

[[noreturn]] void failWithOsError(DWORD code) { throw HostError(osErrorText(static_cast<int>(code))); }

// The facts of what `path` names, or none when it cannot be opened (missing,
// no access, a dangling link). `followLinks`: a link's target, else the link
// itself. Only the attributes are opened, so a cloud file stays in the cloud
// and a file another program holds open is still seen.
std::optional<FileFacts> factsAt(const std::wstring& path, bool followLinks)
{
    // A path holding a NUL names nothing: the system would look up only the
    // part before it.
    if (path.find(L'\0') != std::wstring::npos) return std::nullopt;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    Handle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags,
                              nullptr));
    if (!file.valid()) return std::nullopt;
    return factsOf(file.get());
}

// Whether `path` names an existing folder, following links.
bool isFolder(const std::wstring& path)
{
    const std::optional<FileFacts> facts = factsAt(path, true);
    return facts && facts->isFolder();
}

// Whether something other than a regular file stands at `path`: a folder or
// a link (not followed); nothing there is no refusal.
bool holdsNonRegular(const std::wstring& path)
{
    const std::optional<FileFacts> facts = factsAt(path, false);
    return facts && (facts->isFolder() || facts->isLink());
}

// Creates `path` or empties it, then writes all the bytes. Answers none or
// the failure text. Only a regular file is written: a link standing at
// `path` is refused, so the bytes never land outside the folder.
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view bytes)
{
    const OpenedFile opened = openRegularFile(toWide(path), GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (opened.notRegular) return notAFileText(path);
    if (opened.handle == INVALID_HANDLE_VALUE) return osErrorText(static_cast<int>(opened.error));
    Handle file(opened.handle);
    if (!::SetEndOfFile(file.get())) return osErrorText(static_cast<int>(::GetLastError()));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // In pieces, so a stop is seen while a slow share takes the bytes.
        if (stopRequested()) throw StoppedError(); // the temporary file stays, as after any failed write
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, kWritePieceBytes));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr))
            return osErrorText(static_cast<int>(::GetLastError()));
        done += written;
    }
    // The bytes reach the disk before the rename names them: NTFS journals
    // the rename, not the data, so a power cut could leave the target empty.
    (void)::FlushFileBuffers(file.get());
    if (!file.close()) return osErrorText(static_cast<int>(::GetLastError()));
    return std::nullopt;
}

} // namespace

std::string writeFileService(std::string_view dir, std::string_view name, std::string_view bytes)
{
    checkFileName(name);
    const std::string folder = trimText(dir);
    refuseNulInName(folder);
    if (!isFolder(toWide(folder))) throw HostError(noFolderText(folder));

    const std::string target = joinPath(folder, name, PathStyle::Windows);
    const std::string temporaryPath = joinPath(folder, temporaryFileName(name), PathStyle::Windows);
    const std::wstring temporary = toWide(temporaryPath);
    if (const auto failure = writeWholeFile(temporaryPath, bytes))
        throw HostError(*failure); // the temporary file stays; the next write of the name replaces it
    // A folder or a link planted at the name is not ours to replace.
    if (holdsNonRegular(toWide(target))) {
        ::DeleteFileW(temporary.c_str());
        throw HostError(notAFileText(target));
    }
    // Replaces the target in one step: readers see the old bytes or the new.
    if (!::MoveFileExW(temporary.c_str(), toWide(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        failWithOsError(code);
    }
    return target;
}

namespace {

// Reads the regular file `name` in the trimmed folder `dir` to its end, a
// piece at a time: `opened` first learns its path and size (and may refuse
// it by throwing, or answer false to read nothing), then `take` gets each
// piece. False, with nothing read, when the file's attributes cannot be
// read. A folder or a link at the name is "not a file".
bool readInPieces(std::string_view dir, std::string_view name, const FileOpened& opened, const PieceTaker& take)
{
    checkFileName(name);
    const std::string path = joinPath(trimText(dir), name, PathStyle::Windows);
    const std::wstring widePath = toWide(path);
    if (widePath.find(L'\0') != std::wstring::npos) return false;
    const OpenedFile found = openRegularFile(widePath, GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                             FILE_FLAG_SEQUENTIAL_SCAN);
    if (found.notRegular) throw HostError(notAFileText(path));
    if (found.handle == INVALID_HANDLE_VALUE) {
        if (!factsAt(widePath, false)) return false;
        failWithOsError(found.error);
    }
    Handle file(found.handle);
    const std::optional<FileFacts> facts = factsOf(file.get());
    if (!facts) failWithOsError(::GetLastError());
    if (!opened(path, facts->size)) return true;
    std::vector<char> buffer(kReadPieceBytes);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr))
            failWithOsError(::GetLastError());
        if (n == 0) return true;
        take(std::string_view(buffer.data(), n));
    }
}

} // namespace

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
    if (!isFolder(toWide(folder))) return DirCheck{false, false, std::nullopt};
    const std::string probe = joinPath(folder, kProbeFileName, PathStyle::Windows);
    if (const auto failure = writeWholeFile(probe, kProbeFileContent)) return DirCheck{true, false, *failure};
    ::DeleteFileW(toWide(probe).c_str());
    return DirCheck{true, true, std::nullopt};
}

void openPathService(std::string_view path)
{
    const std::string file(path);
    // The link itself is looked at: a link is refused, a cloud file is not.
    const std::optional<FileFacts> facts = factsAt(toWide(file), false);
    const bool regular = facts && !facts->isFolder() && !facts->isLink();
    if (!regular || !hasPdfExtension(file)) throw HostError(std::string(kOnlySavedPdfText));
    // Explorer starts in any case, and without a program for PDF files it
    // only asks the user which one to take: that case is told here.
    if (const auto none = noProgramFor(L".pdf")) throw HostError(*none);
    startDetached(explorerProgram().c_str(), file);
}

void revealService(std::string_view path)
{
    refuseNulInName(path);
    // "/select," and the path with no blank between: the folder opens with
    // the file selected.
    startDetached(explorerProgram().c_str(), "/select," + std::string(path));
}

} // namespace kamuro::host
