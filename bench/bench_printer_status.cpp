// What asking a network printer how it is costs a label job, through the
// program's own host (NativeHost: its host thread, a real connection per
// question) against the stand-in printer on 127.0.0.1, ZPL, ready:
//   build/bench/kamuro_bench_printer_status --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
//
// PrinterStatusOfTcpPrinter: one Engine::printerStatus of the configured
// network printer (connect, ~HS, the three-string answer read and taken
// apart, close). A label job asks this twice, before and after it sends, so
// twice this time is what a healthy printer adds to a job.
// OneLabelJobToTcpPrinter: a whole poll of one one-label job to that printer,
// handled to the end (journal entry written at start and at settling, both
// questions, the printer file rendered and sent, result queued and saved),
// for the scale of the two questions within a job.

#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include "app/hosts/native_host.h"
#include "bench/qt_benchmark_main.h"
#include "engine/engine.h"
#include "host/native_services.h"
#include "tools/printer_sim/printer_sim.h"

namespace {

using kamuro::Json;
using kamuro::printer_sim::PrinterSim;
using kamuro::printer_sim::PrinterState;

Json networkPrinters(int port)
{
    return Json::array({{{"id", "net"},
                         {"name", "Zebra (сеть)"},
                         {"conn", {{"kind", "tcp"}, {"target", "127.0.0.1:" + std::to_string(port)}}},
                         {"profile", {{"lang", "zpl"}, {"dpi", 203}}}}});
}

Json oneLabelJob(const std::string& id)
{
    static const Json layout = [] {
        std::ifstream file(std::string(KAMURO_TEST_DATA) + "/part_label_58x40.json");
        return Json::parse(file);
    }();
    return Json{{"id", id},
                {"kind", "labels"},
                {"target", "net"},
                {"title", "Заказ 12"},
                {"by", "bench"},
                {"at", "2027-01-04T10:00:00.000Z"},
                {"payload", {{"layouts", Json::array({layout})}, {"copies", 1}}}};
}

// The engine over NativeHost in a data folder of its own, linked, with the
// stand-in printer configured as "net".
struct StatusBench {
    PrinterSim printer{kamuro::PrinterLanguage::Zpl, PrinterState::Ready};
    const int port = printer.start();
    QTemporaryDir dir;
    kamuro::host::NativeServices services{dir.filePath("data").toStdString()};
    kamuro::NativeHost host{services};
    std::string answer;
    kamuro::Engine engine{kamuro::EngineDeps{
        host,
        [this](kamuro::HttpRequest, kamuro::AbortSignal) -> QCoro::Task<std::unique_ptr<kamuro::HttpReply>> {
            co_return std::make_unique<kamuro::BufferedReply>(200, answer);
        },
        {},
        {},
        {},
        [](const std::string&) {}}};

    StatusBench()
    {
        QCoro::waitFor(
            host.write("link", R"({"server":"https://p/","deviceId":"d","deviceName":"bench","workspace":{}})"));
        QCoro::waitFor(host.secretSet(std::string("d.k")));
        QCoro::waitFor(engine.load());
        poll(Json::array());
        // Ready, with nothing to say: the healthy printer this is about.
        const std::optional<kamuro::PrinterStatus> status = QCoro::waitFor(engine.printerStatus("net"));
        if (!status || !status->conditions.none())
            throw std::runtime_error("the stand-in printer is not configured or not ready");
    }

    bool poll(Json jobs)
    {
        const Json config = {{"printers", networkPrinters(port)}};
        answer = Json{{"device", {{"name", "bench"}, {"config", config}}}, {"jobs", std::move(jobs)}}.dump();
        return QCoro::waitFor(engine.pollOnce(0));
    }
};

void PrinterStatusOfTcpPrinter(benchmark::State& state)
{
    StatusBench bench;
    const int before = bench.printer.snapshot().statusQueries;
    for (auto _ : state) {
        const std::optional<kamuro::PrinterStatus> status = QCoro::waitFor(bench.engine.printerStatus("net"));
        benchmark::DoNotOptimize(status);
    }
    // Every call reached the printer as one question.
    const int asked = bench.printer.snapshot().statusQueries - before;
    if (asked != state.iterations()) state.SkipWithError("a call did not reach the printer");
}
BENCHMARK(PrinterStatusOfTcpPrinter)->Unit(benchmark::kMicrosecond)->UseRealTime();

void OneLabelJobToTcpPrinter(benchmark::State& state)
{
    StatusBench bench;
    const auto before = bench.printer.snapshot();
    int round = 0;
    for (auto _ : state) {
        const bool polled = bench.poll(Json::array({oneLabelJob("job-" + std::to_string(round++))}));
        benchmark::DoNotOptimize(polled);
    }
    const auto after = bench.printer.snapshot();
    // Two questions and one job connection per job.
    const long asked = after.statusQueries - before.statusQueries;
    const long connections = long(after.connections.size() - before.connections.size());
    if (asked != 2 * state.iterations() || connections != 3 * state.iterations())
        state.SkipWithError("a job did not ask twice and send once");
}
BENCHMARK(OneLabelJobToTcpPrinter)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return kamuro::bench::runQtBenchmarks(argc, argv); }
