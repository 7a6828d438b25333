// A label job of 500 different 58 x 40 labels at 203 dpi, on one thread and
// on the engine's labelThreads() (wall-clock time for both):
//   build/bench/kamuro_bench_printer --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// and the same files read back (--benchmark_filter=read).

#include <benchmark/benchmark.h>

#include "bench_labels.h"
#include "printer/ordered_pool.h"
#include "printer/printer_file.h"
#include "printer/printer_reader.h"
#include "render/fonts.h"
#include "render/pdf_writer.h"

namespace {

using namespace kamuro;

constexpr int kLabels = 500;

void printerFile(benchmark::State& state, const char* lang, int threads)
{
    const std::vector<LabelLayout> labels = bench::differentLabels(kLabels);
    const PrinterProfile profile = normalizePrinterProfile({{"lang", lang}});
    const LabelFonts& fonts = loadLabelFonts();
    std::size_t bytes = 0;
    for (auto _ : state) bytes = buildPrinterFile(labels, profile, fonts, 1, threads).size();
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["threads"] = threads;
}

void pdf(benchmark::State& state, const char* pages)
{
    const std::vector<LabelLayout> labels = bench::differentLabels(kLabels);
    const LabelFonts& fonts = loadLabelFonts();
    std::size_t bytes = 0;
    for (auto _ : state) bytes = renderPdf(labels, fonts, pages).size();
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// Our own 500-label file read back into its images; "per_label" is the time
// of one label.
void readFile(benchmark::State& state, const char* lang)
{
    const std::string file = buildPrinterFile(bench::differentLabels(kLabels),
                                              normalizePrinterProfile({{"lang", lang}}), loadLabelFonts());
    for (auto _ : state) benchmark::DoNotOptimize(readPrinterFile(file, 203));
    state.counters["per_label"] = benchmark::Counter(
        static_cast<double>(kLabels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(printerFile, zpl_500, "zpl", 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(printerFile, tspl_500, "tspl", 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(printerFile, ezpl_500, "ezpl", 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(printerFile, zpl_500_pool, "zpl", labelThreads())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(printerFile, tspl_500_pool, "tspl", labelThreads())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(printerFile, ezpl_500_pool, "ezpl", labelThreads())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(pdf, label_pages_500, "label")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pdf, a4_pages_500, "a4")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFile, readZpl, "zpl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFile, readTspl, "tspl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFile, readEzpl, "ezpl")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
