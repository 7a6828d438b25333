// A stop always stops, whatever request is under way: the headless agent,
// paired to a portal on 127.0.0.1 whose poll never ends, is asked to stop
// and ends on its own, its state files whole.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/exit_backstop.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/stand.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;

using shell::kBackstopLine;

// A portal that pairs any code and then holds every poll: it answers with a
// status and drips the body a byte at a time, or it never answers at all.
class StallingPortal {
public:
    explicit StallingPortal(bool sendStatus) : m_sendStatus(sendStatus)
    {
        m_server.set_keep_alive_max_count(1);
        m_server.Post("/kamuro/app/api/device/pair", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"device":{"id":"dev-1","name":"ПК"},"key":"k3y","workspace":{"name":"Цех"}})",
                            "application/json");
        });
        m_server.Post("/kamuro/app/api/device/poll", [this](const httplib::Request&, httplib::Response& res) {
            ++m_polls;
            if (!m_sendStatus) {
                while (!m_stopping) std::this_thread::sleep_for(20ms);
                return;
            }
            res.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
                if (m_stopping) return false;
                std::this_thread::sleep_for(100ms);
                ++m_dripped;
                return sink.write(" ", 1);
            });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    ~StallingPortal()
    {
        m_stopping = true;
        while (!m_server.is_running() && m_thread.joinable()) std::this_thread::sleep_for(1ms);
        m_server.stop();
        m_thread.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/kamuro/app/"; }

    // Whether a poll is being held, waiting at most `limit` for it.
    bool holdingAPoll(std::chrono::milliseconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (m_polls > 0 && (!m_sendStatus || m_dripped >= 3)) return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }

private:
    bool m_sendStatus;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_polls = 0;
    std::atomic<int> m_dripped = 0;
};

std::filesystem::path makeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kamuro-stop-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

TEST(StopRequest, AStalledPollEndsAndTheAgentStopsOnItsOwn)
{
    struct Case {
        const char* what;
        bool sendStatus;
        int signal;
    };
    const Case kCases[] = {
        {"a body that drips forever, SIGTERM", true, SIGTERM},
        {"a body that drips forever, SIGINT", true, SIGINT},
        {"a status that never comes, SIGTERM", false, SIGTERM},
    };
    std::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path root = makeFolder();
        const std::filesystem::path data = root / "agent-data";
        const std::filesystem::path errors = root / "stderr.txt";
        {
            StallingPortal portal(c.sendStatus);
            // Standard error goes to a file, so the backstop's line can be
            // looked for; exec keeps the agent's own process id.
            ChildProcess agent("/bin/sh",
                               {"-c", "exec \"$0\" \"$@\" 2>\"" + errors.string() + "\"", KAMURO_CEX, "--headless",
                                "--server", portal.url(), "--pair", "123456"},
                               {{"KAMURO_DATA_DIR", data.string()}});
            ASSERT_TRUE(portal.holdingAPoll(20s)) << testing::PrintToString(agent.lines());

            agent.signal(c.signal);

            EXPECT_EQ(agent.wait(5s), 0);
            EXPECT_TRUE(agent.sawLine("stopped")) << testing::PrintToString(agent.lines());
        }
        const std::string stderrText = readFile(errors);
        EXPECT_EQ(stderrText.find(kBackstopLine), std::string::npos) << stderrText;
        int parsed = 0;
        for (const auto& entry : std::filesystem::directory_iterator(data)) {
            if (entry.path().extension() != ".json") continue;
            SCOPED_TRACE(entry.path().filename().string());
            EXPECT_FALSE(nlohmann::json::parse(readFile(entry.path()), nullptr, false).is_discarded());
            ++parsed;
        }
        EXPECT_GT(parsed, 0) << "the pairing was stored";
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
}

} // namespace
} // namespace kamuro::test
