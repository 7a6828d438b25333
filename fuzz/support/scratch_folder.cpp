#include "fuzz/support/scratch_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace kamuro::fuzz {

namespace {

namespace fs = std::filesystem;

fs::path makeFolder()
{
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "kamuro-fuzz-XXXXXX").string();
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
