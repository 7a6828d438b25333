// Crash safety: a stream of jobs while the agent is killed with SIGKILL at
// random moments and started again. Nothing may be delivered twice, nothing
// lost, every state file must stay readable.
//   KAMURO_CRASH_SEED=N picks the kill schedule (the seed used is printed).

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "core/base64.h"
#include "tests/e2e/stand.h"
#include "tests/support/print_peers.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;

constexpr int kJobs = 200;
constexpr int kMinKills = 30;
constexpr const char* kRestartText =
    "Программа остановилась во время работы — проверьте, напечатано ли; если нет — «Напечатать ещё раз»";

// A network printer that keeps every connection's bytes, one connection
// after another, until it is destroyed.
class RecordingPrinter {
public:
    RecordingPrinter()
        : m_thread([this] {
              while (!m_stop) {
                  if (auto bytes = m_listener.receiveOne(1s)) {
                      std::lock_guard lock(m_mutex);
                      m_connections.push_back(std::move(*bytes));
                  }
              }
          })
    {
    }
    ~RecordingPrinter()
    {
        m_stop = true;
        m_thread.join();
    }
    int port() const { return m_listener.port(); }
    std::string everything() const
    {
        std::lock_guard lock(m_mutex);
        std::string all;
        for (const auto& bytes : m_connections) all += bytes;
        return all;
    }

private:
    LoopbackListener m_listener;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_connections;
    std::thread m_thread;  // last: starts once the members it uses exist
};

