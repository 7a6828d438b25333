// The window program's resident size after many live jobs, against a fresh
// start with the same journal:
//   build/bench/kamuro_window_memory [--jobs 1000] [--paced 1]
// The real kamuro-cex under a private Xvfb (xcb platform, the jobs view
// shown) is paired to portal-sim --demo, whose three demo jobs (part labels
// into a ZPL folder, a PDF, two CNC programs) are queued again and again,
// in bursts of 100 or, with --paced 1, each after the one before has its
// result; resident sizes are read from /proc every 100 jobs and 3 s after the last
// result, then the program is started again on the same data folder (the
// journal keeps its last 300 entries) and measured 6 s after start.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "bench/process_usage.h"
#include "bench/window_program.h"
#include "tests/app/x_session.h"
#include "tests/e2e/child_process.h"

namespace {

using namespace kamuro::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using kamuro::bench::usage;

class Admin {
public:
    explicit Admin(int port) : m_client("127.0.0.1", port) {}
    Json get(const std::string& path)
    {
        const auto answer = m_client.Get(path);
        return answer ? Json::parse(answer->body) : Json();
    }
    Json post(const std::string& path, const Json& body)
    {
        const auto answer = m_client.Post(path, body.dump(), "application/json");
        return answer ? Json::parse(answer->body) : Json();
    }

private:
    httplib::Client m_client;
};

double residentMiB(const ChildProcess& program) { return usage(program.pid()).first / 1024.0; }

std::size_t resultsOf(Admin& admin, const std::string& device)
{
    return admin.get("/admin/results?device=" + device)["latest"].size();
}

void waitForResults(Admin& admin, const std::string& device, std::size_t count)
{
    while (resultsOf(admin, device) < count) std::this_thread::sleep_for(100ms);
}

} // namespace

int main(int argc, char** argv)
{
    const int jobs = kamuro::bench::intOption(argc, argv, "--jobs", 1000);
    const bool paced = kamuro::bench::intOption(argc, argv, "--paced", 0) != 0;
    XSession x(false);
    if (!x.ok()) {
        std::cerr << "Xvfb is needed (scripts/install-deps)" << std::endl;
        return 1;
    }
    const fs::path root = fs::temp_directory_path() / ("kamuro-window-memory-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* folder : {"data", "config", "demo"}) fs::create_directories(root / folder);
    const fs::path portFile = root / "portal.port";
    ChildProcess portal(KAMURO_PORTAL_SIM,
                        {"--demo", (root / "demo").string(), "--code", "123456", "--port-file", portFile.string()});
    while (!fs::exists(portFile)) std::this_thread::sleep_for(10ms);
    int port = 0;
    std::ifstream(portFile) >> port;
    Admin admin(port);
    const std::string server = "http://127.0.0.1:" + std::to_string(port) + "/kamuro/app/";

    auto program = kamuro::bench::startWindowProgram(x, root, {"--server", server, "--pair", "123456"});
    while (admin.get("/admin/devices")["devices"].empty()) std::this_thread::sleep_for(50ms);
    const std::string device = admin.get("/admin/devices")["devices"][0]["id"];
    waitForResults(admin, device, 3);
    std::this_thread::sleep_for(3s);
    std::cout << "paired, the 3 demo jobs done: resident " << residentMiB(*program) << " MiB" << std::endl;

    const Json demo = admin.get("/admin/devices/" + device + "/jobs")["delivered"];
    for (int i = 0; i < jobs; ++i) {
        Json job = demo[static_cast<std::size_t>(i) % demo.size()];
        job.erase("id");
        job.erase("at");
        job["title"] = job["title"].get<std::string>() + " #" + std::to_string(i);
        admin.post("/admin/devices/" + device + "/jobs", job);
        if (paced) waitForResults(admin, device, static_cast<std::size_t>(i) + 4);
        if ((i + 1) % 100 == 0) {
            waitForResults(admin, device, static_cast<std::size_t>(i) + 4);
            std::cout << (i + 1) << " jobs: resident " << residentMiB(*program) << " MiB" << std::endl;
        }
    }
    waitForResults(admin, device, static_cast<std::size_t>(jobs) + 3);
    std::this_thread::sleep_for(3s);
    const double live = residentMiB(*program);
    std::cout << "after " << jobs << " live jobs: resident " << live << " MiB" << std::endl;
    program->signal(SIGTERM);
    program->wait(20s);

    program = kamuro::bench::startWindowProgram(x, root, {});
    std::this_thread::sleep_for(6s);
    const double restarted = residentMiB(*program);
    std::cout << "started again, same journal: resident " << restarted
              << " MiB (live / restarted = " << live / restarted << ")" << std::endl;
    program.reset();
    fs::remove_all(root);
    return 0;
}
