#pragma once
// A plain TCP client on 127.0.0.1 for talking to the stand-in printer the way
// the agent does: write bytes, end the writing side, read what comes back.

#include <cstddef>
#include <string>

namespace kamuro::printer_sim::test {

class LoopbackClient {
public:
    // Connects to 127.0.0.1:port; reads give up after a few seconds so a
    // broken printer fails the test instead of hanging it.
    explicit LoopbackClient(int port);
    ~LoopbackClient();

    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    void send(const std::string& bytes);
    void endWriting();
    // Reads until the printer closes or the read gives up.
    std::string readToEnd();
    // Reads exactly `count` bytes, or fewer when the connection ends first.
    std::string read(std::size_t count);
    // Whether the printer has ended the connection (a read returns end of
    // stream or a reset).
    bool endedByPrinter();

private:
    int m_fd = -1;
};

} // namespace kamuro::printer_sim::test
