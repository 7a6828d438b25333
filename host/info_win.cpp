// host_info and open_support on Windows: the computer name from COMPUTERNAME
// or HOSTNAME, the documents folder FOLDERID_Documents (which follows a
// redirected folder), and the support link opened through "explorer".

#include "host/info.h"

#include "host/process.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace kamuro::host {

namespace {

constexpr const char* kOpener = "explorer";

// UTF-16 to UTF-8 that refuses an unpaired surrogate instead of replacing it.
std::optional<std::string> strictUtf8(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                           static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::nullopt;
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                          utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// The variable's value; none when it is not set or not valid Unicode.
std::optional<std::string> environmentValue(const wchar_t* name)
{
    ::SetLastError(ERROR_SUCCESS);
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
    if (length >= size)
        return std::nullopt;
    value.resize(length);
    return strictUtf8(value);
}

std::string documentsFolder()
{
    wchar_t* folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &folder);
    std::optional<std::string> path;
    if (SUCCEEDED(result) && folder != nullptr)
        path = strictUtf8(folder);
    ::CoTaskMemFree(folder);
    return path.value_or(std::string());
}

} // namespace

HostInfo hostInfoService()
{
    HostInfo info;
    // No third candidate on Windows: without both variables the name is "?".
    info.host = chooseComputerName(environmentValue(L"COMPUTERNAME"), environmentValue(L"HOSTNAME"),
                                   std::nullopt);
    info.os = osText();
    info.version = programVersion();
    info.docs = documentsFolder();
    return info;
}

void openSupportService(const std::string& wa, const std::string& text)
{
    // The link is built (and a bad number refused) before anything starts.
    startDetached(kOpener, supportLink(wa, text));
}

} // namespace kamuro::host
