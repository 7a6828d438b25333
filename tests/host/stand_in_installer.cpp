// A stand-in for the NSIS setup program: writes each of its arguments, one
// per line, into arguments.txt beside itself, so a test sees exactly what
// the shell handed over. (Not through an environment variable: Wine's shell
// may start the program from its desktop process, whose environment is not
// the test's.)

#include <windows.h>
#include <shellapi.h>

#include <string>

// A windowed program like the setup program it stands for: the shell
// starts it without a console.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wchar_t self[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return 2;
    std::wstring logPath(self, length);
    logPath.erase(logPath.find_last_of(L"\\/") + 1);
    logPath += L"arguments.txt";
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments) return 3;
    std::wstring lines;
    for (int i = 1; i < count; ++i) lines += std::wstring(arguments[i]) + L"\n";
    ::LocalFree(arguments);
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()), text.data(), size, nullptr,
                          nullptr);
    // Written under another name and moved, so the test never reads half a file.
    const std::wstring partial = logPath + L".partial";
    HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    return ::MoveFileExW(partial.c_str(), logPath.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
