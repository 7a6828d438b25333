// The window's resident size after big printer files in the file viewer,
// against the same window before the first one:
//   QT_QPA_PLATFORM=offscreen build/bench/kamuro_file_viewer_memory [--files 10]
// The real window content (1000 x 720, light style sheet) of a paired PC
// with a journal of 300 entries, over SimulatedHost, the freed heap handed
// back and the C library tuned as the program does. Ten different 10 MB ZPL files (about 1,660
// labels each) are dropped on the window one after another, each read and
// shown before the next; then a small file is dropped, then the tab is
// left. Resident sizes (VmRSS of this process) are read after 3 s of the
// event loop at each of those points.

#include <chrono>
#include <cstdio>
#include <string>

#include <malloc.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "app/hosts/simulated_host.h"
#include "bench/options.h"
#include "bench/process_usage.h"
#include "bench/window_fixtures.h"
#include "engine/engine.h"
#include "host/heap.h"
#include "ui/file_viewer_view.h"
#include "ui/freed_memory.h"
#include "ui/main_screen.h"
#include "ui/printer_file_preview.h"
#include "ui/theme.h"
#include "ui/window_content.h"

namespace {

using namespace kamuro;

double residentMiB() { return static_cast<double>(bench::usage(static_cast<int>(::getpid())).first) / 1024.0; }

// The heap the program holds (allocated and not freed), and what the C
// library keeps freed, in MiB: tells a kept object from a fragmented heap.
std::string heapText()
{
    const struct mallinfo2 info = mallinfo2();
    char text[96];
    std::snprintf(text, sizeof text, "heap in use %.1f MiB, freed but kept %.1f MiB",
                  static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0,
                  static_cast<double>(info.fordblks) / 1048576.0);
    return text;
}

// The event loop for `ms`: posted deletions, the delayed release of freed
// memory, repaints.
void turnLoop(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// About 10 MB of ZPL whose labels are numbered from `first`: each file's
// bytes differ, so none is a repeat of the one before.
void writeBigFile(const QString& path, int first)
{
    constexpr std::size_t kSize = 10u * 1024 * 1024;
    const std::string block = bench::zplLabels(10, first);
    std::string bytes;
    while (bytes.size() + block.size() <= kSize) bytes += block;
    bytes.resize(kSize, '\n');
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Dropped on the window as a file manager would, then read and shown.
void dropAndWait(ui::WindowContent& window, ui::FileViewerView& viewer, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(500, 360), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(500, 360), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    while (viewer.loading() || viewer.preview()->reading()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    turnLoop(100);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    host::tuneHeapForLongRuns(); // as the program does
    const int files = bench::intOption(argc, argv, "--files", 10);
    QApplication app(argc, argv);
    ui::applyTheme(app, ui::Scheme::Light);
    ui::setFreedMemoryReleaser(host::returnFreedHeap);

    QTemporaryDir folder;
    const QString storage = folder.filePath(QStringLiteral("storage.json"));
    bench::writePairedStorage(storage, 300);
    for (int i = 0; i < files; ++i) writeBigFile(folder.filePath(QStringLiteral("big-%1.zpl").arg(i)), 100 + i * 10);
    const QString small = folder.filePath(QStringLiteral("small.zpl"));
    {
        const std::string bytes = bench::zplLabels(3);
        QFile file(small);
        file.open(QIODevice::WriteOnly);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    SimulatedHost host(storage);
    Engine engine(EngineDeps{host, {}, {}, {}, {}});
    QCoro::waitFor(engine.load());
    ui::WindowContent window(engine, ui::Scheme::Light);
    window.resize(1000, 720);
    static_cast<QWidget&>(window).show();
    auto* viewer = window.findChild<ui::FileViewerView*>();
    window.mainScreen()->setActiveTab(ui::TabKey::View);
    // The small file once, so the code and caches a file needs are in
    // place before the fresh figure, as they are after the big ones.
    dropAndWait(window, *viewer, small);
    window.mainScreen()->setActiveTab(ui::TabKey::Jobs);
    turnLoop(3000);
    const double fresh = residentMiB();
    std::printf("window before the big files (jobs tab): resident %.1f MiB; %s\n", fresh, heapText().c_str());

    for (int i = 0; i < files; ++i) {
        dropAndWait(window, *viewer, folder.filePath(QStringLiteral("big-%1.zpl").arg(i)));
        std::printf("10 MB file %d shown: resident %.1f MiB\n", i + 1, residentMiB());
    }
    turnLoop(3000);
    const double shown = residentMiB();
    dropAndWait(window, *viewer, small);
    turnLoop(3000);
    const double afterSmall = residentMiB();
    std::printf("a small file opened after them: %s\n", heapText().c_str());
    window.mainScreen()->setActiveTab(ui::TabKey::Jobs);
    turnLoop(3000);
    const double left = residentMiB();
    std::printf("the tab left: %s\n", heapText().c_str());
    std::printf("after %d files: the last still shown %.1f MiB; a small file opened %.1f MiB (%.2f of before); "
                "the tab left %.1f MiB (%.2f of before)\n",
                files, shown, afterSmall, afterSmall / fresh, left, left / fresh);
    return 0;
}
