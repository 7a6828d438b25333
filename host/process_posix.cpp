#include "host/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "host/host_error.h"
#include "host/os_error.h"

extern char** environ;

namespace kamuro::host {

std::vector<std::string> programArguments(int argc, char** argv)
{
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

void startDetached(const char* program, const std::string& argument)
{
    std::string programText(program);
    std::string argumentText(argument);
    std::vector<char*> argv{programText.data(), argumentText.data(), nullptr};
    pid_t pid = 0;
    // glibc reports a failed exec (missing or not executable program) here.
    const int code = ::posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ);
    if (code != 0) throw HostError(osErrorText(code));
    // A thread reaps the program when it ends, so no zombie is left.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::string currentExecutable()
{
    // The kernel's link to the running image; the buffer grows until the
    // whole path fits.
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) throw HostError(osErrorText(errno));
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace kamuro::host
