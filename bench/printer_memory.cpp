// Peak memory of building one printer file of 500 different labels:
//   build/bench/kamuro_printer_memory [zpl|tspl|ezpl]
// Prints the process's peak resident size before and after the build.

#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "bench_labels.h"
#include "printer/printer_file.h"
#include "render/fonts.h"

namespace {

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace kamuro;
    const std::string lang = argc > 1 ? argv[1] : "zpl";
    const LabelFonts& fonts = loadLabelFonts();
    const std::vector<LabelLayout> labels = bench::differentLabels(500);
    const long before = peakKiB();
    const std::string file = buildPrinterFile(labels, normalizePrinterProfile({{"lang", lang}}), fonts);
    const long after = peakKiB();
    std::printf("%s: %zu bytes; peak resident %.1f MB before the build, %.1f MB after (+%.1f MB)\n", lang.c_str(),
                file.size(), before / 1024.0, after / 1024.0, (after - before) / 1024.0);
    return 0;
}
