// The jobs view with a full journal (300 entries, every status), offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/kamuro_ui_figures_b [rounds]
// switch: another tab -> the jobs tab, laid out and painted;
// publication: the view's own work at an engine publication that adds a job
// at the head and drops the oldest (timed between a listener registered just
// before the view and one just after it), then the window laid out and
// painted. Median and maximum in milliseconds.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "app/simulated_host.h"
#include "engine/engine.h"
#include "engine/portal_job.h"
#include "ui/jobs_view.h"
#include "ui/main_screen.h"
#include "ui/theme.h"
#include "ui/window_content.h"

namespace {

using Json = nlohmann::ordered_json;

Json journal(int count)
{
    const char* const kStatuses[] = {"done", "failed", "done", "failed"};
    Json entries = Json::array();
    for (int i = 0; i < count; ++i) {
        const bool labels = i % 3 != 0;
        Json entry{{"id", "job-" + std::to_string(i)},
                   {"kind", labels ? "labels" : "files"},
                   {"target", "p1"},
                   {"targetName", labels ? "Zebra ZD421 у распила" : "Станок ЧПУ Homag"},
                   {"title", "Заказ " + std::to_string(1000 + i) + " — корпус шкафа"},
                   {"by", "Ольга"},
                   {"sentAt", "2026-12-13T09:00:00.000Z"},
                   {"status", kStatuses[i % 4]},
                   {"detail", "12 этикеток · ZPL 203 dpi → Zebra ZD421 у распила, очередь \\\\ЦЕХ-1\\Zebra"},
                   {"at", "2026-12-13T09:00:00.000Z"},
                   {"test", false}};
        if (i % 8 == 1) entry["uncertain"] = true;
        if (i % 8 == 3 && !labels) {
            entry["conflicts"] = Json::array({{{"path", "D:\\CNC\\a.mpr"}, {"dir", "D:\\CNC"}, {"name", "a.mpr"},
                                               {"sha", std::string(64, 'a')}}});
        }
        entries.push_back(entry);
    }
    return entries;
}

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
    const Json link{{"server", "http://127.0.0.1:9/"}, {"deviceId", "d1"}, {"deviceName", "ЦЕХ-1"},
                    {"workspace", {{"name", "Цех"}}}};
    QFile file(storage);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::fromStdString(Json{{"kamuro-cex:link", link.dump()},
                                              {"kamuro-cex:key", "d1.key"},
                                              {"kamuro-cex:supportWa", Json("79001234567").dump()},
                                              {"kamuro-cex:journal", journal(300).dump()}}
                                             .dump()));
    file.close();
    kamuro::SimulatedHost host(storage);
    kamuro::Engine engine(kamuro::EngineDeps{host, {}, {}, {}, {}});
    QCoro::waitFor(engine.load());

    kamuro::ui::WindowContent window(engine, kamuro::ui::Scheme::Light);
    QElapsedTimer bracket;
    std::vector<double> publications;
    auto before = engine.on([&](const kamuro::EngineState&) { bracket.start(); });
    auto* view = new kamuro::ui::JobsView(engine);
    auto after = engine.on([&](const kamuro::EngineState&) { publications.push_back(elapsedMs(bracket)); });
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
        job.kind = "files";
        job.target = "absent";
        job.title = "Заказ " + std::to_string(i);
        QCoro::waitFor(engine.handle(job));
        QElapsedTimer timer;
        timer.start();
        layOutAndPaint(window);
        paints.push_back(elapsedMs(timer));
    }
    before();
    after();

    report("switch to the jobs tab (layout + paint)", switches);
    report("publication: the view's redraw", publications);
    report("publication: layout + paint after it", paints);
    return 0;
}
