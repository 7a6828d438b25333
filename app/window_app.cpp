#include "app/window_app.h"

#include <cstdlib>
#include <iostream>
#include <optional>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QTimer>

#include "app/autostart_switch.h"
#include "app/content_at_first_show.h"
#include "app/exit_backstop.h"
#include "app/headless.h"
#include "app/hosts/host_choice.h"
#include "app/job_memory.h"
#include "app/main_window.h"
#include "app/qt_russian.h"
#include "app/single_instance.h"
#include "app/stop_signals.h"
#include "app/tray.h"
#include "app/update/update_child.h"
#include "app/update/update_timers.h"
#include "assets/icons.h"
#include "engine/engine.h"
#include "engine/engine_link.h"
#include "host/color_scheme.h"
#include "host/heap.h"
#include "host/native_services.h"
#include "host/store.h"
#include "ui/freed_memory.h"
#include "ui/theme.h"
#include "ui/window_content.h"

namespace kamuro::shell {

namespace {

// How often a missing tray is looked for again: a panel may start after
// the program (autostart entries run side by side with it).
constexpr int kTrayWatchMs = 3000;

constexpr const char* kTitle = "KAMURO Цех";
constexpr const char* kHeadlessRunsText =
    "Программа уже работает без окна (служба --headless) с этой папкой данных: %1.\n"
    "Задания принимает она. Окно откроется, когда она будет остановлена.";

// Shows the tray icon once the system has a tray; until then the window
// says why it is open and closing minimises it.
void watchForTray(Tray& tray, MainWindow& window)
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray.setVisible(true);
        window.setTrayAvailable(true);
        return;
    }
    window.setTrayAvailable(false);
    auto* watch = new QTimer(&window);
    watch->setInterval(kTrayWatchMs);
    QObject::connect(watch, &QTimer::timeout, &window, [watch, &tray, &window] {
        if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
        watch->deleteLater();
        tray.setVisible(true);
        window.setTrayAvailable(true);
    });
    watch->start();
}

// A window start while the agent runs without a window on the same data
// folder (a user service): there is no window to bring forward, so the user
// is told why none comes. Not a failure of this start: the agent runs.
int sayAnotherCopyHasNoWindow(const std::string& dataDir)
{
    QMessageBox::information(nullptr, QString::fromUtf8(kTitle),
                             QString::fromUtf8(kHeadlessRunsText).arg(QString::fromStdString(dataDir)));
    return 0;
}

ui::Scheme windowScheme()
{
    return host::preferredColorScheme() == host::ColorScheme::Dark ? ui::Scheme::Dark : ui::Scheme::Light;
}

// After a failed load the engine does not run (its first save would replace
// state it never read); the window still shows.
QCoro::Task<> startAndRun(Engine& engine, CommandLine line)
{
    const StartOutcome outcome = co_await startEngine(engine, line);
    if (outcome == StartOutcome::LoadFailed) co_return;
    co_await engine.run();
}

// The update flow's steps, with a restart that leaves the data folder free
// for the restarted program to claim; when the restart fails, this copy
// claims it again and goes on.
update::UpdateDeps updateDeps(update::ChildUpdater& updater, SingleInstance& instance, std::function<void()> showWindow,
                              bool native)
{
    update::UpdateDeps deps = update::updateDepsOf(updater, native);
    deps.relaunch = [&instance, &updater, showWindow] {
        instance.release();
        try {
            updater.relaunch();
        } catch (...) {
            instance.claim(showWindow);
            throw;
        }
    };
    return deps;
}

// What the about view asks of the shell: the update check now, and this
// program's start-with-the-system entry.
ui::AboutActions aboutActions(std::optional<UpdateTimers>& timers)
{
    ui::AboutActions actions;
    actions.checkForUpdates = [&timers] {
        if (timers) timers->checkNow();
    };
    actions.autostartEnabled = [] { return host::autostartEnabled(programAutostartEntry()); };
    actions.setAutostart = [](bool on) {
        if (on) {
            host::enableAutostart(programAutostartEntry());
        } else {
            host::disableAutostart(programAutostartEntry());
        }
    };
    return actions;
}

} // namespace

int runWindowed(int argc, char** argv, const CommandLine& line)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    installQtRussian(app);
    // The installed desktop entry's name: Wayland desktops find the window's
    // icon and launcher through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.kamuro.cex"));

    const std::string dataDir = host::dataDirService();
    host::ensureDataDir(dataDir);
    MainWindow window;
    const std::function<void()> showWindow = [&window] { window.showMainWindow(); };
    SingleInstance instance(QString::fromStdString(dataDir));
    // "quit", and the end of the session: at once, whatever runs; a job
    // under way is settled at the next start. Listened for before anything
    // else, so a stop request never finds the program unprepared.
    const std::function<void()> quit = [&instance] {
        beginStop();
        instance.release();
        QCoreApplication::exit(0);
    };
    onStopRequest(quit);
    if (!instance.claim(showWindow)) {
        if (instance.heldWithoutWindow()) return sayAnotherCopyHasNoWindow(dataDir);
        return 0;
    }

    const QIcon icon = assets::programIcon();
    if (icon.isNull()) {
        std::cerr << "no icon" << std::endl;
        return 1;
    }
    QApplication::setWindowIcon(icon);

    host::NativeServices services(dataDir);
    const std::unique_ptr<HostApi> hostApi = makeHost(line.simulate, services, dataDir);
    Engine engine(EngineDeps{*hostApi, {}, {}, {}, {}});
    // The one follower of the engine: the memory release and, once made,
    // the window's views all go through it.
    EngineLink link(engine);
    ui::setFreedMemoryReleaser(host::returnFreedHeap);
    releaseMemoryAfterJobs(link, ui::releaseFreedMemorySoon);
    const ui::Scheme scheme = windowScheme();
    ui::applyTheme(app, scheme);
    std::optional<UpdateTimers> timers; // made below, once the window can show reports
    ContentAtFirstShow content(
        window, [&link, scheme, &timers] { return new ui::WindowContent(link, scheme, aboutActions(timers)); });

    Tray tray(icon, showWindow, quit);
    watchForTray(tray, window);
    if (!line.hidden || !window.trayAvailable()) window.showMainWindow();

    QCoro::Task<> agent = startAndRun(engine, line);
    if (hostApi->native()) switchAutostartOnAtFirstStart(dataDir);

    update::UpdaterSettings settings = update::builtInSettings();
    settings.arguments = std::vector<std::string>(argv + 1, argv + argc);
    // Every request of the update goes through a short-lived copy of the
    // program: this one never maps the TLS libraries.
    update::ChildUpdater updater(settings, quit);
    timers.emplace(
        updateDeps(updater, instance, showWindow, hostApi->native()), [&engine] { return !engine.state().working; },
        [&content](const ui::UpdateReport& report) { content.report(report); });

    const int code = QApplication::exec();
    // No tear-down: suspended engine operations are cut off as they are,
    // which the state files survive by design.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(code);
}

} // namespace kamuro::shell
