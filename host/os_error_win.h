#pragma once
// Windows helpers shared by the *_win.cpp services: UTF-8 <-> UTF-16 and the
// HRESULT form of a failing Windows call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kamuro::host {

// UTF-8 to UTF-16 and back (ill-formed input becomes U+FFFD).
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);
// UTF-16 to UTF-8 that refuses an unpaired surrogate instead of replacing it.
std::optional<std::string> strictUtf8(const std::wstring& wide);

// A Windows error code as an HRESULT of the Win32 facility: 0 and below stay
// as they are, any other code becomes its low 16 bits plus 0x80070000.
std::uint32_t hresultFromWin32(std::uint32_t code);

// "{system message for the HRESULT} (0x8007XXXX)", eight upper-case hex
// digits; the code alone ("0x80070709") when the system has no text for it.
std::string hresultErrorText(std::uint32_t win32Code);

// One argument as the C run time splits command lines (CommandLineToArgvW):
// in quotes when `always` is set or it is empty or holds white space or
// quotes; a quote is escaped with "\", backslashes doubled only before a quote.
std::wstring quoteArgument(const std::wstring& argument, bool always);

// The shell's explorer.exe in the Windows folder (GetWindowsDirectoryW), as
// UTF-8: the opener is started by this full path, never looked up by the
// search order, which tries the current folder first.
std::string explorerProgram();

// The command line that starts `program` with the one argument `argument`:
// each is quoted as the C run time's parser (CommandLineToArgvW) needs to
// give it back unchanged.
std::wstring commandLineOf(const std::wstring& program, const std::wstring& argument);

} // namespace kamuro::host
