#include "tests/powercut/powercut_disk.h"

#include <csignal>
#include <fstream>
#include <stdexcept>

#include <sys/mount.h>
#include <sys/vfs.h>

namespace kamuro::test {

namespace {

using namespace std::chrono_literals;

constexpr long kFuseMagic = 0x65735546;

bool mountedHere(const std::filesystem::path& folder)
{
    struct statfs info {};
    return ::statfs(folder.c_str(), &info) == 0 && info.f_type == kFuseMagic;
}

} // namespace

PowercutDisk::PowercutDisk(std::filesystem::path mountPoint) : m_mountPoint(std::move(mountPoint))
{
    const std::string program = KAMURO_POWERCUT_FS;
    if (program.empty()) {
        m_refusal = "built without libfuse3 (scripts/install-deps installs libfuse3-dev and fuse3)";
        return;
    }
    m_process = std::make_unique<ChildProcess>(program, std::vector<std::string>{m_mountPoint.string()});
    // "mounted", or "cannot mount: ..." before it ends.
    const auto said = m_process->waitForLine("mount", 20s);
    if (!said || said->starts_with("cannot") || !mountedHere(m_mountPoint)) {
        m_refusal = said ? *said : "powercut-fs said nothing in 20 s";
        m_process.reset();
    }
}

PowercutDisk::~PowercutDisk()
{
    if (!m_process) return;
    m_process->signal(SIGTERM);
    m_process->wait(10s);
    // Unmounting on SIGTERM fails while a program still works in the folder,
    // and a file system that ended otherwise leaves a dead mount: either
    // goes once nothing uses it.
    ::umount2(m_mountPoint.c_str(), MNT_DETACH);
}

void PowercutDisk::command(const std::string& line)
{
    // The file system acts on the line before the write returns.
    std::ofstream control(m_mountPoint / ".powercut");
    control << line << '\n' << std::flush;
    if (!control) throw std::runtime_error("powercut-fs refused \"" + line + "\"");
}

void PowercutDisk::cut() { command("cut"); }
void PowercutDisk::sync() { command("sync"); }

} // namespace kamuro::test
