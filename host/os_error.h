#pragma once
// The text of a failing system call, as every host service reports it: the
// system's own message for the code (in the user's language, trailing white
// space removed) followed by " (os error {code})" with the code in decimal.

#include <string>

namespace kamuro::host {

// `code` is an errno value on POSIX and a system error code (GetLastError,
// WSAGetLastError) on Windows; thread-safe.
std::string osErrorText(int code);

// The system's text for a name it cannot take (EINVAL on POSIX,
// ERROR_INVALID_NAME on Windows), in the form above.
std::string invalidNameText();

} // namespace kamuro::host
