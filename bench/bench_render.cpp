// Rendering speed on realistic part labels (tests/data):
//   build/bench/kamuro_bench_render --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include "bench_labels.h"
#include "render/fonts.h"
#include "render/qr.h"
#include "render/rasterize.h"
#include "render/symbol.h"
#include "render/symbol_image.h"

namespace {

using namespace kamuro;

using bench::fixture;

void rasterize(benchmark::State& state, const char* name, int dpi, bool drawCodes)
{
    LabelLayout layout = fixture(name);
    const LabelFonts& fonts = loadLabelFonts();
    for (auto _ : state) benchmark::DoNotOptimize(rasterizeLabel(layout, dpi, fonts, drawCodes));
}

// The QR symbol of the fixture: encoding and the choice among eight masks.
void encodeQr(benchmark::State& state)
{
    LabelLayout layout = fixture("part_label_58x40.json");
    for (auto _ : state) benchmark::DoNotOptimize(qrMatrix(layout.codes.qr->data));
}

// Parsing both embedded faces, as the first loadLabelFonts() does.
void parseFonts(benchmark::State& state)
{
    const LabelFonts& embedded = loadLabelFonts();
    for (auto _ : state) benchmark::DoNotOptimize(LabelFonts::fromBytes(embedded.raw.regular, embedded.raw.bold));
}

// The first label after start: fresh fonts, so shaping tables and glyph
// outlines are built on the way.
void firstLabel(benchmark::State& state)
{
    LabelLayout layout = fixture("part_label_58x40.json");
    const LabelFonts& embedded = loadLabelFonts();
    for (auto _ : state) {
        auto fonts = LabelFonts::fromBytes(embedded.raw.regular, embedded.raw.bold);
        benchmark::DoNotOptimize(rasterizeLabel(layout, 203, *fonts));
    }
}

// A symbol of another program's label file, encoded by zint and drawn as
// the reader draws it: 2-dot modules (203 dpi), 80-dot bars.
void symbol(benchmark::State& state, Symbology symbology, const char* data)
{
    SymbolScale scale;
    scale.barHeight = 80;
    for (auto _ : state) benchmark::DoNotOptimize(symbolImage(encodeSymbol(symbology, data), scale));
}

BENCHMARK_CAPTURE(rasterize, part_58x40_203dpi, "part_label_58x40.json", 203, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rasterize, part_58x40_300dpi, "part_label_58x40.json", 300, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rasterize, part_100x70_300dpi, "part_label_100x70.json", 300, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rasterize, part_58x40_203dpi_no_codes, "part_label_58x40.json", 203, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(encodeQr)->Unit(benchmark::kMicrosecond);
BENCHMARK(parseFonts)->Unit(benchmark::kMicrosecond);
BENCHMARK(firstLabel)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, code128, Symbology::Code128, "KMR-2024-000153")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, code39, Symbology::Code39, "KMR-2024-000153")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, code93, Symbology::Code93, "KMR-2024-000153")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, ean13, Symbology::Ean13, "590123412345")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, upca, Symbology::UpcA, "03600029145")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, interleaved2of5, Symbology::Interleaved2of5, "20240001530")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, codabar, Symbology::Codabar, "A2024000153B")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, datamatrix, Symbology::DataMatrix, "KMR-2024-000153 door 716x396")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, pdf417, Symbology::Pdf417, "KMR-2024-000153 door 716x396")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, aztec, Symbology::Aztec, "KMR-2024-000153 door 716x396")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(symbol, qr, Symbology::Qr, "https://kamuro.ru/kamuro/app/?p=ABC123")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
