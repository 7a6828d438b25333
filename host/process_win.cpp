// Starting the desktop's programs on Windows: CreateProcessW with a command
// line quoted so that the program's argument parser gives back `argument`
// exactly (the rules of CommandLineToArgvW / the C run time).

#include "host/process.h"

#include <windows.h>

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/os_error_win.h"

namespace kamuro::host {

namespace {

// One argument as the C run time splits command lines: in quotes when it is
// empty or holds white space or quotes; a quote is escaped with "\", and
// backslashes are doubled only where they come before a quote.
std::wstring quoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

} // namespace

std::wstring commandLineOf(const std::wstring& program, const std::wstring& argument)
{
    return quoteArgument(program) + L" " + quoteArgument(argument);
}

void startDetached(const char* program, const std::string& argument)
{
    std::wstring commandLine = commandLineOf(toWide(program), toWide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No application name: the program is looked up by the system's search
    // order, like a name typed at the command prompt.
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
        throw HostError(osErrorText(static_cast<int>(::GetLastError())));
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

} // namespace kamuro::host
