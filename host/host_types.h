#pragma once
// The two records the host services answer besides plain texts. The
// engine's HostApi has its own twins; the command layer is the boundary.

#include <optional>
#include <string>

namespace kamuro::host {

struct HostInfo {
    std::string host, os, version, docs; // computer name, OS, program version, documents folder

    bool operator==(const HostInfo&) const = default;
};

struct DirCheck {
    bool exists = false;
    bool writable = false;
    std::optional<std::string> error; // why the probe failed; none when it did not or was not tried

    bool operator==(const DirCheck&) const = default;
};

} // namespace kamuro::host
