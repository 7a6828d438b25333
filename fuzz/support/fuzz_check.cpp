#include "fuzz/support/fuzz_check.h"

#include <cstdio>
#include <cstdlib>

#include "core/text.h"

namespace kamuro::fuzz {

void propertyFailed(const char* property, const std::string& detail, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n%s\n", file, line, property, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// Malformed sequences turn into U+FFFD on the way through UTF-16, so only
// well-formed text comes back unchanged.
bool isUtf8(std::string_view text) { return toUtf8(toUtf16(text)) == text; }

} // namespace kamuro::fuzz
