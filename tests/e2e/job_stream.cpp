#include "tests/e2e/job_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <random>
#include <regex>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "core/base64.h"
#include "tests/support/print_peers.h"
#include "tools/printer_sim/printer_sim.h"

namespace kamuro::test {

using namespace std::chrono_literals;

// A ready network printer that answers its status questions and keeps
// every connection's bytes until it is destroyed.
class JobStream::Printer {
public:
    Printer() : m_sim(PrinterLanguage::Zpl, printer_sim::PrinterState::Ready) { m_port = m_sim.start(); }
    int port() const { return m_port; }
    // The jobs' bytes, one connection after another; status questions are
    // connections of their own and are left out.
    std::string everything() const
    {
        std::string all;
        for (const auto& connection : m_sim.snapshot().connections)
            if (connection.statusQueries == 0) all += connection.bytes;
        return all;
    }

private:
    printer_sim::PrinterSim m_sim;
    int m_port = 0;
};

// Counts the files renamed into place in a folder, by name: every completed
// write of a file ends with exactly one such rename.
class JobStream::FolderWatch {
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
    int arrivals(const std::string& name) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_arrivals.find(name);
        return found == m_arrivals.end() ? 0 : found->second;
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

namespace {

constexpr const char* kTitle = "crash";

Json labelJob(const std::string& id, const std::string& target)
{
    // The barcode's data is the job id: printed with the printer's own
    // command, it stands in the file as plain text once per delivery.
    Json layout = {{"w", 40},
                   {"h", 20},
                   {"prims", Json::array()},
                   {"codes", {{"bar", {{"x", 2}, {"y", 2}, {"w", 36}, {"h", 10}, {"module", 0.25}, {"data", id}}}}}};
    return {{"id", id},        {"kind", "labels"}, {"target", target},
            {"title", kTitle}, {"by", "test"},     {"payload", {{"layouts", {layout}}, {"copies", 1}}}};
}

std::string printedMark(const std::string& id) { return "^FD" + id + "^FS"; }

std::string fileName(const std::string& id) { return id + ".nc"; }
std::string fileBytes(const std::string& id) { return "G0 X" + id + "\n"; }
std::string labelFileName(const std::string& id) { return std::string(kTitle) + "-" + id + ".zpl"; }

Json fileJob(const std::string& id)
{
    return {
        {"id", id},        {"kind", "files"},
        {"target", "cnc"}, {"title", kTitle},
        {"by", "test"},    {"payload", {{"files", {{{"name", fileName(id)}, {"data", base64Encode(fileBytes(id))}}}}}}};
}

std::size_t occurrences(const std::string& haystack, const std::string& needle)
{
    std::size_t count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
    return count;
}

} // namespace

int numberFromEnvironment(const char* name, int fallback)
{
    const char* given = std::getenv(name);
    return given && *given ? std::stoi(given) : fallback;
}

unsigned streamSeed(const std::string& testName)
{
    const char* given = std::getenv("KAMURO_CRASH_SEED");
    const unsigned seed = given ? static_cast<unsigned>(std::stoul(given)) : std::random_device{}();
    std::cout << testName << " seed: " << seed << " (KAMURO_CRASH_SEED=" << seed << " repeats it)" << std::endl;
    return seed;
}

JobStream::JobStream(Stand& stand, std::filesystem::path labels, std::filesystem::path cnc, int total)
    : m_stand(stand), m_labels(std::move(labels)), m_cnc(std::move(cnc)), m_total(total),
      m_printer(std::make_unique<Printer>()), m_labelWatch(std::make_unique<FolderWatch>(m_labels)),
      m_cncWatch(std::make_unique<FolderWatch>(m_cnc))
{
    const Json config = {{"printers",
                          {loopbackPrinter("net", "Сеть", m_printer->port(), {{"lang", "zpl"}}),
                           {{"id", "dir"},
                            {"name", "Папка"},
                            {"conn", {{"kind", "file"}, {"target", m_labels.string()}}},
                            {"profile", {{"lang", "zpl"}}}}}},
                         {"machines", {{{"id", "cnc"}, {"name", "ЧПУ"}, {"folder", m_cnc.string()}}}}};
    m_stand.post("/admin/devices/" + m_stand.deviceId(), {{"config", config}});
}

JobStream::~JobStream() = default;

void JobStream::addSome(int count)
{
    for (int i = 0; i < count && m_added < m_total; ++i, ++m_added) {
        const std::string id = "c" + std::to_string(m_added);
        const int pick = m_added % 4;
        const std::string kind = pick < 2 ? "net" : pick == 2 ? "dir" : "cnc";
        m_kinds[id] = kind;
        m_stand.addJob(kind == "cnc" ? fileJob(id) : labelJob(id, kind));
    }
}

int JobStream::run(std::mt19937& random, int minStops, const std::function<void()>& stop)
{
    constexpr int kPatientWaits = 600; // of 200 ms and more
    int stops = 0;
    int waits = 0;
    std::uniform_int_distribution<int> pause(5, 250);
    std::uniform_int_distribution<int> batch(3, 12);
    while ((stops < minStops || !allAcked()) && waits < kPatientWaits) {
        addSome(batch(random));
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        if (stops >= minStops && allAdded()) {
            std::this_thread::sleep_for(200ms); // let it finish in peace
            ++waits;
            continue;
        }
        stop();
        ++stops;
    }
    if (waits == kPatientWaits) {
        std::cout << "the jobs did not all end; the agent's last lines:" << std::endl;
        const auto lines = m_stand.agent().lines();
        for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i)
            std::cout << "  " << lines[i] << std::endl;
    }
    return stops;
}

bool JobStream::allAcked()
{
    const Json latest = m_stand.get("/admin/results")["latest"];
    for (const auto& [id, kind] : m_kinds) {
        if (!latest.contains(id) || latest[id]["acked"] != true) return false;
    }
    return allAdded();
}

StateFiles JobStream::expectStateFilesParse(const std::filesystem::path& dataFolder)
{
    StateFiles tally;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder)) {
        if (entry.path().extension() != ".json") continue;
        const bool good = !Json::parse(readFile(entry.path()), nullptr, false).is_discarded();
        EXPECT_TRUE(good) << entry.path() << " does not parse";
        ++(good ? tally.parsed : tally.unreadable);
    }
    return tally;
}

