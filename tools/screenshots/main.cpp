// kamuro-screenshots OUTDIR: the window's screens as PNG files for review.
// Builds the real WindowContent over an engine on the simulated host, brings
// the engine into the state each picture shows (through its own operations
// and a stand-in portal answering from memory), and saves QWidget::grab()
// at the window's usual size and at a small one, in both colour schemes.
// Run under Xvfb with QT_QPA_PLATFORM=xcb to see real fonts.

#include <cstdio>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "app/hosts/simulated_host.h"
#include "engine/engine.h"
#include "engine/fetch.h"
#include "shots.h"
#include "tools/screenshots/shot_support.h"
#include "tools/screenshots/shots.h"
#include "ui/pairing_screen.h"
#include "ui/theme.h"
#include "ui/window_content.h"

namespace {

using kamuro::Engine;
using kamuro::EngineState;
using kamuro::ui::Scheme;
using Json = nlohmann::ordered_json;
using shots::Picture;
using shots::save;
using shots::waitUntil;
using shots::writeStorage;

QCoro::Task<std::unique_ptr<kamuro::HttpReply>> answer(int status, std::string body)
{
    if (status == 0) throw kamuro::NoAnswer();
    co_return std::make_unique<kamuro::BufferedReply>(status, std::move(body));
}

// The portal as each picture needs it: the poll answered with `pollStatus`
// (0: no answer at all), the pairing refused as a wrong code.
kamuro::Fetch portal(int pollStatus)
{
    return [pollStatus](kamuro::HttpRequest request, kamuro::AbortSignal) {
        if (request.url.ends_with("api/device/pair")) return answer(400, R"({"error":"bad_code"})");
        return answer(pollStatus, "{}");
    };
}

// (a) The pairing screen after the portal disconnected the PC and a wrong
// code was tried.
void pairingPictures(const QString& folder, Scheme scheme, const QTemporaryDir& work)
{
    const QString storage = work.filePath(QStringLiteral("pairing.json"));
    writeStorage(storage, Json::object());
    kamuro::SimulatedHost host(storage);
    Engine engine(kamuro::EngineDeps{host, portal(401), {}, {}, {}});
    QCoro::waitFor(engine.load());
    QCoro::waitFor(engine.pollOnce(0)); // 401: the engine unpairs itself as revoked

    kamuro::ui::WindowContent window(engine, scheme);
    auto* code = window.findChild<QLineEdit*>(QStringLiteral("codeField"));
    code->setText(QStringLiteral("123 456"));
    window.findChild<QPushButton*>(QStringLiteral("pairButton"))->click();
    waitUntil([&] { return !window.pairingScreen()->pairing(); });
    for (const Picture& picture : {Picture{"pairing", 1000, 720}, Picture{"pairing-640", 640, 480}}) {
        save(window, folder, picture, scheme);
    }
}

// (b) The main screen of a paired PC that lost the portal, with two results
// waiting, a support number and an update being installed.
void mainPictures(const QString& folder, Scheme scheme, const QTemporaryDir& work)
{
    const QString storage = work.filePath(QStringLiteral("main.json"));
    const Json acks = Json::array(
        {{{"id", "job-1"}, {"ok", true}, {"detail", "3 этикетки"}, {"at", "2026-12-13T09:00:00.000Z"}},
         {{"id", "job-2"}, {"ok", true}, {"detail", "1 этикетка"}, {"at", "2026-12-13T09:01:00.000Z"}}});
    writeStorage(storage, Json{{"acks", acks}, {"supportWa", "79001234567"}});
    kamuro::SimulatedHost host(storage);
    Engine engine(kamuro::EngineDeps{host, portal(0), {}, {}, {}});
    QCoro::waitFor(engine.load());

    kamuro::ui::WindowContent window(engine, scheme);
    kamuro::ui::UpdateStatus update;
    update.available = "0.11.0";
    update.installing = true;
    window.setUpdateStatus(update);

    bool ended = false;
    QCoro::connect(engine.run(), &window, [&] { ended = true; });
    waitUntil([&] { return !engine.state().error.empty(); });
    for (const Picture& picture : {Picture{"main", 1000, 720}, Picture{"main-640", 640, 480}}) {
        save(window, folder, picture, scheme);
    }
    engine.stop();
    waitUntil([&] { return ended; });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kamuro-screenshots OUTDIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QTemporaryDir work;
    for (const Scheme scheme : {Scheme::Light, Scheme::Dark}) {
        kamuro::ui::applyTheme(app, scheme);
        pairingPictures(folder, scheme, work);
        mainPictures(folder, scheme, work);
        viewsAPictures(folder, scheme, work);
        viewsBPictures(folder, scheme, work);
        viewsCPictures(folder, scheme, work);
        focusPictures(folder, scheme, work);
    }
    return 0;
}
