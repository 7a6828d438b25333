// Peak resident memory of the agent that is sent the largest poll answers it
// accepts made of the smallest values, measured against portal-sim on
// 127.0.0.1 (Linux):
//   build/bench/kamuro_answer_memory [--megabytes 95] [--only "one job"]
//   KAMURO_E2E_AGENT=/other/build/app/kamuro-cex build/bench/kamuro_answer_memory
// Each case runs a fresh agent: paired and online, then the next poll is
// answered with a text of about the given size that holds exactly as many
// values as the agent accepts there (as many as the size allows,
// jsonElementBudget; in one job kMaxValuesPerJob; beside the jobs
// kMaxValuesBesideJobs), padded with spaces. Once
// the agent has sent two more polls the answer is behind it; its peak
// (VmHWM) and what it still holds (VmRSS) are read from /proc.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "core/json_depth.h"
#include "engine/limits.h"
#include "tests/e2e/stand.h"

namespace {

using namespace kamuro::test;
using namespace std::chrono_literals;

long long procStatus(int pid, const std::string& name) // kB
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0) return std::stoll(line.substr(name.size() + 1));
    }
    return -1;
}

double mib(long long bytes) { return double(bytes) / (1 << 20); }

// An answer whose values are the `wrapper` ones of `open` ... `close` and
// as many `unit`s, separated by commas, as a text of `bytes` may hold, or
// as make `most` values in all.
struct Shape {
    const char* name;
    const char* open; // starts with "{"
    const char* unit;
    const char* close;
    std::size_t wrapper;
    std::size_t most = static_cast<std::size_t>(-1);
    // The answer goes to portal-sim as a JSON text, quotes escaped, in one
    // admin request of at most 128 MiB: a text of quotes is kept smaller.
    std::size_t largest = static_cast<std::size_t>(-1);
};

std::size_t valuesOf(const Shape& shape, std::size_t bytes)
{
    return std::min(shape.most, kamuro::jsonElementBudget(bytes));
}

std::string answerText(const Shape& shape, std::size_t bytes)
{
    const std::size_t units = valuesOf(shape, bytes) - shape.wrapper;
    std::string text;
    text.reserve(bytes);
    text += shape.open;
    for (std::size_t i = 0; i < units; ++i) {
        if (i) text += ',';
        text += shape.unit;
    }
    text += shape.close;
    if (text.size() < bytes) text.insert(1, bytes - text.size(), ' ');
    return text;
}

void measure(const Shape& shape, std::size_t bytes)
{
    const std::string text = answerText(shape, bytes);
    Stand stand;
    ChildProcess& agent = stand.startAgent();
    agent.waitForLine("connection: online");
    std::this_thread::sleep_for(1s);
    const long long idlePeak = procStatus(agent.pid(), "VmHWM");
    const std::size_t polls = stand.requests("api/device/poll").size();
    stand.post("/admin/force", {{"endpoint", "poll"}, {"action", "answer"}, {"status", 200}, {"rawBody", text}});
    const auto started = std::chrono::steady_clock::now();
    while (stand.requests("api/device/poll").size() < polls + 2) {
        if (std::chrono::steady_clock::now() - started > 600s) break;
        std::this_thread::sleep_for(250ms);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long long peak = procStatus(agent.pid(), "VmHWM");
    const long long held = procStatus(agent.pid(), "VmRSS");
    std::cout << shape.name << ": " << mib(text.size()) << " MiB, " << valuesOf(shape, text.size())
              << " values; peak resident " << peak / 1024.0 << " MiB (" << idlePeak / 1024.0 << " MiB before), "
              << (peak - idlePeak) * 1024.0 / double(text.size()) << " x the answer above it; " << held / 1024.0
              << " MiB resident after; " << seconds << " s to the second poll after it" << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t megabytes = 95;
    std::string only; // the cases whose name holds this text
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--megabytes") == 0) megabytes = std::stoul(argv[i + 1]);
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    }
    using kamuro::kMaxValuesBesideJobs;
    using kamuro::kMaxValuesPerJob;
    const char* kJob = R"({"jobs":[{"id":"J","kind":"files","target":"none","payload":{"files":[)";
    const Shape kShapes[] = {
        {"jobs of empty objects", R"({"jobs":[)", "{}", "]}", 2},
        {"jobs of zeros", R"({"jobs":[)", "0", "]}", 2},
        // The answer, "jobs"; the job, its four members and "files".
        {"one job of empty objects", kJob, "{}", "]}}]}", 8, kMaxValuesPerJob + 2},
        {"one job of zeros", kJob, "0", "]}}]}", 8, kMaxValuesPerJob + 2},
        {"acknowledgements of empty texts", R"({"acked":[)", R"("")", "]}", 2, static_cast<std::size_t>(-1),
         80'000'000},
        {"acknowledgements of zeros", R"({"acked":[)", "0", "]}", 2},
        {"printers of empty objects", R"({"device":{"config":{"printers":[)", "{}", "]}}}", 4, kMaxValuesBesideJobs},
        {"workspace name of zeros", R"({"workspace":{"name":[)", "0", "]}}", 3, kMaxValuesBesideJobs},
    };
    for (const Shape& shape : kShapes) {
        if (std::string(shape.name).find(only) == std::string::npos) continue;
        measure(shape, std::min(shape.largest, megabytes * 1000 * 1000));
    }
    return 0;
}