Deliveries JobStream::expectDeliveredOnce()
{
    const std::string network = m_printer->everything();
    Deliveries tally;
    for (const auto& [id, kind] : m_kinds) {
        int count = 0;
        if (kind == "net") count = int(occurrences(network, printedMark(id)));
        if (kind == "dir") count = m_labelWatch->arrivals(labelFileName(id));
        if (kind == "cnc") count = m_cncWatch->arrivals(fileName(id));
        tally.duplicates += count > 1;
        tally.delivered += count > 0;
        EXPECT_LE(count, 1) << id << " delivered " << count << " times";
    }
    return tally;
}

int JobStream::expectOutputsOfDoneJobs()
{
    const Json latest = m_stand.get("/admin/results")["latest"];
    for (const auto& [id, kind] : m_kinds) {
        if (kind == "net" || !latest.contains(id) || latest[id]["result"]["ok"] != true) continue;
        const std::string bytes = readFile(kind == "dir" ? m_labels / labelFileName(id) : m_cnc / fileName(id));
        const bool whole = kind == "dir" ? occurrences(bytes, printedMark(id)) == 1 : bytes == fileBytes(id);
        if (!whole && m_missingOutputs.insert(id).second)
            ADD_FAILURE() << id << " was reported done but its output holds " << bytes.size() << " bytes";
    }
    return int(m_missingOutputs.size());
}

Outcomes JobStream::expectOneFinalResultEach()
{
    const Json results = m_stand.get("/admin/results");
    Outcomes tally;
    for (const auto& [id, kind] : m_kinds) {
        const Json latest = results["latest"].value(id, Json());
        if (latest.is_null() || latest["acked"] != true) {
            ++tally.lost;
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
            // A job cut off is failed; uncertain for labels, which may have
            // reached the printer.
            ++tally.cutOff;
            EXPECT_EQ(result["ok"], false) << id;
            EXPECT_EQ(result.value("uncertain", false), kind != "cnc") << id;
        } else {
            EXPECT_EQ(result["ok"], true) << id << ": " << result["detail"];
        }
    }
    return tally;
}

int JobStream::expectTemporariesNamed(const std::vector<std::filesystem::path>& folders)
{
    int temporaries = 0;
    const std::regex temporary(R"(^\..+\.kamuro-part$|^.+\.tmp$)");
    for (const auto& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // Only files are ours: a kill while Qt's local server starts
            // leaves the temporary folder of its socket.
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().filename().string();
            if (name[0] == '.' || name.ends_with(".tmp")) {
                ++temporaries;
                EXPECT_TRUE(std::regex_match(name, temporary)) << name;
            }
        }
    }
    return temporaries;
}

} // namespace kamuro::test
