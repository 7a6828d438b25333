// The engine's own cost over a simulated host:
//   build/bench/kamuro_bench_engine --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// PollOf100LabelJobs: one poll answer of 100 label jobs of 5 labels each for
// a "file" printer, handled to the end (journal, results, printer files kept
// and written), through SimulatedHost (whose one storage file is rewritten
// whole on every state write) and through a host that keeps everything in
// memory. RenderOnly: the same 500 labels' printer files alone, so the
// engine's own share is the memory-host time minus this.
// JournalSave300: writing a 300-entry journal through the simulated host.

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include "app/hosts/simulated_host.h"
#include "bench/qt_benchmark_main.h"
#include "engine/engine.h"
#include "printer/printer_file.h"
#include "render/label_layout.h"

namespace {

using kamuro::Json;

constexpr int kJobs = 100;
constexpr int kLabelsPerJob = 5;

// The reviewed part label fixture (texts, outline, module rectangles and
// both codes) with codes of its own for every label.
Json partLayout(int job, int label)
{
    static const Json fixture = [] {
        std::ifstream file(std::string(KAMURO_TEST_DATA) + "/part_label_58x40.json");
        return Json::parse(file);
    }();
    const std::string code = "0012x" + std::to_string(job) + "x" + std::to_string(label);
    Json layout = fixture;
    if (layout["codes"].contains("bar")) layout["codes"]["bar"]["data"] = code;
    if (layout["codes"].contains("qr")) layout["codes"]["qr"]["data"] = "https://kamuro.ru/kamuro/app/?p=" + code;
    return layout;
}

std::string pollAnswer(int round)
{
    Json jobs = Json::array();
    for (int job = 0; job < kJobs; ++job) {
        Json layouts = Json::array();
        for (int label = 0; label < kLabelsPerJob; ++label) layouts.push_back(partLayout(job, label));
        jobs.push_back({{"id", "r" + std::to_string(round) + "-j" + std::to_string(job)},
                        {"kind", "labels"},
                        {"target", "dir"},
                        {"title", "Заказ 12"},
                        {"by", "bench"},
                        {"at", "2026-12-13T10:00:00.000Z"},
                        {"payload", {{"layouts", layouts}, {"copies", 1}}}});
    }
    Json config = {{"printers",
                    {{{"id", "dir"},
                      {"name", "Папка"},
                      {"conn", {{"kind", "file"}, {"target", "C:\\labels"}}},
                      {"profile", {{"lang", "zpl"}, {"dpi", 203}}}}}}};
    return Json{{"device", {{"name", "bench"}, {"config", config}}}, {"jobs", jobs}}.dump();
}

// Keeps state texts and files in memory and does nothing else, so what is
// left of a poll's time is the engine's own work and the rendering.
class MemoryHost : public kamuro::SimulatedHost {
public:
    using SimulatedHost::SimulatedHost;
    QCoro::Task<std::optional<std::string>> read(std::string name) override
    {
        std::optional<std::string> text;
        if (auto found = m_state.find(name); found != m_state.end()) text = found->second;
        co_return text;
    }
    QCoro::Task<> write(std::string name, std::string text) override
    {
        m_state[std::move(name)] = std::move(text);
        co_return;
    }
    QCoro::Task<std::string> writeFile(std::string dir, std::string name, std::string bytes) override
    {
        std::string path = dir + "\\" + name;
        m_files[path] = std::move(bytes);
        co_return path;
    }
    QCoro::Task<std::optional<std::string>> secretGet() override
    {
        std::optional<std::string> key = "d.k";
        co_return key;
    }

private:
    std::map<std::string, std::string> m_state, m_files;
};

template <typename Host>
struct Bench {
    QTemporaryDir dir;
    Host host{dir.filePath("storage.json")};
    std::string answer;
    kamuro::Engine engine{kamuro::EngineDeps{
        host,
        [this](kamuro::HttpRequest, kamuro::AbortSignal) -> QCoro::Task<std::unique_ptr<kamuro::HttpReply>> {
            co_return std::make_unique<kamuro::BufferedReply>(200, answer);
        },
        {},
        {},
        {}}};

    Bench()
    {
        QCoro::waitFor(
            host.write("link", R"({"server":"https://p/","deviceId":"d","deviceName":"bench","workspace":{}})"));
        QCoro::waitFor(host.secretSet(std::string("d.k")));
        QCoro::waitFor(engine.load());
    }
};

template <typename Host>
void PollOf100LabelJobs(benchmark::State& state)
{
    Bench<Host> bench;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.answer = pollAnswer(round++);
        state.ResumeTiming();
        const bool polled = QCoro::waitFor(bench.engine.pollOnce(0));
        benchmark::DoNotOptimize(polled);
    }
    state.counters["labels"] = kJobs * kLabelsPerJob;
}
BENCHMARK(PollOf100LabelJobs<kamuro::SimulatedHost>)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PollOf100LabelJobs<MemoryHost>)->Unit(benchmark::kMillisecond)->Iterations(5);

void RenderOnly(benchmark::State& state)
{
    std::vector<std::vector<kamuro::LabelLayout>> jobs(kJobs);
    for (int job = 0; job < kJobs; ++job) {
        for (int label = 0; label < kLabelsPerJob; ++label)
            jobs[job].push_back(kamuro::layoutFromJson(partLayout(job, label)));
    }
    kamuro::PrinterProfile profile;
    profile.lang = kamuro::PrinterLanguage::Zpl;
    const auto& fonts = kamuro::loadLabelFonts();
    for (auto _ : state) {
        for (const auto& layouts : jobs) benchmark::DoNotOptimize(kamuro::buildPrinterFile(layouts, profile, fonts, 1));
    }
}
BENCHMARK(RenderOnly)->Unit(benchmark::kMillisecond);

void JournalSave300(benchmark::State& state)
{
    Bench<kamuro::SimulatedHost> bench;
    Json journal = Json::array();
    for (int i = 0; i < 300; ++i) {
        kamuro::JournalEntry entry{"job-" + std::to_string(i),
                                   kamuro::JobKind::Labels,
                                   "dir",
                                   "Папка",
                                   "Заказ 12 — кухня, верхние шкафы",
                                   "Мастер Иванов",
                                   "2026-12-13T09:00:00.000Z",
                                   kamuro::JobStatus::Done,
                                   "5 этикеток (ZPL, 203 dpi) → файл C:\\labels\\Заказ 12-job.zpl",
                                   "2026-12-13T10:00:00.000Z",
                                   false,
                                   "zpl",
                                   203,
                                   false,
                                   std::nullopt,
                                   std::nullopt};
        journal.push_back(kamuro::toJson(entry));
    }
    for (auto _ : state) QCoro::waitFor(bench.engine.save("journal", journal));
    state.counters["bytes"] = double(journal.dump().size());
}
BENCHMARK(JournalSave300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return kamuro::bench::runQtBenchmarks(argc, argv); }
