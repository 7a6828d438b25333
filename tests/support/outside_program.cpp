#include "tests/support/outside_program.h"

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace kamuro::test {

#ifdef _WIN32

bool haveProgram(const std::string&) { return false; }

ProgramOutput runProgram(const std::string&) { return {}; }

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

#endif

} // namespace kamuro::test
