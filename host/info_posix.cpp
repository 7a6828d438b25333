// host_info and open_support on POSIX systems: the computer name falls back to
// gethostname(), the documents folder is the XDG one (else ~/Documents), and
// the support link goes to the desktop opener, xdg-open.

#include "host/info.h"

#include "host/environment.h"
#include "host/host_error.h"
#include "host/os_error.h"
#include "host/process.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace kamuro::host {

namespace {

constexpr const char* kOpener = "xdg-open";
constexpr std::size_t kMaxUserDirsFileBytes = 64 * 1024;

std::optional<std::string> systemHostName()
{
    char buffer[256 + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
    return std::string(buffer);
}

// An absolute path that is text; anything else is no answer.
std::optional<std::string> usablePath(std::optional<std::string> path)
{
    if (!path || path->empty() || path->front() != '/' || !isValidUtf8(*path)) return std::nullopt;
    return path;
}

// HOME, else the home folder of the user's account; text only.
std::optional<std::string> usableHomeFolder() { return usablePath(homeFolder()); }

std::optional<std::string> readSmallFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(kMaxUserDirsFileBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

std::string documentsFolder()
{
    if (auto fromEnvironment = usablePath(environmentValue("XDG_DOCUMENTS_DIR"))) return *fromEnvironment;
    const std::optional<std::string> home = usableHomeFolder();
    if (!home) return {};
    const std::string homeDir = *home == "/" ? std::string() : *home;
    const std::string configDir = usablePath(environmentValue("XDG_CONFIG_HOME")).value_or(homeDir + "/.config");
    if (const auto fileText = readSmallFile(configDir + "/user-dirs.dirs"))
        if (auto configured = usablePath(documentsFolderFromUserDirs(*fileText, *home))) return *configured;
    return homeDir + "/Documents";
}

} // namespace

HostInfo hostInfoService()
{
    HostInfo info;
    info.host = chooseComputerName(environmentValue("COMPUTERNAME"), environmentValue("HOSTNAME"), systemHostName());
    info.os = osText();
    info.version = programVersion();
    info.docs = documentsFolder();
    return info;
}

void openSupportService(const std::string& wa, const std::string& text)
{
    // The link begins with the chat address, never with "-", so xdg-open
    // cannot take it for an option.
    startDetached(kOpener, supportLink(wa, text));
}

} // namespace kamuro::host
