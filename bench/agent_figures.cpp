// The running agent's figures, measured against portal-sim on 127.0.0.1:
//   build/bench/kamuro_agent_figures [--idle-seconds 300]
//   build/bench/kamuro_agent_figures --resident-only [--idle-seconds 10]
// start: process start -> first poll request at the portal (10 starts);
// latency: a one-label job added while the agent long-polls -> its bytes at a
// loopback network printer (50 jobs); idle: resident memory and CPU time of
// the paired agent long-polling for the given time. --resident-only: the
// resident memory of a freshly paired agent long-polling (no job), and where
// it is: the mappings of /proc/PID/smaps by file, largest first.
// KAMURO_E2E_AGENT names another build of the program to measure.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "bench/process_usage.h"
#include "tests/e2e/stand.h"
#include "tests/support/print_peers.h"

namespace {

using namespace kamuro::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kamuro::bench::usage;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "2026-12-13T10:00:00.123Z" -> milliseconds since 1970.
std::int64_t parseTime(const std::string& text)
{
    std::tm tm{};
    int ms = 0;
    std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                &tm.tm_sec, &ms);
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms;
}

Json labelJob(const std::string& id)
{
    Json layout = {{"w", 58},
                   {"h", 40},
                   {"prims", {{{"t", "text"}, {"x", 2}, {"y", 30}, {"s", "Деталь " + id}, {"size", 4}}}},
                   {"codes", {{"bar", {{"x", 2}, {"y", 4}, {"w", 40}, {"h", 10}, {"module", 0.3}, {"data", id}}}}}};
    return {{"id", id},           {"kind", "labels"}, {"target", "net"},
            {"title", "latency"}, {"by", "bench"},    {"payload", {{"layouts", {layout}}, {"copies", 1}}}};
}

void measureStart()
{
    std::vector<double> starts;
    for (int i = 0; i < 10; ++i) {
        Stand stand;
        stand.startAgent().waitForLine("connection: online");
        stand.stopAgent();
        const std::size_t before = stand.requests("api/device/poll").size();
        const std::int64_t started = nowMs();
        stand.startAgent("");
        while (stand.requests("api/device/poll").size() == before) std::this_thread::sleep_for(2ms);
        const Json first = stand.requests("api/device/poll").at(before);
        starts.push_back(double(parseTime(first["at"]) - started));
    }
    std::cout << "start -> first poll request: median " << median(starts) << " ms, max "
              << *std::max_element(starts.begin(), starts.end()) << " ms (10 starts)" << std::endl;
}

void measureLatency(Stand& stand, LoopbackListener& printer)
{
    std::vector<double> latencies;
    for (int i = 0; i < 50; ++i) {
        const std::string device = stand.deviceId();
        while (stand.get("/admin/devices/" + device)["heldPolls"] != 1) std::this_thread::sleep_for(2ms);
        std::this_thread::sleep_for(20ms);
        const auto added = Clock::now();
        stand.addJob(labelJob("lat-" + std::to_string(i)));
        printer.receiveOne(30s);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - added).count());
    }
    std::cout << "job added -> bytes at the printer: median " << median(latencies) << " ms, max "
              << *std::max_element(latencies.begin(), latencies.end()) << " ms (50 jobs)" << std::endl;
}

void measureIdle(Stand& stand, int seconds)
{
    const int pid = stand.agent().pid();
    const auto [rssBefore, cpuBefore] = usage(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto [rssAfter, cpuAfter] = usage(pid);
    std::cout << "idle " << seconds << " s long-polling: resident " << rssBefore / 1024.0 << " -> " << rssAfter / 1024.0
              << " MB, CPU time " << (cpuAfter - cpuBefore) << " s" << std::endl;
}

// Resident kB of each mapped file (or "[heap]", "" for anonymous memory).
std::map<std::string, long> residentByMapping(int pid)
{
    std::map<std::string, long> resident;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string mapping;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "Rss:") {
            long kb = 0;
            fields >> kb;
            resident[mapping] += kb;
        } else if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string perms, offset, device, inode;
            fields >> perms >> offset >> device >> inode;
            std::getline(fields >> std::ws, mapping);
        }
    }
    return resident;
}

void measureResident(int seconds)
{
    Stand stand;
    ChildProcess& agent = stand.startAgent();
    agent.waitForLine("connection: online");
    const std::string device = stand.deviceId();
    while (stand.get("/admin/devices/" + device)["heldPolls"] != 1) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto [rss, cpu] = usage(agent.pid());
    std::vector<std::pair<long, std::string>> mappings;
    for (const auto& [name, kb] : residentByMapping(agent.pid())) mappings.push_back({kb, name});
    std::sort(mappings.rbegin(), mappings.rend());
    std::cout << "paired, long-polling, " << seconds << " s after the first poll: resident " << rss / 1024.0 << " MiB ("
              << rss << " kB), CPU time " << cpu << " s" << std::endl;
    for (std::size_t i = 0; i < mappings.size() && i < 25; ++i)
        std::cout << "  " << mappings[i].first << " kB  "
                  << (mappings[i].second.empty() ? "(anonymous)" : mappings[i].second) << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    int idleSeconds = 300;
    bool residentOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--idle-seconds" && i + 1 < argc) idleSeconds = std::stoi(argv[i + 1]);
        if (std::string(argv[i]) == "--resident-only") residentOnly = true;
    }
    if (residentOnly) {
        measureResident(idleSeconds);
        return 0;
    }
    measureStart();
    Stand stand;
    LoopbackListener printer;
    stand.startAgent().waitForLine("connection: online");
    stand.post(
        "/admin/devices/" + stand.deviceId(),
        {{"config", {{"printers", Json::array({loopbackPrinter("net", "Сеть", printer.port(), {{"lang", "zpl"}})})}}}});
    measureLatency(stand, printer);
    measureIdle(stand, idleSeconds);
    return 0;
}
