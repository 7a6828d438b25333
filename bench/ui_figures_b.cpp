// The jobs view with a full journal (300 entries, every status), offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/kamuro_ui_figures_b [rounds]
// switch: another tab -> the jobs tab, laid out and painted;
// publication: the view's own work at an engine publication that adds a job
// at the head and drops the oldest (timed between a follower of the window's
// link connected just before the view and one just after it), then the window laid out and
// painted. Median and maximum in milliseconds.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "app/hosts/simulated_host.h"
#include "bench/window_fixtures.h"
#include "engine/engine.h"
#include "engine/engine_link.h"
#include "engine/portal_job.h"
#include "ui/jobs_view.h"
#include "ui/main_screen.h"
#include "ui/theme.h"
#include "ui/window_content.h"

namespace {

void report(const char* name, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %6.2f ms   max %6.2f ms   (%zu runs)\n", name, ms[ms.size() / 2], ms.back(), ms.size());
}

double elapsedMs(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Lets posted layout requests run, then paints the window now.
void layOutAndPaint(QWidget& window)
{
    QCoreApplication::sendPostedEvents();
    window.repaint();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    kamuro::ui::applyTheme(app, kamuro::ui::Scheme::Light);

    QTemporaryDir folder;
    const QString storage = folder.filePath(QStringLiteral("storage.json"));
    kamuro::bench::writePairedStorage(storage, 300);
    kamuro::SimulatedHost host(storage);
    kamuro::Engine engine(kamuro::EngineDeps{host, {}, {}, {}, {}});
    QCoro::waitFor(engine.load());

    kamuro::ui::WindowContent window(engine, kamuro::ui::Scheme::Light);
    QElapsedTimer bracket;
    std::vector<double> publications;
    kamuro::EngineLink& link = window.link();
    const auto before = link.follow(&window, [&](const kamuro::EngineState&) { bracket.start(); });
    auto* view = new kamuro::ui::JobsView(link);
    const auto after = link.follow(&window,
                                   [&](const kamuro::EngineState&) { publications.push_back(elapsedMs(bracket)); });
    window.mainScreen()->setView(kamuro::ui::TabKey::Jobs, view);
    window.resize(1000, 720);
    static_cast<QWidget&>(window).show();
    layOutAndPaint(window);

    std::vector<double> switches;
    for (int i = 0; i < rounds; ++i) {
        window.mainScreen()->setActiveTab(kamuro::ui::TabKey::Printers);
        layOutAndPaint(window);
        QElapsedTimer timer;
        timer.start();
        window.mainScreen()->setActiveTab(kamuro::ui::TabKey::Jobs);
        layOutAndPaint(window);
        switches.push_back(elapsedMs(timer));
    }

    publications.clear();
    std::vector<double> paints;
    for (int i = 0; i < rounds; ++i) {
        // A job for a machine this PC does not have: a "working" entry at the
        // head, then settled as failed; each change is one publication.
        kamuro::PortalJob job;
        job.id = "new-" + std::to_string(i);
        job.kind = kamuro::JobKind::Files;
        job.target = "absent";
        job.title = "Заказ " + std::to_string(i);
        QCoro::waitFor(engine.handle(job));
        QElapsedTimer timer;
        timer.start();
        layOutAndPaint(window);
        paints.push_back(elapsedMs(timer));
    }
    QObject::disconnect(before);
    QObject::disconnect(after);

    report("switch to the jobs tab (layout + paint)", switches);
    report("publication: the view's redraw", publications);
    report("publication: layout + paint after it", paints);
    return 0;
}
