// A stop while the agent works on a file in a shared folder: a FIFO planted
// at the temporary name, and a file hashed on a share that serves it slowly.
// SIGTERM ends the headless agent on its own, within 5 s, with its state
// files whole; the exit backstop never has to.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef KAMURO_HAVE_FUSE
#define FUSE_USE_VERSION 31
#include <cstring>
#include <fuse.h>
#endif

#include "app/exit_backstop.h"
#include "core/base64.h"
#include "tests/e2e/stand.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using shell::kBackstopLine;

// The agent built here, or another build of it named by KAMURO_E2E_AGENT.
std::string agentProgram()
{
    const char* other = std::getenv("KAMURO_E2E_AGENT");
    return other && *other ? other : KAMURO_CEX;
}

// The headless agent paired to the stand, its standard error kept in a file
// (the backstop speaks only there).
class Agent {
public:
    explicit Agent(Stand& stand) : m_errors(stand.root() / "agent-stderr.txt")
    {
        stand.post("/admin/codes", {{"code", "123456"}});
        m_process = std::make_unique<ChildProcess>(
            "/bin/sh",
            std::vector<std::string>{"-c", "exec \"$0\" \"$@\" 2>\"$KAMURO_E2E_STDERR\"", agentProgram(), "--headless",
                                     "--server", stand.serverUrl(), "--pair", "123456"},
            std::map<std::string, std::string>{{"KAMURO_DATA_DIR", stand.folder("agent-data").string()},
                                               {"KAMURO_E2E_STDERR", m_errors.string()}});
    }
    ChildProcess& process() { return *m_process; }
    std::string errors() const { return readFile(m_errors); }

private:
    fs::path m_errors;
    std::unique_ptr<ChildProcess> m_process;
};

Json filesJob(const std::string& id, const std::string& name, const std::string& bytes)
{
    return {{"id", id},        {"kind", "files"},
            {"target", "cnc"}, {"title", "Программы"},
            {"by", "e2e"},     {"payload", {{"files", {{{"name", name}, {"data", base64Encode(bytes)}}}}}}};
}

Json labelJob(const std::string& id)
{
    const Json layout = {
        {"w", 58}, {"h", 40}, {"prims", {{{"t", "text"}, {"x", 2}, {"y", 30}, {"s", "Деталь"}, {"size", 4}}}}};
    return {{"id", id},        {"kind", "labels"},
            {"target", "dir"}, {"title", "Заказ 12"},
            {"by", "e2e"},     {"payload", {{"layouts", {layout}}, {"copies", 1}}}};
}

void configure(Stand& stand, const fs::path& machineFolder)
{
    const Json config = {{"printers",
                          {{{"id", "dir"},
                            {"name", "Папка"},
                            {"conn", {{"kind", "file"}, {"target", stand.folder("labels").string()}}},
                            {"profile", {{"lang", "zpl"}}}}}},
                         {"machines", {{{"id", "cnc"}, {"name", "ЧПУ"}, {"folder", machineFolder.string()}}}}};
    stand.post("/admin/devices/" + stand.deviceId(), {{"config", config}});
}

// SIGTERM, then what an orderly stop leaves: exit 0 within 5 s, "stopped",
// no word from the backstop, and every state file parses.
void expectOrderlyStop(Stand& stand, Agent& agent)
{
    agent.process().signal(SIGTERM);
    const std::optional<int> code = agent.process().wait(5s);
    ASSERT_TRUE(code) << "still running 5 s after SIGTERM";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(agent.process().sawLine("stopped"));
    EXPECT_EQ(agent.errors().find(kBackstopLine), std::string::npos) << agent.errors();
    for (const auto& entry : fs::directory_iterator(stand.folder("agent-data"))) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        EXPECT_TRUE(Json::accept(readFile(entry.path())));
    }
}

TEST(StopFile, AFifoAtTheTemporaryNameFailsTheJobAtOnceAndTheStopEndsTheAgent)
{
    // Each writer opens ".{name}.kamuro-part" in its folder first; open(2) of
    // a FIFO no one reads used to wait there forever.
    struct Case {
        const char* why;
        std::function<Json()> job;
        std::string folder;
        std::string temporary;
    };
    const Case kCases[] = {
        {"a file job into a machine folder", [] { return filesJob("F1", "a.nc", "G0 X0\n"); }, "cnc",
         ".a.nc.kamuro-part"},
        {"a label job into a printer folder", [] { return labelJob("L1"); }, "labels", ".Заказ 12-L1.zpl.kamuro-part"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Stand stand;
        Agent agent(stand);
        ASSERT_TRUE(agent.process().waitForLine("connection: online"));
        configure(stand, stand.folder("cnc"));
        const fs::path fifo = stand.folder(c.folder) / c.temporary;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

        const std::string id = stand.addJob(c.job());
        const Json result = stand.waitForResult(id, 20s);
        EXPECT_FALSE(result.is_null()) << "the job never ended";
        if (!result.is_null()) {
            EXPECT_EQ(result["result"]["ok"], false);
            EXPECT_NE(result["result"]["detail"].get<std::string>().find("not a file: " + fifo.string()),
                      std::string::npos)
                << result.dump();
        }
        EXPECT_TRUE(fs::is_fifo(fifo));
        expectOrderlyStop(stand, agent);
    }
}

#ifdef KAMURO_HAVE_FUSE

// ---- A share that serves a file slowly -------------------------------------
//
// A FUSE file system in a child process with one file, "a.nc", of
// kSlowFileBytes zero bytes, every read of which takes kReadDelay: a network
// share on a poor link. The child tells the test over a pipe when the first
// read arrives.

constexpr std::size_t kSlowFileBytes = 4u << 20;
constexpr auto kReadDelay = 300ms;
int g_firstReadPipe = -1;

int slowGetattr(const char* path, struct stat* info, fuse_file_info*)
{
    std::memset(info, 0, sizeof *info);
    if (std::strcmp(path, "/") == 0) {
        info->st_mode = S_IFDIR | 0755;
        info->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, "/a.nc") != 0) return -ENOENT;
    info->st_mode = S_IFREG | 0644;
    info->st_nlink = 1;
    info->st_size = kSlowFileBytes;
    return 0;
}

