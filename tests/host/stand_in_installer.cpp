// A stand-in for the NSIS setup program: writes each of its arguments, one
// per line, into the file named by KAMURO_STAND_IN_LOG, so a test sees
// exactly what the shell handed over.

#include <windows.h>
#include <shellapi.h>

#include <string>

int main()
{
    wchar_t logPath[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"KAMURO_STAND_IN_LOG", logPath, MAX_PATH) == 0) return 2;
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
    const std::wstring partial = std::wstring(logPath) + L".partial";
    HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    return ::MoveFileExW(partial.c_str(), logPath, MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
