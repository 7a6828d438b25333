// Starting the desktop's programs on Windows: CreateProcessW with a command
// line quoted so that the program's argument parser gives back `argument`
// exactly (the rules of CommandLineToArgvW / the C run time).

#include "host/process.h"

#include <windows.h>
#include <shellapi.h>

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/os_error_win.h"

namespace kamuro::host {

// In quotes when `always` is set, or the argument is empty or holds white
// space or quotes; a quote is escaped with "\", and backslashes are doubled
// only where they come before a quote.
std::wstring quoteArgument(const std::wstring& argument, bool always)
{
    if (!always && !argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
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

std::wstring commandLineOf(const std::wstring& program, const std::wstring& argument)
{
    return quoteArgument(program, false) + L" " + quoteArgument(argument, false);
}

std::string explorerProgram()
{
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const UINT length = ::GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        if (length == 0) throw HostError(osErrorText(static_cast<int>(::GetLastError())));
        if (length < folder.size()) {
            folder.resize(length);
            return toUtf8(folder) + "\\explorer.exe";
        }
        folder.resize(length); // the size it needs, with the terminating NUL
    }
}

void startDetached(const char* program, const std::string& argument)
{
    const std::wstring wideProgram = toWide(program);
    std::wstring commandLine = commandLineOf(wideProgram, toWide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // A full path is started as it is; a bare name has no application name
    // and is looked up by the system's search order, like a name typed at
    // the command prompt.
    const bool fullPath = wideProgram.find_first_of(L"\\/") != std::wstring::npos;
    if (!::CreateProcessW(fullPath ? wideProgram.c_str() : nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process))
        throw HostError(osErrorText(static_cast<int>(::GetLastError())));
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
}

std::vector<std::string> programArguments(int, char**)
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::string currentExecutable()
{
    // The buffer grows until GetModuleFileNameW no longer cuts the path.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) throw HostError(osErrorText(static_cast<int>(::GetLastError())));
        if (length < path.size()) {
            path.resize(length);
            return toUtf8(path);
        }
        path.resize(path.size() * 2);
    }
}

} // namespace kamuro::host
