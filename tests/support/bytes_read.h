#pragma once
// How much this process has read: a test's proof that a file was or was not
// read whole.

#include <cstdint>
#include <fstream>
#include <string>

namespace kamuro::test {

// Bytes this process has read through read(2) so far (the kernel's count;
// 0 where /proc/self/io is not there).
inline std::uint64_t bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

} // namespace kamuro::test
