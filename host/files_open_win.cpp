#include "host/files_open_win.h"

#include "host/files.h"

namespace kamuro::host {

bool FileFacts::isLink() const
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && isLinkReparseTag(reparseTag);
}

std::optional<FileFacts> factsOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) return std::nullopt;
    FileFacts facts;
    facts.attributes = information.dwFileAttributes;
    facts.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return std::nullopt;
        facts.reparseTag = tag.ReparseTag;
    }
    return facts;
}

namespace {

enum class Kind { Regular, Other, Unknown };

Kind kindOf(HANDLE handle)
{
    if (::GetFileType(handle) != FILE_TYPE_DISK) return Kind::Other;
    const std::optional<FileFacts> facts = factsOf(handle);
    if (!facts) return Kind::Unknown;
    return facts->isFolder() || facts->isLink() ? Kind::Other : Kind::Regular;
}

bool isReparsePoint(HANDLE handle)
{
    const std::optional<FileFacts> facts = factsOf(handle);
    return facts && (facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A failed open of a folder (it needs backup semantics) says "access
// denied": the attributes tell it from a file that is really denied.
bool holdsFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY;
}

OpenedFile checked(HANDLE handle)
{
    switch (kindOf(handle)) {
    case Kind::Regular: return {handle, 0, false};
    case Kind::Other: ::CloseHandle(handle); return {INVALID_HANDLE_VALUE, 0, true};
    case Kind::Unknown: break;
    }
    const DWORD code = ::GetLastError();
    ::CloseHandle(handle);
    return {INVALID_HANDLE_VALUE, code, false};
}

} // namespace

OpenedFile openRegularFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    const auto open = [&](DWORD extra) {
        return ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags | extra, nullptr);
    };
    HANDLE handle = open(FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        return {INVALID_HANDLE_VALUE, code, holdsFolder(path)};
    }
    OpenedFile opened = checked(handle);
    if (opened.handle == INVALID_HANDLE_VALUE || !isReparsePoint(opened.handle)) return opened;
    // A reparse point that is no link: its content comes through its filter.
    ::CloseHandle(opened.handle);
    handle = open(0);
    if (handle == INVALID_HANDLE_VALUE) return {INVALID_HANDLE_VALUE, ::GetLastError(), false};
    return checked(handle);
}

} // namespace kamuro::host
