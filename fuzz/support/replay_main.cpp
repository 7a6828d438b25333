// main() of a fuzz target built without libFuzzer: runs the target once on
// every file named on the command line, and on every file inside every
// folder named there (sorted by name, so a run is repeatable). This is how
// the test run keeps the committed corpus and every past finding passing.
// Arguments that begin with "-" are libFuzzer options and are ignored, so
// the same command line works for both builds.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const fs::path& path)
{
    if (!fs::is_directory(path)) return {path};
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool replay(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", file.string().c_str());
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Named before the run: a broken property aborts, and this line says which input it was.
    std::printf("replay: %s (%zu bytes)\n", file.string().c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("-")) continue;
        if (!fs::exists(argument)) {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argument.c_str());
            return 1;
        }
        for (const fs::path& file : inputsOf(argument)) {
            if (!replay(file)) return 1;
            ++replayed;
        }
    }
    std::printf("replay: %zu inputs, every property held\n", replayed);
    return replayed > 0 ? 0 : 1;
}
