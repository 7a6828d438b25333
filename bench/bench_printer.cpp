// A label job of 500 different 58 x 40 labels at 203 dpi, on one thread and
// on the engine's labelThreads() (wall-clock time for both):
//   build/bench/kamuro_bench_printer --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// and a 500-label ZPL file of another program read back (readForeignZpl).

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

void readZpl(benchmark::State& state)
{
    const std::string file = buildPrinterFile(bench::differentLabels(kLabels),
                                              normalizePrinterProfile({{"lang", "zpl"}}), loadLabelFonts());
    for (auto _ : state) benchmark::DoNotOptimize(readPrinterFile(file, 203));
}

// 500 labels as another label program writes them: text fields in the
// scalable and a bitmap font, a field block, a box, a Code 128 with its
// interpretation line and a QR symbol, each label with its own data.
std::string foreignZpl()
{
    std::string file;
    for (int i = 0; i < kLabels; ++i) {
        const std::string n = std::to_string(100000 + i);
        file += "^XA^PW464^LL320^CI28^CF0,28\n"
                "^FO8,8^GB448,304,3^FS\n"
                "^FO24,20^A0N,36,36^FDЗаказ " +
                n +
                "^FS\n"
                "^FO24,64^ADN,18,10^FDФасад 716 x 396 x 18^FS\n"
                "^FO24,92^FB280,2,0,L^FDДуб сонома, кромка 2 мм по периметру, партия " +
                n +
                "^FS\n"
                "^BY2^FO24,170^BCN,70,Y,N,N^FDKMR" +
                n +
                "^FS\n"
                "^FO320,150^BQN,2,4^FDQA,https://kamuro.example/p/" +
                n +
                "^FS\n"
                "^PQ1^XZ\n";
    }
    return file;
}

void readForeignZpl(benchmark::State& state)
{
    const std::string file = foreignZpl();
    for (auto _ : state) benchmark::DoNotOptimize(readPrinterFile(file, 203));
    state.counters["s_per_label"] = benchmark::Counter(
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
BENCHMARK(readZpl)->Unit(benchmark::kMillisecond);
BENCHMARK(readForeignZpl)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
