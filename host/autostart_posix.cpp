// The start-at-logon entry on Linux: a desktop entry in the XDG autostart
// folder, replaced through a temporary file and rename(2) so that the
// session never reads half an entry.

#include "host/autostart.h"

#include "host/environment.h"
#include "host/files.h"
#include "host/host_error.h"
#include "host/os_error.h"
#include "host/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kamuro::host {

namespace {

std::string entryFolder()
{
    const std::optional<std::string> folder = autostartFolder(environmentValue("XDG_CONFIG_HOME"), homeFolder());
    if (!folder) throw HostError(osErrorText(ENOENT));
    return *folder;
}

std::string entryPath() { return joinPath(entryFolder(), kAutostartFileName, PathStyle::Posix); }

} // namespace

bool autostartEnabled(const AutostartEntry&)
{
    const std::string folder = entryFolder();
    const std::string path = joinPath(folder, kAutostartFileName, PathStyle::Posix);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        throw HostError(osErrorText(errno));
    }
    ::close(fd);
    const std::optional<std::string> text = readFileService(folder, kAutostartFileName);
    return text && desktopEntrySwitchedOn(*text);
}

void enableAutostart(const AutostartEntry& entry)
{
    const std::string folder = entryFolder();
    ensureDataDir(folder);
    replaceFileSafely(joinPath(folder, kAutostartFileName, PathStyle::Posix), desktopEntryText(entry));
}

void disableAutostart(const AutostartEntry&)
{
    const std::string path = entryPath();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) throw HostError(osErrorText(errno));
}

} // namespace kamuro::host
