#include "host/os_error.h"

#include <cerrno>
#include <cstring>

namespace kamuro::host {

namespace {

// glibc with _GNU_SOURCE declares the GNU strerror_r, which returns the text
// (possibly a static one, not the buffer); other C libraries declare the XSI
// one, which fills the buffer and returns 0. One overload fits each.
[[maybe_unused]] const char* messageOf(const char* result, const char*) { return result; }

[[maybe_unused]] const char* messageOf(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }

bool isTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

std::string osErrorText(int code)
{
    char buffer[512] = {};
    const char* message = messageOf(strerror_r(code, buffer, sizeof buffer), buffer);
    std::string text = (message && *message) ? message : "Unknown error " + std::to_string(code);
    while (!text.empty() && isTrailingSpace(text.back())) text.pop_back();
    return text + " (os error " + std::to_string(code) + ")";
}

std::string invalidNameText() { return osErrorText(EINVAL); }

} // namespace kamuro::host
