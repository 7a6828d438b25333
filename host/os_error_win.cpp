// System error texts on Windows: the system message table in the user's
// language, converted to UTF-8.

#include "host/os_error_win.h"
#include "host/os_error.h"

#include <windows.h>

#include "core/hex.h"

namespace kamuro::host {

namespace {

bool isTrailingSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// The system's text for `code` (a Win32 code or an HRESULT), trailing white
// space removed; empty when the system has none.
std::string systemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return {};
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    while (!text.empty() && isTrailingSpace(text.back())) text.pop_back();
    return toUtf8(text);
}

} // namespace

std::wstring toWide(std::string_view utf8)
{
    if (utf8.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string toUtf8(std::wstring_view wide)
{
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                           nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::uint32_t hresultFromWin32(std::uint32_t code)
{
    if (static_cast<std::int32_t>(code) <= 0) return code;
    return (code & 0xFFFFu) | 0x80070000u;
}

std::string hresultErrorText(std::uint32_t win32Code)
{
    const std::uint32_t hresult = hresultFromWin32(win32Code);
    std::string hex = "0x";
    appendUpperHexDigits(hex, hresult, 8);
    const std::string message = systemMessage(hresult);
    return message.empty() ? hex : message + " (" + hex + ")";
}

std::string osErrorText(int code)
{
    std::string message = systemMessage(static_cast<DWORD>(code));
    if (message.empty()) message = "Unknown error " + std::to_string(code);
    return message + " (os error " + std::to_string(code) + ")";
}

std::string invalidNameText() { return osErrorText(ERROR_INVALID_NAME); }

} // namespace kamuro::host
