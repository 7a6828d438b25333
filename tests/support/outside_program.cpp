#include "tests/support/outside_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kamuro::test {

#ifdef _WIN32

bool haveProgram(const std::string&) { return false; }

ProgramOutput runProgram(const std::string&) { return {}; }

std::string runOnTemporaryFile(const std::string&, const std::string&, const std::string&) { return {}; }

#else

bool haveProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

ProgramOutput runProgram(const std::string& command)
{
    ProgramOutput out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, got);
        const int status = ::pclose(pipe);
        out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return out;
}

std::string runOnTemporaryFile(const std::string& contents, const std::string& extension, const std::string& command)
{
    static int counter = 0;
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("kamuro-oracle-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter++) + extension);
    {
        std::ofstream out(file, std::ios::binary);
        out << contents;
    }
    std::string output = runProgram(command + " '" + file.string() + "' 2>/dev/null").text;
    std::filesystem::remove(file);
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

#endif

} // namespace kamuro::test
