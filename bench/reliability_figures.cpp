// The agent against answers at the edge of what it takes, measured against
// portal-sim on 127.0.0.1:
//   build/bench/kamuro_reliability_figures [--jobs 10000]
//   KAMURO_E2E_AGENT=/other/build/app/kamuro-cex build/bench/kamuro_reliability_figures --jobs 2000
// largest answer: peak resident memory (VmHWM) of the agent that takes one
// file job of a 64 MiB file, the largest answer it accepts, and of one that
// is sent a 100 MiB answer it refuses; batch: a batch of label jobs to a
// loopback network printer queued at once, from the agent's start until
// every job is carried out and until every result is acknowledged (its
// stored result queue is empty), with the agent's CPU time and the bytes it
// wrote (/proc/PID/io: write_bytes reached the storage layer, wchar went
// through write()). "--jobs 0" leaves the batch out, "--batch-only" the rest.

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "bench/process_usage.h"
#include "core/base64.h"
#include "tests/e2e/stand.h"
#include "tests/support/print_peers.h"

namespace {

using namespace kamuro::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kamuro::bench::usage;

// A field of /proc/PID/status (kB) or /proc/PID/io (bytes).
long long procField(int pid, const std::string& file, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0) return std::stoll(line.substr(name.size() + 1));
    }
    return -1;
}

double mib(long long bytes) { return double(bytes) / (1 << 20); }

void configureMachine(Stand& stand)
{
    stand.post(
        "/admin/devices/" + stand.deviceId(),
        {{"config", {{"machines", {{{"id", "cnc"}, {"name", "ЧПУ"}, {"folder", stand.folder("cnc").string()}}}}}}});
}

void measureLargestAnswer()
{
    Stand stand;
    ChildProcess& agent = stand.startAgent();
    agent.waitForLine("connection: online");
    configureMachine(stand);
    std::this_thread::sleep_for(1s);
    const long long idlePeak = procField(agent.pid(), "status", "VmHWM");

    const std::string program(64u << 20, 'G');
    const Json job = {
        {"id", "BIG"},     {"kind", "files"},
        {"target", "cnc"}, {"title", "64 MiB"},
        {"by", "bench"},   {"payload", {{"files", {{{"name", "big.nc"}, {"data", kamuro::base64Encode(program)}}}}}}};
    const std::size_t answerBytes = job.dump().size();
    stand.addJob(job);
    const Json result = stand.waitForResult("BIG", 300s);
    const long long peak = procField(agent.pid(), "status", "VmHWM");
    std::cout << "largest accepted answer: one file job of 64 MiB, answer about " << mib(answerBytes)
              << " MiB: " << (result["result"]["ok"] == true ? "done" : "NOT done") << "; agent peak resident "
              << peak / 1024.0 << " MiB (" << idlePeak / 1024.0 << " MiB before it), "
              << (peak - idlePeak) * 1024.0 / double(answerBytes) << " x the answer above the idle peak" << std::endl;
}

void measureRefusedAnswer()
{
    // 100 MiB, sent by the portal as the answer to the first poll: refused
    // once its announced length is known.
    Stand stand;
    stand.post("/admin/force", {{"endpoint", "poll"},
                                {"action", "answer"},
                                {"status", 200},
                                {"rawBody", std::string(100u << 20, ' ') + "{}"}});
    ChildProcess& agent = stand.startAgent();
    agent.waitForLine("KAMURO прислал слишком большой ответ", 120s);
    std::cout << "refused 100 MiB answer: agent peak resident " << procField(agent.pid(), "status", "VmHWM") / 1024.0
              << " MiB" << std::endl;
}

Json labelJob(int n)
{
    const std::string id = "B" + std::to_string(n);
    Json layout = {{"w", 58},
                   {"h", 40},
                   {"prims", {{{"t", "text"}, {"x", 2}, {"y", 30}, {"s", "Деталь " + id}, {"size", 4}}}},
                   {"codes", {{"bar", {{"x", 2}, {"y", 4}, {"w", 40}, {"h", 10}, {"module", 0.3}, {"data", id}}}}}};
    return {{"id", id},          {"kind", "labels"}, {"target", "net"},
            {"title", "Партия"}, {"by", "bench"},    {"payload", {{"layouts", {layout}}, {"copies", 1}}}};
}

void measureBatch(int count)
{
    Stand stand;
    LoopbackListener printer;
    std::atomic<bool> draining = true;
    std::atomic<int> received = 0;
    std::thread sink([&] {
        while (draining) {
            if (printer.receiveOne(200ms)) ++received;
        }
    });
    stand.startAgent().waitForLine("connection: online");
    stand.post(
        "/admin/devices/" + stand.deviceId(),
        {{"config", {{"printers", Json::array({loopbackPrinter("net", "Сеть", printer.port(), {{"lang", "zpl"}})})}}}});
    stand.stopAgent();
    for (int n = 1; n <= count; ++n) stand.addJob(labelJob(n));

    const auto started = Clock::now();
    ChildProcess& agent = stand.startAgent("");
    agent.waitForLines(": done", std::size_t(count), 3600s);
    const double carriedOut = std::chrono::duration<double>(Clock::now() - started).count();
    const long long written = procField(agent.pid(), "io", "write_bytes");
    const long long through = procField(agent.pid(), "io", "wchar");
    const double cpu = usage(agent.pid()).second;
    // Every result acknowledged: the stored queue is the empty list (the
    // portal's own results log is too slow to ask while it grows).
    const auto data = stand.folder("agent-data");
    const auto queueEmpty = [&data] {
        const std::string next = readFile(data / "acks-1.json"); // the end mark, or no second page ever
        return readFile(data / "acks.json") == "[]" && (next.empty() || next == "null");
    };
    while (!queueEmpty()) {
        std::this_thread::sleep_for(200ms);
    }
    const double acknowledged = std::chrono::duration<double>(Clock::now() - started).count();
    std::cout << count << " label jobs in one batch: carried out in " << carriedOut << " s (agent CPU time " << cpu
              << " s), every result acknowledged after " << acknowledged << " s; " << received
              << " printer files received; agent wrote " << mib(written) << " MiB to storage (write_bytes), "
              << mib(through) << " MiB through write() (wchar)" << std::endl;
    stand.stopAgent();
    draining = false;
    sink.join();
}

} // namespace

int main(int argc, char** argv)
{
    int jobs = 10000;
    bool batchOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--jobs" && i + 1 < argc) jobs = std::stoi(argv[i + 1]);
        if (std::string(argv[i]) == "--batch-only") batchOnly = true;
    }
    if (!batchOnly) {
        measureLargestAnswer();
        measureRefusedAnswer();
    }
    if (jobs > 0) measureBatch(jobs);
    return 0;
}
