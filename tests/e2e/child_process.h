#pragma once
// A program started by a test: its standard output read line by line on a
// thread of its own, so the test can wait for a line, and stopped with a
// signal of the test's choice.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kamuro::test {

// Which of the program's streams become its lines.
enum class ChildOutput { StandardOutput, BothStreams };

class ChildProcess {
public:
    // Starts `program` with `arguments`; `environment` entries are added to
    // (or replace those of) this process's environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment = {},
                 ChildOutput output = ChildOutput::StandardOutput);
    ~ChildProcess(); // SIGKILL if still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The first output line containing `text` (searching every line seen so
    // far), or none when `timeout` passes first or the program ended.
    std::optional<std::string> waitForLine(const std::string& text,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Whether `count` lines containing `text` appeared within `timeout`.
    bool waitForLines(const std::string& text, std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::vector<std::string> lines() const;
    bool sawLine(const std::string& text) const;

    // Writes to the program's standard input.
    void write(const std::string& text);
    void signal(int number);
    // Waits for the end; the exit code, or 128 + signal; none on timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    int pid() const { return m_pid; }

private:
    void readOutput(int fd);

    int m_pid = -1;
    int m_input = -1;
    std::optional<int> m_status;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    bool m_outputEnded = false;
};

} // namespace kamuro::test
