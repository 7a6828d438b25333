#include "tests/e2e/stand.h"

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace kamuro::test {

namespace {

using namespace std::chrono_literals;

// The portal answers admin requests under the lock its device side holds
// too: while it hands out an answer of many megabytes, they wait.
void allowSlowAnswers(httplib::Client& client) { client.set_read_timeout(std::chrono::seconds(120)); }

// The agent built here, or another build of it named by KAMURO_E2E_AGENT
// (a benchmark compares two builds on one machine).
std::string agentProgram()
{
    const char* other = std::getenv("KAMURO_E2E_AGENT");
    return other && *other ? other : KAMURO_CEX;
}

std::filesystem::path makeRoot()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kamuro-e2e-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

Json loopbackPrinter(const std::string& id, const std::string& name, int port, const Json& profile)
{
    return {{"id", id},
            {"name", name},
            {"conn", {{"kind", "tcp"}, {"target", "127.0.0.1:" + std::to_string(port)}}},
            {"profile", profile}};
}

Stand::Stand() : m_root(makeRoot())
{
    std::signal(SIGPIPE, SIG_IGN);
    const auto portFile = m_root / "portal.port";
    m_portal = std::make_unique<ChildProcess>(KAMURO_PORTAL_SIM,
                                              std::vector<std::string>{"--port-file", portFile.string()});
    for (int i = 0; i < 400 && readFile(portFile).empty(); ++i) std::this_thread::sleep_for(25ms);
    m_port = std::stoi(readFile(portFile));
    // Empty folders and a stand-in opener, so a PDF job never starts a viewer.
    const auto bin = folder("bin");
    std::ofstream opener(bin / "xdg-open");
    opener << "#!/bin/sh\necho \"$1\" >> \"" << (m_root / "opened.txt").string() << "\"\n";
    opener.close();
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
}

Stand::~Stand()
{
    stopAgent();
    m_portal->signal(SIGTERM);
    m_portal->wait(5s);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::filesystem::path Stand::folder(const std::string& name) const
{
    const auto path = m_root / name;
    std::filesystem::create_directories(path);
    return path;
}

std::string Stand::serverUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/kamuro/app/"; }

ChildProcess& Stand::startAgent(const std::string& code)
{
    std::vector<std::string> arguments{"--headless"};
    if (!code.empty()) {
        post("/admin/codes", {{"code", code}});
        arguments.insert(arguments.end(), {"--server", serverUrl(), "--pair", code});
    }
    const auto dataFolder = m_dataFolder.empty() ? folder("agent-data") : m_dataFolder;
    const std::string path = folder("bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    m_agent = std::make_unique<ChildProcess>(
        agentProgram(), arguments,
        std::map<std::string, std::string>{{"KAMURO_DATA_DIR", dataFolder.string()}, {"PATH", path}});
    return *m_agent;
}

void Stand::stopAgent()
{
    if (!m_agent) return;
    m_agent->signal(SIGTERM);
    m_agent->wait(10s);
    m_agent.reset();
}

Json Stand::get(const std::string& path)
{
    httplib::Client client("127.0.0.1", m_port);
    allowSlowAnswers(client);
    const auto answer = client.Get(path);
    if (!answer) throw std::runtime_error("admin GET " + path + " got no answer");
    return Json::parse(answer->body);
}

Json Stand::post(const std::string& path, const Json& body)
{
    httplib::Client client("127.0.0.1", m_port);
    allowSlowAnswers(client);
    const auto answer = client.Post(path, body.dump(), "application/json");
    if (!answer) throw std::runtime_error("admin POST " + path + " got no answer");
    return Json::parse(answer->body);
}

std::string Stand::deviceId()
{
    for (int i = 0; i < 400; ++i) {
        const Json devices = get("/admin/devices")["devices"];
        if (!devices.empty()) return devices.back()["id"];
        std::this_thread::sleep_for(25ms);
    }
    throw std::runtime_error("no device paired");
}

std::string Stand::addJob(const Json& job) { return post("/admin/devices/" + deviceId() + "/jobs", job)["id"]; }

Json Stand::waitForResult(const std::string& jobId, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const Json latest = get("/admin/results")["latest"];
        if (latest.contains(jobId) && latest[jobId]["acked"] == true) return latest[jobId];
        std::this_thread::sleep_for(50ms);
    }
    return nullptr;
}

std::vector<Json> Stand::requests(const std::string& path)
{
    const Json list = get("/admin/requests?path=" + path)["requests"];
    return std::vector<Json>(list.begin(), list.end());
}

} // namespace kamuro::test
