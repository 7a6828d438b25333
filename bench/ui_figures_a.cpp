// kamuro_ui_figures_a: two figures of the printer-file preview, on the
// offscreen platform.
//  1. A 30-label ZPL file shown: setBytes until the images are laid out
//     (target 100 ms or less).
//  2. A 10 MB printer file opened in the file viewer: the longest gap
//     between 5 ms timer ticks while it is read and shown (target 16 ms or
//     less): the window stays responsive.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/window_fixtures.h"
#include "ui/file_viewer_view.h"
#include "ui/label_image.h"
#include "ui/printer_file_preview.h"

namespace {

using kamuro::bench::zplLabels;

void waitShown(kamuro::ui::PrinterFilePreview& preview)
{
    while (preview.reading()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    preview.layout()->activate();
    QApplication::processEvents();
}

// Milliseconds from setBytes to 30 images laid out, for each of `runs`
// different files (the same bytes twice would not be read again).
std::vector<double> previewTimes(int runs)
{
    const std::string first = zplLabels(30);
    const std::string second = first + "\n"; // other bytes, the same labels
    kamuro::ui::PrinterFilePreview preview;
    preview.resize(900, 800);
    preview.show();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        preview.setBytes(i % 2 ? second : first, 203);
        waitShown(preview);
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (preview.findChildren<kamuro::ui::LabelImage*>().size() != 30) std::fprintf(stderr, "not 30 images\n");
    }
    return times;
}

// The longest gap (ms) between 5 ms ticks while a `size` byte file loads;
// also how long it took and how many labels it had.
void bigFile(std::size_t size)
{
    const std::string block = zplLabels(10);
    std::string bytes;
    while (bytes.size() + block.size() <= size) bytes += block;
    bytes.resize(size, '\n'); // text after the last block is not read
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.zpl"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();

    kamuro::ui::FileViewerView view;
    view.resize(900, 800);
    view.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        if (qEnvironmentVariableIsSet("KAMURO_BENCH_TRACE") && now - last > 50'000'000)
            std::fprintf(stderr, "gap %.0f ms ending at %.0f ms (loading %d, reading %d)\n", (now - last) / 1e6,
                         now / 1e6, view.loading(), view.preview()->reading());
        last = now;
    });
    ticks.start(5);
    clock.start();
    last = 0;
    view.openFile(path);
    const qint64 opened = clock.nsecsElapsed();
    while (view.loading() || view.preview()->reading()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    const qint64 total = clock.nsecsElapsed();
    longest = std::max(longest, opened);
    std::printf("10 MB file in the file viewer: %zu bytes, %d labels read (30 shown), shown after %.0f ms, "
                "longest gap between 5 ms ticks %.1f ms\n",
                bytes.size(), static_cast<int>(bytes.size() / block.size()) * 10, total / 1e6, longest / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> times = previewTimes(20);
    std::sort(times.begin(), times.end());
    std::printf("30-label ZPL preview shown (setBytes to images laid out), 20 runs: median %.1f ms, max %.1f ms\n",
                times[times.size() / 2], times.back());
    bigFile(10u * 1024 * 1024);
    return 0;
}
