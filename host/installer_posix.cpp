#include "host/installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "host/host_error.h"
#include "host/os_error.h"

namespace kamuro::host {

namespace {

std::string folderOf(const std::string& exe)
{
    std::string folder = std::filesystem::path(exe).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The temporary file, removed unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& exe)
        : m_path(folderOf(exe) + "/." + std::filesystem::path(exe).filename().string() + ".update-XXXXXX")
    {
        m_fd = ::mkstemp(m_path.data());
        if (m_fd < 0) fail();
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_placed) ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write(const std::string& bytes)
    {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t written = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) fail();
            done += static_cast<std::size_t>(written);
        }
        if (::fchmod(m_fd, 0755) != 0 || ::fsync(m_fd) != 0) fail();
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) fail();
    }

    void renameTo(const std::string& exe)
    {
        if (::rename(m_path.c_str(), exe.c_str()) != 0) fail();
        m_placed = true;
    }

private:
    [[noreturn]] static void fail() { throw HostError(osErrorText(errno)); }

    std::string m_path;
    int m_fd = -1;
    bool m_placed = false;
};

// The rename reaches the disk with the folder's entry; a failure here leaves
// either file whole, so it is not reported.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool canReplaceExecutable(const std::string& exe)
{
    struct stat file {};
    if (::stat(exe.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
    if (file.st_uid != ::geteuid()) return false;
    return ::access(folderOf(exe).c_str(), W_OK | X_OK) == 0;
}

void replaceExecutable(const std::string& exe, const std::string& bytes)
{
    TemporaryFile temporary(exe);
    temporary.write(bytes);
    temporary.renameTo(exe);
    syncFolder(folderOf(exe));
}

void relaunch(const std::string& exe, const std::vector<std::string>& arguments)
{
    std::vector<std::string> texts{exe};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    throw HostError(osErrorText(errno));
}

} // namespace kamuro::host
