// Folder and file services on Windows; the desktop opener is explorer.exe in
// the Windows folder. Only symbolic links and mount points count as links:
// read_file and check_dir follow them, open_path refuses them, and the
// temporary and probe files are never written through one.

#include "host/files.h"

#include "core/text.h"

#include "host/association_win.h"
#include "host/host_error.h"
#include "host/os_error.h"
#include "host/os_error_win.h"
#include "host/win_handle.h"
#include "host/process.h"
#include "host/system_names.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace kamuro::host {

namespace {

// Windows has no message of its own for a link where a file was to be
// created; "The name of the file cannot be resolved by the system" is its
// nearest to the refusal POSIX systems give there (ELOOP).
constexpr DWORD kLinkRefused = ERROR_CANT_RESOLVE_FILENAME;

[[noreturn]] void failWithOsError(DWORD code)
{
    throw HostError(osErrorText(static_cast<int>(code)));
}

// What a path names: its attributes, its size and, for a reparse point, its
// tag (0 otherwise).
struct FileFacts {
    DWORD attributes = 0;
    std::uint64_t size = 0;
    DWORD reparseTag = 0;

    bool isFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool isLink() const
    {
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isLinkReparseTag(reparseTag);
    }
};

// The facts of an open handle, or none when the system cannot tell them.
std::optional<FileFacts> factsOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    FileFacts facts;
    facts.attributes = information.dwFileAttributes;
    facts.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
            return std::nullopt;
        facts.reparseTag = tag.ReparseTag;
    }
    return facts;
}

// The facts of what `path` names, or none when it cannot be opened (missing,
// no access, a dangling link). `followLinks`: a link's target, else the link
// itself. Only the attributes are opened, so a cloud file stays in the cloud
// and a file another program holds open is still seen.
std::optional<FileFacts> factsOf(const std::wstring& path, bool followLinks)
{
    // A path holding a NUL names nothing: the system would look up only the
    // part before it.
    if (path.find(L'\0') != std::wstring::npos)
        return std::nullopt;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    Handle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              flags, nullptr));
    if (!file.valid())
        return std::nullopt;
    return factsOf(file.get());
}

// Whether `path` names an existing folder, following links.
bool isFolder(const std::wstring& path)
{
    const std::optional<FileFacts> facts = factsOf(path, true);
    return facts && facts->isFolder();
}

// Creates `path` or empties it, then writes all the bytes. Answers 0 or the
// Windows error code of the failing call. A link standing at `path` is not
// followed but refused, so the bytes never land outside the folder.
DWORD writeWholeFile(const std::wstring& path, std::string_view bytes)
{
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        return ::GetLastError();
    const std::optional<FileFacts> facts = factsOf(file.get());
    if (!facts)
        return ::GetLastError();
    if (facts->isLink())
        return kLinkRefused;
    if (!::SetEndOfFile(file.get()))
        return ::GetLastError();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr))
            return ::GetLastError();
        done += written;
    }
    // The bytes reach the disk before the rename names them: NTFS journals
    // the rename, not the data, so a power cut could leave the target empty.
    (void)::FlushFileBuffers(file.get());
    if (!file.close())
        return ::GetLastError();
    return 0;
}

} // namespace

std::string writeFileService(std::string_view dir, std::string_view name, std::string_view bytes)
{
    checkFileName(name);
    const std::string folder = trimText(dir);
    refuseNulInName(folder);
    if (!isFolder(toWide(folder)))
        throw HostError(noFolderText(folder));

    const std::string target = joinPath(folder, name, PathStyle::Windows);
    const std::wstring temporary = toWide(joinPath(folder, temporaryFileName(name), PathStyle::Windows));
    if (const DWORD code = writeWholeFile(temporary, bytes); code != 0)
        failWithOsError(code);  // the temporary file stays; the next write of the name replaces it
    // Replaces the target in one step: readers see the old bytes or the new.
    if (!::MoveFileExW(temporary.c_str(), toWide(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        failWithOsError(code);
    }
    return target;
}

namespace {

// Reads the file `name` in the trimmed folder `dir` (following links) to
// its end, a piece at a time: `opened` first learns its path and size (and
// may refuse it by throwing), then `take` gets each piece. False, with
// nothing read, when the file's attributes cannot be read.
bool readInPieces(std::string_view dir, std::string_view name, const FileOpened& opened, const PieceTaker& take)
{
    checkFileName(name);
    const std::string path = joinPath(trimText(dir), name, PathStyle::Windows);
    const std::wstring widePath = toWide(path);
    const std::optional<FileFacts> facts = factsOf(widePath, true);
    if (!facts)
        return false;
    if (facts->isFolder())
        throw HostError(notAFileText(path));
    opened(path, facts->size);
    Handle file(::CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid())
        failWithOsError(::GetLastError());
    std::vector<char> buffer(kReadPieceBytes);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr))
            failWithOsError(::GetLastError());
        if (n == 0)
            return true;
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
    if (!isFolder(toWide(folder)))
        return DirCheck{false, false, std::nullopt};
    const std::wstring probe = toWide(joinPath(folder, kProbeFileName, PathStyle::Windows));
    if (const DWORD code = writeWholeFile(probe, kProbeFileContent); code != 0)
        return DirCheck{true, false, osErrorText(static_cast<int>(code))};
    ::DeleteFileW(probe.c_str());
    return DirCheck{true, true, std::nullopt};
}

void openPathService(std::string_view path)
{
    const std::string file(path);
    // The link itself is looked at: a link is refused, a cloud file is not.
    const std::optional<FileFacts> facts = factsOf(toWide(file), false);
    const bool regular = facts && !facts->isFolder() && !facts->isLink();
    if (!regular || !hasPdfExtension(file))
        throw HostError(std::string(kOnlySavedPdfText));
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