int slowOpen(const char* path, fuse_file_info* file)
{
    if (std::strcmp(path, "/a.nc") != 0) return -ENOENT;
    file->direct_io = 1; // every read reaches this process, none is cached
    return 0;
}

int slowRead(const char*, char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    if (g_firstReadPipe >= 0) {
        (void)!::write(g_firstReadPipe, "r", 1);
        ::close(g_firstReadPipe);
        g_firstReadPipe = -1;
    }
    std::this_thread::sleep_for(kReadDelay);
    if (offset >= static_cast<off_t>(kSlowFileBytes)) return 0;
    const std::size_t n = std::min(size, kSlowFileBytes - static_cast<std::size_t>(offset));
    std::memset(buffer, 0, n);
    return static_cast<int>(n);
}

class SlowShare {
public:
    explicit SlowShare(const fs::path& mountPoint) : m_mountPoint(mountPoint)
    {
        fs::create_directories(mountPoint);
        int ends[2];
        if (::pipe(ends) != 0) return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ends[0]);
            g_firstReadPipe = ends[1];
            fuse_operations operations{};
            operations.getattr = slowGetattr;
            operations.open = slowOpen;
            operations.read = slowRead;
            std::string point = mountPoint.string();
            char program[] = "slow-share";
            char foreground[] = "-f";
            char single[] = "-s";
            char* arguments[] = {program, foreground, single, point.data(), nullptr};
            ::_exit(fuse_main(4, arguments, &operations, nullptr));
        }
        ::close(ends[1]);
        m_firstRead = ends[0];
        for (int i = 0; i < 200 && !mounted(); ++i) std::this_thread::sleep_for(25ms);
    }
    ~SlowShare()
    {
        if (m_child > 0) {
            const std::string command = "fusermount3 -u -z '" + m_mountPoint.string() + "' 2>/dev/null";
            (void)!std::system(command.c_str());
            ::kill(m_child, SIGTERM);
            ::waitpid(m_child, nullptr, 0);
        }
        if (m_firstRead >= 0) ::close(m_firstRead);
        std::error_code ignored;
        fs::remove(m_mountPoint, ignored);
    }

    bool mounted() const
    {
        struct stat info {};
        return ::stat((m_mountPoint / "a.nc").c_str(), &info) == 0 &&
               static_cast<std::size_t>(info.st_size) == kSlowFileBytes;
    }
    // Waits until something reads the file; false when nothing did in 20 s.
    bool waitForFirstRead()
    {
        pollfd ready{m_firstRead, POLLIN, 0};
        char byte = 0;
        return m_firstRead >= 0 && ::poll(&ready, 1, 20000) == 1 && ::read(m_firstRead, &byte, 1) == 1;
    }
    fs::path mountPoint() const { return m_mountPoint; }

private:
    fs::path m_mountPoint;
    pid_t m_child = -1;
    int m_firstRead = -1;
};

TEST(StopFile, AStopEndsTheHashOfAFileOfOurSizeOnASlowShare)
{
    // The share's process is forked before the stand starts threads of its
    // own: a child forked beside other threads may find a lock held forever.
    SlowShare share(fs::temp_directory_path() / ("kamuro-slow-share-" + std::to_string(::getpid())));
    if (!share.mounted()) GTEST_SKIP() << "a FUSE file system cannot be mounted here (/dev/fuse, fusermount3)";
    Stand stand;
    // Hashing the whole file takes 4 MiB / 128 KiB reads * 300 ms, about
    // 10 s: twice as long as the stop may take.
    Agent agent(stand);
    ASSERT_TRUE(agent.process().waitForLine("connection: online"));
    configure(stand, share.mountPoint());
    stand.addJob(filesJob("F1", "a.nc", std::string(kSlowFileBytes, 'x')));
    ASSERT_TRUE(share.waitForFirstRead());
    expectOrderlyStop(stand, agent);
}

#else

TEST(StopFile, AStopEndsTheHashOfAFileOfOurSizeOnASlowShare)
{
    GTEST_SKIP() << "built without libfuse3: no slow share to hash on";
}

#endif

} // namespace
} // namespace kamuro::test
