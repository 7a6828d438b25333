// host_info and open_support on Windows: the computer name from COMPUTERNAME
// or HOSTNAME, the documents folder FOLDERID_Documents (which follows a
// redirected folder), and the support link opened through "explorer".

#include "host/info.h"

#include "host/environment.h"
#include "host/os_error_win.h"
#include "host/process.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace kamuro::host {

namespace {

std::string documentsFolder()
{
    wchar_t* folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &folder);
    std::optional<std::string> path;
    if (SUCCEEDED(result) && folder != nullptr) path = strictUtf8(folder);
    ::CoTaskMemFree(folder);
    return path.value_or(std::string());
}

} // namespace

HostInfo hostInfoService()
{
    HostInfo info;
    // No third candidate on Windows: without both variables the name is "?".
    info.host = chooseComputerName(environmentValue("COMPUTERNAME"), environmentValue("HOSTNAME"), std::nullopt);
    info.os = osText();
    info.version = programVersion();
    info.docs = documentsFolder();
    return info;
}

void openSupportService(const std::string& wa, const std::string& text)
{
    // The link is built (and a bad number refused) before anything starts.
    const std::string link = supportLink(wa, text);
    startDetached(explorerProgram().c_str(), link);
}

} // namespace kamuro::host
