#pragma once
// How the host services open a file on Windows. A folder is shared with the
// workshop, so anything may stand at a name the agent uses: a folder, a
// symbolic link or junction out of the folder, or a name that is no file on
// a disk. Only a regular file on a disk, or nothing, is opened.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kamuro::host {

// What an open handle names: its attributes, its size and, for a reparse
// point, its tag (0 otherwise).
struct FileFacts {
    DWORD attributes = 0;
    std::uint64_t size = 0;
    DWORD reparseTag = 0;

    bool isFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool isLink() const;
};

// The facts of an open handle, or none when the system cannot tell them.
std::optional<FileFacts> factsOf(HANDLE handle);

struct OpenedFile {
    HANDLE handle = INVALID_HANDLE_VALUE; // the caller owns it when valid
    DWORD error = 0;                      // the failing call's code when not valid
    bool notRegular = false;              // something other than a regular file stands there
};

// Opens `path` as CreateFileW would with these arguments, but only a regular
// file on a disk: a link at the path is refused (never followed), a folder
// and whatever is no disk file (GetFileType) too. A reparse point that is no
// link (a cloud file, a deduplicated file) is opened through its filter, as
// any program would read it.
OpenedFile openRegularFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags);

} // namespace kamuro::host
