#include "tests/e2e/child_process.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kamuro::test {

namespace {

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [key, value] : extra) merged[key] = value;
    std::vector<std::string> list;
    for (const auto& [key, value] : merged) list.push_back(key + "=" + value);
    return list;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, ChildOutput streams)
{
    int output[2];
    int input[2];
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (streams == ChildOutput::BothStreams) posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = mergedEnvironment(environment);
    const int failed = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, pointers(argv).data(),
                                     pointers(envp).data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(input[0]);
    m_input = input[1];
    if (failed != 0) {
        ::close(output[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
    }
    m_reader = std::thread([this, fd = output[0]] { readOutput(fd); });
}

ChildProcess::~ChildProcess()
{
    if (m_input >= 0) ::close(m_input);
    if (!m_status) {
        ::kill(m_pid, SIGKILL);
        wait(std::chrono::seconds(10));
    }
    if (m_reader.joinable()) m_reader.join();
}

void ChildProcess::readOutput(int fd)
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(count));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
            m_changed.notify_all();
        }
    }
    ::close(fd);
    std::lock_guard lock(m_mutex);
    if (!pending.empty()) m_lines.push_back(pending);
    m_outputEnded = true;
    m_changed.notify_all();
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& text, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    std::optional<std::string> found;
    m_changed.wait_for(lock, timeout, [&] {
        for (const auto& line : m_lines) {
            if (line.find(text) != std::string::npos) {
                found = line;
                return true;
            }
        }
        return m_outputEnded;
    });
    return found;
}

bool ChildProcess::waitForLines(const std::string& text, std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    auto enough = [&] {
        std::size_t seen = 0;
        for (const auto& line : m_lines) seen += line.find(text) != std::string::npos;
        return seen >= count;
    };
    m_changed.wait_for(lock, timeout, [&] { return enough() || m_outputEnded; });
    return enough();
}

std::vector<std::string> ChildProcess::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool ChildProcess::sawLine(const std::string& text) const
{
    for (const auto& line : lines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void ChildProcess::write(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(m_input, text.data() + done, text.size() - done);
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

void ChildProcess::signal(int number)
{
    if (!m_status) ::kill(m_pid, number);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    if (m_status) return m_status;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace kamuro::test
