#pragma once
// Resident memory and CPU time of a running process, read from /proc.

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>

namespace kamuro::bench {

// Resident memory (kB) and CPU time, user + system (s), of process `pid`.
inline std::pair<long, double> usage(int pid)
{
    long rss = 0;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stol(field);
    }
    return {rss, double(ticks) / double(::sysconf(_SC_CLK_TCK))};
}

} // namespace kamuro::bench
