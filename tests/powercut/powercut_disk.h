#pragma once
// The power-cut file system (powercut-fs) mounted for one test: what is
// written under its folder lives in memory until synced, and cut() drops
// whatever was not, as a power cut does.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/child_process.h"

namespace kamuro::test {

class PowercutDisk {
public:
    // Mounts over the empty folder `mountPoint`.
    explicit PowercutDisk(std::filesystem::path mountPoint);
    ~PowercutDisk(); // unmounts
    PowercutDisk(const PowercutDisk&) = delete;
    PowercutDisk& operator=(const PowercutDisk&) = delete;

    // Why the file system could not be mounted here; none once it is.
    const std::optional<std::string>& refusal() const { return m_refusal; }
    const std::filesystem::path& folder() const { return m_mountPoint; }

    // Drops every write not made durable; from then on the durable state is served.
    void cut();
    // Makes everything written so far durable (a test's own setup).
    void sync();

private:
    void command(const std::string& line);

    std::filesystem::path m_mountPoint;
    std::unique_ptr<ChildProcess> m_process;
    std::optional<std::string> m_refusal;
};

} // namespace kamuro::test
