#pragma once
// An end-to-end stand: portal-sim and the headless agent as real processes
// on 127.0.0.1, a temporary folder for their files, and the portal's admin
// interface to set things up and to read what arrived.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/e2e/child_process.h"

namespace kamuro::test {

using Json = nlohmann::ordered_json;

// A whole file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// A workshop's network printer at 127.0.0.1:`port`, as the portal sends it.
Json loopbackPrinter(const std::string& id, const std::string& name, int port, const Json& profile);

class Stand {
public:
    Stand();
    ~Stand();

    // Starts the agent paired with `code` (issued at the portal first) or,
    // with an empty code, as it was (its data folder is kept between starts).
    ChildProcess& startAgent(const std::string& code = "123456");
    ChildProcess& agent() { return *m_agent; }
    // The agent's data folder (KAMURO_DATA_DIR): folder("agent-data") unless
    // set here; a folder set here is left for the agent to create.
    void setDataFolder(const std::filesystem::path& path) { m_dataFolder = path; }
    void stopAgent();

    Json get(const std::string& path);
    Json post(const std::string& path, const Json& body = Json::object());
    std::string deviceId();
    std::string addJob(const Json& job);
    // The latest result the portal received for a job, once it is there and
    // acknowledged (null when the time ran out).
    Json waitForResult(const std::string& jobId, std::chrono::seconds limit = std::chrono::seconds(30));
    // Requests whose path contains `path`, oldest first.
    std::vector<Json> requests(const std::string& path);

    std::filesystem::path folder(const std::string& name) const; // created on demand
    std::string serverUrl() const;
    int port() const { return m_port; }
    std::filesystem::path root() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::unique_ptr<ChildProcess> m_portal;
    std::unique_ptr<ChildProcess> m_agent;
    std::filesystem::path m_dataFolder;
    int m_port = 0;
};

} // namespace kamuro::test
