// Running the print step: posix_spawn without a shell, the request written
// and the answer read over one socket pair (stdin and stdout of the step),
// every wait at most kStopCheckInterval long so that a stop is seen in time.
// A socket rather than pipes: a step that dies while its document is being
// written must fail the call, not end the agent with SIGPIPE.

#include "host/cups_step.h"

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/stop_request.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kamuro::host {

namespace {

using Clock = std::chrono::steady_clock;

// A printer list is a few kB; more than this is not an answer.
constexpr std::size_t kAnswerLimit = 4 * 1024 * 1024;
constexpr std::size_t kWritePiece = 64 * 1024;

// The start of an answer that is none, to show in a failure: printable
// ASCII only, as the rest may be any bytes at all.
std::string excerpt(const std::string& answer)
{
    std::string shown = answer.substr(0, std::min<std::size_t>(200, answer.find_last_not_of('\n') + 1));
    for (char& c : shown)
        if (c < ' ' || c > '~') c = '?';
    return shown;
}

// The agent's end of the socket pair and the running step; whatever way the
// call ends, the step is killed and reaped.
class RunningStep {
public:
    explicit RunningStep(const std::string& program) : m_program(program)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw HostError(cupsStepFailure(program, "не запускается: " + osErrorText(errno)));
        m_socket = ends[0];
        spawn(ends[1]);
        ::close(ends[1]);
        if (m_pid < 0) {
            ::close(m_socket);
            throw HostError(cupsStepFailure(program, "не запускается: " + osErrorText(m_spawnError)));
        }
        ::fcntl(m_socket, F_SETFL, ::fcntl(m_socket, F_GETFL) | O_NONBLOCK);
    }
    ~RunningStep()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
        ::close(m_socket);
    }
    RunningStep(const RunningStep&) = delete;
    RunningStep& operator=(const RunningStep&) = delete;

    int socket() const { return m_socket; }

    const std::string& program() const { return m_program; }

    // After the step closed its end: how it ended, as the failure says it
    // ("" for exit code 0). A step that goes on after closing its end is
    // killed at the deadline.
    std::string ending(Clock::time_point deadline)
    {
        int status = 0;
        for (;;) {
            const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
            if (ended < 0 && errno == EINTR) continue;
            if (ended != 0) break;
            if (Clock::now() >= deadline || stopRequested()) ::kill(m_pid, SIGKILL);
            ::usleep(5'000);
        }
        m_pid = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "" : "код " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return "сигнал " + std::to_string(WTERMSIG(status));
        return "состояние " + std::to_string(status);
    }

private:
    void spawn(int stepEnd)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, stepEnd, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, stepEnd, STDOUT_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // Descriptors the agent opened without close-on-exec stay its own.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
        char* const argv[] = {const_cast<char*>(m_program.c_str()), nullptr};
        pid_t pid = -1;
        m_spawnError = posix_spawn(&pid, m_program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (m_spawnError == 0) m_pid = pid;
    }

    int reap()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }

    std::string m_program;
    int m_socket = -1;
    pid_t m_pid = -1;
    int m_spawnError = 0;
};

// Writes the request and reads the answer until the step closes its end.
class Exchange {
public:
    // The document is written from where it is, after the head: a large
    // one is not copied.
    Exchange(const RunningStep& step, std::string head, std::string_view document, Clock::time_point deadline)
        : m_step(step), m_head(std::move(head)), m_document(document), m_deadline(deadline)
    {
    }

    // False when the deadline passed first.
    bool run()
    {
        for (;;) {
            if (stopRequested()) throw StoppedError();
            const Clock::time_point now = Clock::now();
            if (now >= m_deadline) return false;
            const auto slice = std::min<Clock::duration>(kStopCheckInterval, m_deadline - now);
            pollfd entry{m_step.socket(), POLLIN, 0};
            if (writing()) entry.events |= POLLOUT;
            const auto sliceMs = std::chrono::ceil<std::chrono::milliseconds>(slice).count();
            const int ready = ::poll(&entry, 1, static_cast<int>(sliceMs));
            if (ready <= 0) continue;
            if ((entry.revents & POLLOUT) && writing()) write();
            if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) && !read()) return true;
        }
    }

    const std::string& answer() const { return m_answer; }

private:
    void write()
    {
        const bool inHead = m_written < m_head.size();
        const std::string_view rest = inHead ? std::string_view(m_head).substr(m_written)
                                             : m_document.substr(m_written - m_head.size());
        const ssize_t sent = ::send(m_step.socket(), rest.data(), std::min(kWritePiece, rest.size()), MSG_NOSIGNAL);
        if (sent > 0)
            m_written += static_cast<std::size_t>(sent);
        else if (sent < 0 && errno != EAGAIN && errno != EINTR)
            m_written = total(); // the step is gone; its ending tells why
        if (!writing()) ::shutdown(m_step.socket(), SHUT_WR);
    }

    // False once the step closed its end.
    bool read()
    {
        char buffer[16 * 1024];
        const ssize_t got = ::recv(m_step.socket(), buffer, sizeof buffer, 0);
        if (got < 0) return errno == EAGAIN || errno == EINTR;
        if (got == 0) return false;
        if (m_answer.size() + static_cast<std::size_t>(got) > kAnswerLimit)
            throw HostError(cupsStepFailure(m_step.program(), std::string(kCupsStepUnreadable) + "больше " +
                                                                  std::to_string(kAnswerLimit) + " байт"));
        m_answer.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    std::size_t total() const { return m_head.size() + m_document.size(); }
    bool writing() const { return m_written < total(); }

    const RunningStep& m_step;
    std::string m_head;
    std::string_view m_document;
    Clock::time_point m_deadline;
    std::size_t m_written = 0;
    std::string m_answer;
};

} // namespace

nlohmann::json runCupsStep(const std::string& program, const CupsStepRequest& request, std::string_view document,
                           std::chrono::milliseconds wait)
{
    if (stopRequested()) throw StoppedError();
    std::string head = cupsStepHead(request);
    const Clock::time_point deadline = Clock::now() + wait;
    RunningStep step(program);
    Exchange exchange(step, std::move(head), document, deadline);
    if (!exchange.run()) throw HostError(printServiceSilent(wait, program));
    const std::string how = step.ending(deadline);
    const std::string& line = exchange.answer();
    if (line.empty() || line.back() != '\n')
        throw HostError(cupsStepFailure(program, "завершилась без ответа (" + (how.empty() ? "код 0" : how) + ")"));
    nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
    if (!answer.is_object() || !how.empty())
        throw HostError(cupsStepFailure(program, std::string(kCupsStepUnreadable) + "«" + excerpt(line) + "»"));
    return answer;
}

} // namespace kamuro::host
