// The environment on Windows: GetEnvironmentVariableW, converted to UTF-8
// without replacing anything (a value holding an unpaired surrogate is not
// text and counts as absent).

#include "host/environment.h"

#include "host/os_error_win.h"

#include <windows.h>

namespace kamuro::host {

std::optional<std::string> strictUtf8(const std::wstring& wide)
{
    if (wide.empty()) return std::string();
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                          nullptr, nullptr);
    return utf8;
}

std::optional<std::string> environmentValue(const char* name)
{
    const std::wstring wideName = toWide(name);
    ::SetLastError(ERROR_SUCCESS);
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    if (length >= size) return std::nullopt;
    value.resize(length);
    return strictUtf8(value);
}

} // namespace kamuro::host