// Counts the files renamed into place in a folder, by name: every completed
// write of a file ends with exactly one such rename.
class FolderWatch {
public:
    explicit FolderWatch(const std::filesystem::path& folder)
    {
        m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ::inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
        m_thread = std::thread([this] { watch(); });
    }
    ~FolderWatch()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    std::map<std::string, int> arrivals() const
    {
        std::lock_guard lock(m_mutex);
        return m_arrivals;
    }

private:
    void watch()
    {
        alignas(inotify_event) char buffer[16384];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len ? event->name : "";
                std::lock_guard lock(m_mutex);
                // A name written straight (no temporary) would show as a
                // close; ours arrive by rename only.
                if ((event->mask & IN_MOVED_TO) && !name.empty() && name[0] != '.') ++m_arrivals[name];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_arrivals;
};

Json labelJob(const std::string& id, const std::string& target)
{
    // The barcode's data is the job id: printed with the printer's own
    // command, it stands in the file as plain text once per delivery.
    Json layout = {{"w", 40}, {"h", 20}, {"prims", Json::array()},
                   {"codes", {{"bar", {{"x", 2}, {"y", 2}, {"w", 36}, {"h", 10}, {"module", 0.25}, {"data", id}}}}}};
    return {{"id", id}, {"kind", "labels"}, {"target", target}, {"title", "crash"}, {"by", "test"},
            {"payload", {{"layouts", {layout}}, {"copies", 1}}}};
}

Json fileJob(const std::string& id)
{
    return {{"id", id}, {"kind", "files"}, {"target", "cnc"}, {"title", "crash"}, {"by", "test"},
            {"payload", {{"files", {{{"name", id + ".nc"}, {"data", base64Encode("G0 X" + id + "\n")}}}}}}};
}

std::size_t occurrences(const std::string& haystack, const std::string& needle)
{
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

unsigned chosenSeed()
{
    if (const char* given = std::getenv("KAMURO_CRASH_SEED")) return static_cast<unsigned>(std::stoul(given));
    return std::random_device{}();
}

TEST(CrashSafety, KilledAgentNeverDeliversTwiceAndLosesNothing)
{
    const unsigned seed = chosenSeed();
    std::cout << "crash test seed: " << seed << " (KAMURO_CRASH_SEED=" << seed << " repeats it)" << std::endl;
    std::mt19937 random(seed);

    Stand stand;
    RecordingPrinter printer;
    FolderWatch labels(stand.folder("labels"));
    FolderWatch cnc(stand.folder("cnc"));
    ASSERT_TRUE(stand.startAgent().waitForLine("connection: online"));
    const Json config = {
        {"printers",
         {{{"id", "net"}, {"name", "Сеть"}, {"conn", {{"kind", "tcp"}, {"target", "127.0.0.1:" + std::to_string(printer.port())}}},
           {"profile", {{"lang", "zpl"}}}},
          {{"id", "dir"}, {"name", "Папка"}, {"conn", {{"kind", "file"}, {"target", stand.folder("labels").string()}}},
           {"profile", {{"lang", "zpl"}}}}}},
        {"machines", {{{"id", "cnc"}, {"name", "ЧПУ"}, {"folder", stand.folder("cnc").string()}}}}};
    stand.post("/admin/devices/" + stand.deviceId(), {{"config", config}});

    std::map<std::string, std::string> kinds;  // job id -> "net", "dir" or "cnc"
    int added = 0;
    auto addSome = [&](int count) {
        for (int i = 0; i < count && added < kJobs; ++i, ++added) {
            const std::string id = "c" + std::to_string(added);
            const int pick = added % 4;
            const std::string kind = pick < 2 ? "net" : pick == 2 ? "dir" : "cnc";
            kinds[id] = kind;
            stand.addJob(kind == "cnc" ? fileJob(id) : labelJob(id, kind));
        }
    };
    auto allAcked = [&] {
        const Json latest = stand.get("/admin/results")["latest"];
        for (const auto& [id, kind] : kinds) {
            if (!latest.contains(id) || latest[id]["acked"] != true) return false;
        }
        return added == kJobs;
    };

    int kills = 0;
    std::uniform_int_distribution<int> pause(5, 250);
    std::uniform_int_distribution<int> batch(3, 12);
    while (kills < kMinKills || !allAcked()) {
        addSome(batch(random));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        if (kills >= kMinKills && added == kJobs) {
            std::this_thread::sleep_for(200ms);  // let it finish in peace
            continue;
        }
        stand.agent().signal(SIGKILL);
        stand.agent().wait(10s);
        ++kills;
        stand.startAgent("");
    }
    stand.stopAgent();

    // Every state file parses.
    for (const auto& entry : std::filesystem::directory_iterator(stand.folder("agent-data"))) {
        if (entry.path().extension() != ".json") continue;
        EXPECT_FALSE(Json::parse(readFile(entry.path()), nullptr, false).is_discarded()) << entry.path();
    }

    // Nothing delivered twice.
    const std::string network = printer.everything();
    const auto labelFiles = labels.arrivals();
    const auto cncFiles = cnc.arrivals();
    int duplicates = 0;
    int delivered = 0;
    for (const auto& [id, kind] : kinds) {
        int count = 0;
        if (kind == "net") count = int(occurrences(network, "^FD" + id + "^FS"));
        if (kind == "dir") count = labelFiles.count("crash-" + id + ".zpl") ? labelFiles.at("crash-" + id + ".zpl") : 0;
        if (kind == "cnc") count = cncFiles.count(id + ".nc") ? cncFiles.at(id + ".nc") : 0;
        duplicates += count > 1;
        delivered += count > 0;
        EXPECT_LE(count, 1) << id << " delivered " << count << " times";
    }

    // Every job has one final result; a job cut off is failed, uncertain for labels.
    const Json results = stand.get("/admin/results");
    int lost = 0;
    int cutOff = 0;
    for (const auto& [id, kind] : kinds) {
        const Json latest = results["latest"].value(id, Json());
        if (latest.is_null() || latest["acked"] != true) {
            ++lost;
            ADD_FAILURE() << id << " has no acknowledged result";
            continue;
        }
        for (const auto& reception : results["log"]) {
            if (reception["result"]["id"] == id) {
                EXPECT_EQ(reception["result"], latest["result"]) << id;
            }
        }
        const Json& result = latest["result"];
        if (result["detail"] == kRestartText) {
            ++cutOff;
            EXPECT_EQ(result["ok"], false) << id;
            EXPECT_EQ(result.value("uncertain", false), kind != "cnc") << id;
        } else {
            EXPECT_EQ(result["ok"], true) << id << ": " << result["detail"];
        }
    }

    // Temporary files left by a kill carry the name of their target, so the
    // next write of that target replaces them.
    int temporaries = 0;
    const std::regex temporary(R"(^\..+\.kamuro-part$|^.+\.tmp$)");
    for (const char* folder : {"labels", "cnc", "agent-data"}) {
        for (const auto& entry : std::filesystem::directory_iterator(stand.folder(folder))) {
            const std::string name = entry.path().filename().string();
            if (name[0] == '.' || name.ends_with(".tmp")) {
                ++temporaries;
                EXPECT_TRUE(std::regex_match(name, temporary)) << name;
            }
        }
    }

    std::cout << "crash test: seed " << seed << ", " << kills << " kills, " << kJobs << " jobs, " << delivered
              << " delivered, " << cutOff << " cut off and reported uncertain, duplicates " << duplicates
              << ", lost " << lost << ", temporary files left " << temporaries << std::endl;
    EXPECT_GE(kills, kMinKills);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(lost, 0);
}

} // namespace
} // namespace kamuro::test
