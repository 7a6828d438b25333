#pragma once
// What every fuzz target shares: the entry point libFuzzer calls, and the
// check that turns a broken property into a crash. A crash is what both
// libFuzzer (which keeps the input as a finding) and the replay in the test
// run (which fails) look for.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace kamuro::fuzz {

// Prints the property that failed, where, and `detail`, then aborts.
[[noreturn]] void propertyFailed(const char* property, const std::string& detail, const char* file, int line);

// The input as text: the bytes as they are.
inline std::string_view asText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Whether `text` is well-formed UTF-8 (what every text the user sees must be).
bool isUtf8(std::string_view text);

} // namespace kamuro::fuzz

// Checks a property of the code under test; unlike assert it stays on in
// release builds, so the replay in the test run checks it too.
#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) ::kamuro::fuzz::propertyFailed(#condition, (detail), __FILE__, __LINE__);                    \
    } while (false)
