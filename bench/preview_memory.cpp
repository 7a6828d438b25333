// Peak memory of the whole preview of one of our own 500-label files in the
// file viewer, from the file on disk to its 30 images laid out:
//   QT_QPA_PLATFORM=offscreen build/bench/kamuro_preview_memory [zpl|tspl|ezpl]
// The 500 different 58 x 40 labels of bench_labels.h are written as the
// program writes them; then the peak resident size is reset
// (/proc/self/clear_refs) and the file opened in the file viewer (read on
// its worker threads, the heap tuned as the program tunes it). The figure is
// the peak resident size while the file was read and shown, above the
// resident size just before it was opened.

#include <cstdio>
#include <fstream>
#include <string>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "bench_labels.h"
#include "host/heap.h"
#include "printer/printer_file.h"
#include "render/fonts.h"
#include "ui/file_viewer_view.h"
#include "ui/printer_file_preview.h"

namespace {

using namespace kamuro;

// VmRSS or VmHWM of this process in KiB.
long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void openAndWait(ui::FileViewerView& viewer, const QString& path)
{
    viewer.openFile(path);
    while (viewer.loading() || viewer.preview()->reading()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    host::tuneHeapForLongRuns(); // as the program does
    const std::string lang = argc > 1 ? argv[1] : "zpl";
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString big = folder.filePath(QStringLiteral("labels.prn")), small = folder.filePath("small.prn");
    const PrinterProfile profile = normalizePrinterProfile({{"lang", lang}});
    std::size_t size = 0;
    {
        const std::string bytes = buildPrinterFile(bench::differentLabels(500), profile, loadLabelFonts());
        size = bytes.size();
        writeFile(big, bytes);
        writeFile(small, buildPrinterFile(bench::differentLabels(2), profile, loadLabelFonts()));
    }

    ui::FileViewerView viewer;
    viewer.resize(1000, 720);
    viewer.show();
    // A small file first: the code and caches a file needs are in place.
    openAndWait(viewer, small);
    host::returnFreedHeap();
    const long before = statusKiB("VmRSS");
    resetPeak();
    openAndWait(viewer, big);
    const long peak = statusKiB("VmHWM"), shown = statusKiB("VmRSS");
    std::printf("%s, 500 labels, %.1f MB: resident %.1f MiB before; peak %.1f MiB (+%.1f MiB) while it was read "
                "and shown; %.1f MiB once shown\n",
                lang.c_str(), static_cast<double>(size) / 1e6, before / 1024.0, peak / 1024.0, (peak - before) / 1024.0,
                shown / 1024.0);
    return 0;
}
