#include "host/opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "host/host_error.h"
#include "host/os_error.h"

extern char** environ;

namespace kamuro::host {

namespace {

// What waitpid gave, or -1 when waiting failed.
int waitForEnd(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

} // namespace

void openWithDesktop(const char* program, const std::string& argument)
{
    std::string programText(program);
    std::string argumentText(argument);
    std::vector<char*> argv{programText.data(), argumentText.data(), nullptr};
    pid_t pid = 0;
    // glibc reports a failed exec (missing or not executable program) here.
    if (const int code = ::posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ); code != 0)
        throw HostError(osErrorText(code));
    // A thread reaps the opener whenever it ends, so no zombie is left even
    // when it outlives the wait below.
    auto ended = std::make_shared<std::promise<int>>();
    std::future<int> status = ended->get_future();
    std::thread([pid, ended] { ended->set_value(waitForEnd(pid)); }).detach();
    if (status.wait_for(std::chrono::milliseconds(kOpenerVerdictMs)) != std::future_status::ready) return;
    const int end = status.get();
    if (end < 0 || (WIFEXITED(end) && WEXITSTATUS(end) == 0)) return;
    if (WIFSIGNALED(end)) throw HostError(programText + " was stopped by signal " + std::to_string(WTERMSIG(end)));
    throw HostError(programText + " ended with code " + std::to_string(WEXITSTATUS(end)));
}

} // namespace kamuro::host
