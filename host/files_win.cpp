// Folder and file services on Windows; the desktop opener is "explorer".

#include "host/files.h"

#include "core/text.h"

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/os_error_win.h"
#include "host/win_handle.h"
#include "host/process.h"
#include "host/system_names.h"

#include <windows.h>

#include <algorithm>

namespace kamuro::host {

namespace {

constexpr const char* kOpener = "explorer";

[[noreturn]] void failWithOsError(DWORD code)
{
    throw HostError(osErrorText(static_cast<int>(code)));
}

// A path holding a NUL names nothing: the system would look up only the
// part before it.
bool isFolder(const std::wstring& path)
{
    if (path.find(L'\0') != std::wstring::npos)
        return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates `path` or empties it, then writes all the bytes. Answers 0 or the
// Windows error code of the failing call.
DWORD writeWholeFile(const std::wstring& path, std::string_view bytes)
{
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return ::GetLastError();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr))
            return ::GetLastError();
        done += written;
    }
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

std::optional<std::string> readFileService(std::string_view dir, std::string_view name)
{
    checkFileName(name);
    const std::string path = joinPath(trimText(dir), name, PathStyle::Windows);
    const std::wstring widePath = toWide(path);
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (holdsNul(path) || !::GetFileAttributesExW(widePath.c_str(), GetFileExInfoStandard, &attributes))
        return std::nullopt;
    if ((attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw HostError(notAFileText(path));
    const std::uint64_t size =
        (static_cast<std::uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    if (isTooBigToRead(size))
        throw HostError(tooBigText(path));

    Handle file(::CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        failWithOsError(::GetLastError());
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
            failWithOsError(::GetLastError());
        if (n == 0)
            return bytes;
        // A file that grows past the limit while it is read is refused too.
        if (isTooBigToRead(bytes.size() + n))
            throw HostError(tooBigText(path));
        bytes.append(buffer, n);
    }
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
    if (holdsNul(file))
        throw HostError(std::string(kOnlySavedPdfText));
    const DWORD attributes = ::GetFileAttributesW(toWide(file).c_str());
    const bool regular = attributes != INVALID_FILE_ATTRIBUTES &&
                         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (!regular || !hasPdfExtension(file))
        throw HostError(std::string(kOnlySavedPdfText));
    startDetached(kOpener, file);
}

void revealService(std::string_view path)
{
    refuseNulInName(path);
    // "/select," and the path with no blank between: the folder opens with
    // the file selected.
    startDetached(kOpener, "/select," + std::string(path));
}

} // namespace kamuro::host
