// The host command layer and the state store:
//   build/bench/kamuro_bench_host --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "core/base64.h"
#include "host/commands.h"
#include "host/store.h"

namespace {

using namespace kamuro::host;
using kamuro::base64Encode;

// Services that do nothing, so that only the command layer is measured.
class IdleServices : public HostServices {
public:
    HostInfo info() override { return {}; }
    std::vector<std::string> listPrinters() override { return {}; }
    std::string printRaw(const std::string&, const std::string& bytes, const std::string&) override
    {
        benchmark::DoNotOptimize(bytes.data());
        return "RAW";
    }
    SpoolerStatus printerStatus(const std::string&, const std::optional<std::string>&) override { return {}; }
    void tcpSend(const std::string&, int, const std::string&) override {}
    std::string writeFile(const std::string&, const std::string&, const std::string&) override { return ""; }
    std::optional<std::string> readFile(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<std::string> fileDigest(const std::string&, const std::string&) override { return std::nullopt; }
    DirCheck checkDir(const std::string&) override { return {}; }
    std::optional<std::string> stateRead(const std::string&) override { return std::nullopt; }
    void stateWrite(const std::string&, const std::string&) override {}
    std::optional<std::string> secretGet() override { return std::nullopt; }
    void secretSet(const std::optional<std::string>&) override {}
    void openPath(const std::string&) override {}
    void reveal(const std::string&) override {}
    void openSupport(const std::string&, const std::string&) override {}
};

std::string randomBytes(std::size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The command layer's own cost for a 100 KB printer file: argument checks,
// Base64 decoding, the call. The caller's encoding is measured on its own.
void printRawDispatch(benchmark::State& state)
{
    IdleServices services;
    const nlohmann::ordered_json args = {
        {"printer", "Xprinter XP-365B"}, {"data", base64Encode(randomBytes(100 * 1024))}, {"title", "KAMURO"}};
    for (auto _ : state) benchmark::DoNotOptimize(dispatch(services, "print_raw", args));
}

void base64Encode100KB(benchmark::State& state)
{
    const std::string file = randomBytes(100 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(base64Encode(file));
}

// A journal of 300 entries written as the engine stores it: a temporary
// file, flushed and renamed over the old one.
void stateWriteJournal(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kamuro-bench-store";
    std::filesystem::create_directories(dir);
    nlohmann::ordered_json journal = nlohmann::ordered_json::array();
    for (int i = 0; i < 300; ++i)
        journal.push_back({{"id", "job-" + std::to_string(100000 + i)},
                           {"kind", "labels"},
                           {"target", "p1"},
                           {"title", "Заказ 2024-0153 · этикетки деталей"},
                           {"status", "done"},
                           {"at", "2026-12-13T18:43:36.123Z"},
                           {"detail", "Напечатано 5 этикеток (TSPL, 203 dpi) на «Xprinter XP-365B»"}});
    const std::string text = journal.dump();
    for (auto _ : state) stateWriteService(dir.string(), "journal", text);
    state.counters["KB"] = static_cast<double>(text.size()) / 1024;
    std::filesystem::remove_all(dir);
}

BENCHMARK(printRawDispatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(base64Encode100KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(stateWriteJournal)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
