#pragma once
// The diagnostic run behind "--selftest [folder]": checks data protection, the
// file service, the printer list and the spooler without any window, and
// reports six lines. Only data protection and the file write count as
// failures; the other lines are for reading.

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_services.h"

namespace kamuro::host {

inline constexpr std::string_view kSelfTestReportFile = "kamuro-selftest.txt";

// The data-protection pair the run checks; tests put a failing one here.
// Each throws on failure with the text the report shows.
struct ProtectFunctions {
    std::function<std::string(std::string_view)> protect;
    std::function<std::string(std::string_view)> unprotect;
};

// protectBytes / unprotectBytes of this machine (host/store.h).
ProtectFunctions nativeProtection();

struct SelfTestReport {
    std::vector<std::string> lines; // the six lines, in order, without line ends
    int failures = 0;               // 0, 1 or 2
};

// Runs the six checks through `services` with `folder` as the folder to
// write into; never throws for a failing check.
SelfTestReport runSelfTest(HostServices& services, const std::string& folder, const ProtectFunctions& protect);

// The lines joined with CR LF (no line end after the last).
std::string selfTestText(const SelfTestReport& report);

// The whole "--selftest" mode: runs the checks in `folder` (default: the
// system's temporary folder), writes the text plus "\n" to `out` and the text
// as kamuro-selftest.txt into the folder (a failure to write it is ignored),
// and answers the failure count, the process's exit code. `out` is written
// byte for byte: on Windows the caller puts standard output in binary mode so
// that the CR LF are not doubled.
int selfTestMain(HostServices& services, std::optional<std::string> folder, std::ostream& out);
int selfTestMain(HostServices& services, std::optional<std::string> folder, std::ostream& out,
                 const ProtectFunctions& protect);

} // namespace kamuro::host
