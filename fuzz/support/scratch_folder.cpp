#include "fuzz/support/scratch_folder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <signal.h>
#include <unistd.h>

namespace kamuro::fuzz {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "kamuro-fuzz-";

// libFuzzer ends a run that crashed or timed out without running static
// destructors, so folders of processes that are gone are removed here.
void removeFoldersOfEndedProcesses(const fs::path& base)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kPrefix)) continue;
        const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), error);
    }
}

fs::path makeFolder()
{
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    removeFoldersOfEndedProcesses(base);
    std::string pattern = (base / (std::string(kPrefix) + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

struct Folder {
    fs::path path = makeFolder();
    std::string text = path.string();
    ~Folder()
    {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

Folder& folder()
{
    static Folder made;
    return made;
}

} // namespace

const std::string& scratchFolder() { return folder().text; }

void clearScratchFolder()
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder().path, error)) fs::remove_all(entry.path(), error);
}

} // namespace kamuro::fuzz
