#pragma once
// Real peers for printing tests: a loopback TCP listener that plays a network
// printer, and a CUPS raw queue whose device is such a listener. Starting the
// CUPS scheduler needs root and cupsd; callers skip and say why otherwise.

#include <chrono>
#include <optional>
#include <string>

namespace kamuro::test {

using SteadyClock = std::chrono::steady_clock;

struct CommandResult {
    int status = -1;
    std::string output; // standard output and error together
};

// Runs a shell command line and collects its output.
CommandResult runCommand(const std::string& command);

// Empty when the CUPS scheduler answers (already, or after starting it),
// else why not.
std::string ensureScheduler();

// A TCP socket bound to 127.0.0.1 on a port of the system's choice, with a
// receive buffer of `receiveBuffer` bytes when above 0 (set before listening,
// so accepted connections inherit it). -1 when it cannot be made; `port`
// is set otherwise. Not listening yet: connections to it are refused.
int bindLoopback(int& port, int receiveBuffer = 0);

// A listening socket on 127.0.0.1 with a port of the system's choice.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool ok() const { return m_fd >= 0; }
    int port() const { return m_port; }

    // Accepts one connection and reads it to its end. None when nothing came
    // or the peer did not finish before the deadline.
    std::optional<std::string> receiveOne(SteadyClock::duration limit) const;
    // Whether a connection waits to be accepted within `limit`.
    bool connectionWaits(SteadyClock::duration limit) const;

private:
    int m_fd = -1;
    int m_port = 0;
};

// A raw CUPS queue named `name` printing to 127.0.0.1:`port`; removed again
// on destruction. `error()` is empty when it exists.
class RawQueue {
public:
    RawQueue(std::string name, int port);
    ~RawQueue();
    RawQueue(const RawQueue&) = delete;
    RawQueue& operator=(const RawQueue&) = delete;

    const std::string& name() const { return m_name; }
    const std::string& error() const { return m_error; }

private:
    std::string m_name;
    std::string m_error;
};

} // namespace kamuro::test
