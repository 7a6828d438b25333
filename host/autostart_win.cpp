// The start-at-logon entry on Windows: a REG_SZ value under the user's Run
// key holding `"<executable>" <arguments>`, and its mark under
// Explorer\StartupApproved\Run. Windows keeps there a 12-byte REG_BINARY
// per entry: the first byte even (0x02, 0x06) = allowed, odd (0x03, 0x07) =
// switched off by the user, then the time of the change. Enabling writes the
// allowed mark with no time, which the system accepts.

#include "host/autostart.h"

#include "host/os_error_win.h"
#include "host/registry_win.h"

#include <windows.h>

namespace kamuro::host {

namespace {

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovedKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr std::size_t kApprovalSize = 12;
constexpr BYTE kApprovedAllowed = 0x02;

// The executable always in quotes (a Windows path holds no quote), each
// argument quoted as the C run time reads it back.
std::wstring runCommand(const AutostartEntry& entry)
{
    std::wstring command = L"\"" + toWide(entry.executable) + L"\"";
    for (const std::string& argument : entry.arguments) command += L" " + quoteArgument(toWide(argument), false);
    return command;
}

bool approvalAllowsStart(const std::vector<BYTE>& approval) { return approval.empty() || approval.front() % 2 == 0; }

} // namespace

bool autostartEnabled(const AutostartEntry& entry)
{
    const std::wstring name = toWide(entry.name);
    if (!readUserValue(kRunKey, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND)) return false;
    const auto approval = readUserValue(kApprovedKey, name, RRF_RT_ANY);
    return !approval || approvalAllowsStart(*approval);
}

void enableAutostart(const AutostartEntry& entry)
{
    const std::wstring name = toWide(entry.name);
    writeUserValue(kRunKey, name, REG_SZ, stringValueData(runCommand(entry)));
    std::vector<BYTE> allowed(kApprovalSize, 0);
    allowed.front() = kApprovedAllowed;
    writeUserValue(kApprovedKey, name, REG_BINARY, allowed);
}

void disableAutostart(const AutostartEntry& entry)
{
    const std::wstring name = toWide(entry.name);
    deleteUserValue(kRunKey, name);
    deleteUserValue(kApprovedKey, name);
}

} // namespace kamuro::host
