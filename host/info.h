#pragma once
// host_info and open_support: the portable rules (computer name choice, the
// operating-system text, the program's version, the documents folder taken
// from user-dirs.dirs, the support link) and the services of this platform.
//
// Every failure is a HostError whose message is the exact text the command
// answers; system failures carry osErrorText (host/os_error.h).

#include "host/host_services.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kamuro::host {

// Fixed values.
inline constexpr std::string_view kUnknownHostName = "?";
inline constexpr std::string_view kNoSupportNumberText = "no support number";
// The messenger's click-to-chat address; the link goes on with "/" and the digits.
inline constexpr std::string_view kSupportChatAddress = "https://wa.me";
inline constexpr std::size_t kMinSupportDigits = 10;
inline constexpr std::size_t kMaxSupportDigits = 15;
inline constexpr std::size_t kMaxSupportMessageCodePoints = 300;

// ---- Portable rules -------------------------------------------------------

// The program's version, "0.10.0": the CMake project's (host/version.cpp).
std::string programVersion();

// The operating system and the processor architecture the program was built
// for, joined by one space: "windows x86_64", "linux x86_64", ...
std::string osText();

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The computer's name: the first of the candidates that is present and valid
// UTF-8, in the order COMPUTERNAME, HOSTNAME, the system's own name; "?" when
// none is. The system's name also counts only when it is not empty.
std::string chooseComputerName(const std::optional<std::string>& computerName,
                               const std::optional<std::string>& hostName,
                               const std::optional<std::string>& systemName);

// The documents folder named by the XDG_DOCUMENTS_DIR line of a
// user-dirs.dirs file: `XDG_DOCUMENTS_DIR="$HOME/Documents"` (relative to
// `home`) or `XDG_DOCUMENTS_DIR="/absolute/path"`; a backslash takes the next
// character as it is. None when the file names no such folder, when the value
// has another form, or when it names the home folder itself (which the file
// uses to switch a folder off). The last valid line wins.
std::optional<std::string> documentsFolderFromUserDirs(std::string_view fileText, std::string_view home);

// The characters "0" to "9" of `wa`, in their order; everything else dropped.
std::string supportDigits(std::string_view wa);

// The first `maxCodePoints` characters (Unicode code points) of UTF-8 `text`.
std::string firstCodePoints(std::string_view text, std::size_t maxCodePoints);

// Each byte of `text`: an ASCII letter or digit, "-", "_", "." or "~" as it
// is, any other byte as "%" and two upper-case hexadecimal digits.
std::string percentEncode(std::string_view text);

// The click-to-chat link: address, "/", the digits of `wa`, "?text=", the
// first 300 characters of `text` percent-encoded. Throws HostError("no
// support number") when `wa` holds fewer than 10 or more than 15 digits.
std::string supportLink(std::string_view wa, std::string_view text);

// ---- Services of this platform (info_posix.cpp) ---------------------------

// host_info: never fails; an unknown computer name gives "?", an unknown
// documents folder "".
HostInfo hostInfoService();

// open_support: hands the support link to the desktop opener (xdg-open) as
// its one argument and does not wait for it. Throws "no support number" or
// the system error text of the start.
void openSupportService(const std::string& wa, const std::string& text);

} // namespace kamuro::host
