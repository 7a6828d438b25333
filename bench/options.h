#pragma once
// The benchmarks' numeric command-line options.

#include <string>

namespace kamuro::bench {

// The value after `name` on the command line, else `fallback`.
inline int intOption(int argc, char** argv, const std::string& name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name) return std::stoi(argv[i + 1]);
    return fallback;
}

} // namespace kamuro::bench
