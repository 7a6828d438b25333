// A fixed amount of label work for callgrind, whose instruction counts
// repeat where wall-clock figures on a shared machine do not:
//   valgrind --tool=callgrind --toggle-collect='kamuro::rasterizeLabel*'
//       build/bench/kamuro_raster_calls label 203 100
//   valgrind --tool=callgrind --toggle-collect='kamuro::buildPrinterFile*'
//       build/bench/kamuro_raster_calls job zpl
// (each one command line)
// "label DPI COUNT [codes|nocodes] [FIXTURE]" draws a fixture of tests/data
// (part_label_58x40.json unless named) COUNT times after one warm-up label; "job LANG" builds the 500-label printer
// file of bench_printer once, after the same warm-up; "first COUNT" draws the 58 x 40 fixture COUNT times, each with
// freshly parsed fonts, as the first label after start does. Divide by COUNT (or 500).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_labels.h"
#include "printer/printer_file.h"
#include "render/fonts.h"
#include "render/rasterize.h"

int main(int argc, char** argv)
{
    using namespace kamuro;
    const std::string mode = argc > 1 ? argv[1] : "label";
    const LabelFonts& fonts = loadLabelFonts();
    const LabelLayout fixture = bench::fixture("part_label_58x40.json");
    std::size_t dots = rasterizeLabel(fixture, 203, fonts).data.size(); // glyph outlines warm

    if (mode == "first") {
        const int count = argc > 2 ? std::atoi(argv[2]) : 10;
        for (int i = 0; i < count; ++i) {
            const auto fresh = LabelFonts::fromBytes(fonts.raw.regular, fonts.raw.bold);
            dots += rasterizeLabel(fixture, 203, *fresh).data.size();
        }
        std::printf("%d first labels, %zu bytes\n", count, dots);
        return 0;
    }
    if (mode == "job") {
        const std::string lang = argc > 2 ? argv[2] : "zpl";
        const std::vector<LabelLayout> labels = bench::differentLabels(500);
        const std::string file = buildPrinterFile(labels, normalizePrinterProfile({{"lang", lang}}), fonts);
        std::printf("%s: %zu bytes\n", lang.c_str(), file.size());
        return 0;
    }
    const int dpi = argc > 2 ? std::atoi(argv[2]) : 203;
    const int count = argc > 3 ? std::atoi(argv[3]) : 100;
    const bool codes = !(argc > 4 && std::string(argv[4]) == "nocodes");
    const LabelLayout layout = argc > 5 ? bench::fixture(argv[5]) : fixture;
    for (int i = 0; i < count; ++i) dots += rasterizeLabel(layout, dpi, fonts, codes).data.size();
    std::printf("%d labels at %d dpi, %zu bytes\n", count, dpi, dots);
    return 0;
}
