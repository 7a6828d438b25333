#pragma once
// Reading this process's environment as the host services need it: values as
// UTF-8 text, read from the system's own environment block (on Windows the
// one SetEnvironmentVariableW changes, not the C run time's copy).

#include <optional>
#include <string>

namespace kamuro::host {

// The variable's value; none when it is not set (or, on Windows, when it is
// not valid Unicode). An empty value is an empty text, not none.
std::optional<std::string> environmentValue(const char* name);

#ifndef _WIN32
// HOME when it is an absolute path, else the home folder of the user's
// account; none when neither is known.
std::optional<std::string> homeFolder();
#endif

} // namespace kamuro::host
