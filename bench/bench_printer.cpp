// A label job of 500 different 58 x 40 labels at 203 dpi, on one thread and
// on the engine's labelThreads() (wall-clock time for both):
//   build/bench/kamuro_bench_printer --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// the same files read back (--benchmark_filter=read), a 500-label ZPL file of
// another program read back (readForeignZpl), and the drawing of foreign
// label files per call (textField, layDown):
//   build/bench/kamuro_bench_printer --benchmark_filter='textField|layDown' --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include "bench_labels.h"
#include "printer/ordered_pool.h"
#include "printer/printer_file.h"
#include "printer/printer_reader.h"
#include "printer/reader_drawing.h"
#include "printer/reader_drawing_text.h"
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

// One text field of 20 characters, 30 dots high, per call.
void textField(benchmark::State& state, reading::TextCell cell)
{
    loadLabelFonts();
    reading::ReadBudget budget;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reading::textField("Боковина 720x560 ПВХ", cell, budget));
        budget = {};
    }
}

// The same with every glyph drawn anew: texts of 20 characters that walk
// through U+0100 ... U+04FF at cell heights 24 ... 40, far more glyphs than
// the per-thread glyph cache keeps, so nearly every one misses it.
void textFieldFirstDraw(benchmark::State& state)
{
    loadLabelFonts();
    std::vector<std::string> texts;
    for (char32_t c = 0x100; c + 20 <= 0x500; c += 20) {
        std::string text;
        for (char32_t k = c; k < c + 20; ++k) {
            text += static_cast<char>(0xC0 | (k >> 6));
            text += static_cast<char>(0x80 | (k & 0x3F));
        }
        texts.push_back(text);
    }
    reading::ReadBudget budget;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto height = static_cast<std::int64_t>(24 + (i / texts.size()) % 17);
        benchmark::DoNotOptimize(reading::textField(texts[i % texts.size()], {height, 0}, budget));
        budget = {};
        ++i;
    }
}

// A 200 x 30 field with a third of its dots black laid on a 58 x 40 label.
void layDown(benchmark::State& state, reading::Turn turn)
{
    MonoBitmap field(200, 30);
    for (int y = 0; y < field.h; ++y)
        for (int x = 0; x < field.w; ++x)
            if ((x * 7 + y * 13) % 3 == 0) setPixel(field, x, y);
    MonoBitmap label(464, 320);
    reading::ReadBudget budget;
    for (auto _ : state) {
        reading::layDown(label, field, reading::boxFrame(37, 101, turn, field.w, field.h), reading::Ink::Reverse,
                         budget);
        budget = {};
        benchmark::DoNotOptimize(label.data.data());
    }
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
BENCHMARK_CAPTURE(textField, own_proportions, reading::TextCell{30, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(textField, stretched, reading::TextCell{30, 20})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(textField, monospace, reading::TextCell{30, 16, true})->Unit(benchmark::kMicrosecond);
BENCHMARK(textFieldFirstDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(layDown, upright, reading::Turn::None)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(layDown, turned, reading::Turn::Right)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(readFile, readZpl, "zpl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFile, readTspl, "tspl")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFile, readEzpl, "ezpl")->Unit(benchmark::kMillisecond);
BENCHMARK(readForeignZpl)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
