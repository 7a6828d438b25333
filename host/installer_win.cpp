// The NSIS setup program started through the Windows shell, as a user
// double-clicking it would: ShellExecuteW honours the file's manifest
// (elevation prompt) and the association of its extension.

#include "host/installer.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/os_error_win.h"
#include "host/win_handle.h"

namespace kamuro::host {

namespace {

[[noreturn]] void failWithLastError() { throw HostError(osErrorText(static_cast<int>(::GetLastError()))); }

std::wstring temporaryFolder()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) failWithLastError();
    return std::wstring(buffer, length); // ends with "\"
}

// A folder nobody else has used: named after this process and the clock,
// with a counter for the rare name that exists already.
std::wstring newFolder()
{
    const std::wstring parent = temporaryFolder();
    const std::wstring stem = L"kamuro-cex-update-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(::GetTickCount64());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring folder = parent + stem + L"-" + std::to_wstring(attempt);
        if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) failWithLastError();
    }
    throw HostError("no new folder can be made under " + toUtf8(parent));
}

void writeNewFile(const std::wstring& path, const std::string& bytes)
{
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) failWithLastError();
    for (std::size_t done = 0; done < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 24));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr)) failWithLastError();
        done += written;
    }
    if (!file.close()) failWithLastError();
}

} // namespace

std::string writeInstaller(const std::string& bytes, const std::string& fileName)
{
    const std::wstring path = newFolder() + L"\\" + toWide(fileName);
    writeNewFile(path, bytes);
    return toUtf8(path);
}

std::wstring installerParameters(const std::vector<std::string>& programArguments)
{
    std::wstring parameters = toWide(kInstallerPassive) + L" " + toWide(kInstallerRelaunch) + L" " +
                              toWide(kInstallerArguments);
    for (const std::string& argument : programArguments) parameters += L" " + quoteArgument(toWide(argument), true);
    return parameters;
}

void startInstaller(const std::string& path, const std::vector<std::string>& programArguments)
{
    const std::wstring file = toWide(path);
    const std::wstring parameters = installerParameters(programArguments);
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), nullptr,
                                             SW_SHOWNORMAL);
    // Above 32 is success; the documented failures are the small codes.
    const auto code = reinterpret_cast<std::intptr_t>(result);
    if (code > 32) return;
    if (code == SE_ERR_NOASSOC) throw HostError("no application is associated with the installer");
    throw HostError("ShellExecuteW failed with code " + std::to_string(code));
}

} // namespace kamuro::host
