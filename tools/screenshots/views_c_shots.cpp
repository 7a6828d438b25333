// Pictures of the scanner, machines and about tabs inside the real window:
// a scan session with every kind of answer, machine folders checked with
// each outcome, and the about tab on the machine's own host (so its
// autostart card shows) with a failed update check.

#include <memory>
#include <stdexcept>

#include <QLineEdit>
#include <QPushButton>

#include <QCoro/QCoroTask>

#include "app/hosts/native_host.h"
#include "app/hosts/simulated_host.h"
#include "engine/engine.h"
#include "engine/fetch.h"
#include "host/native_services.h"
#include "tools/screenshots/shot_support.h"
#include "tools/screenshots/shots.h"
#include "ui/about_view.h"
#include "ui/machines_view.h"
#include "ui/main_screen.h"
#include "ui/scanner_view.h"
#include "ui/window_content.h"

namespace {

using kamuro::Engine;
using kamuro::ui::Scheme;
using kamuro::ui::TabKey;
using shots::Json;
using shots::Picture;

QCoro::Task<std::unique_ptr<kamuro::HttpReply>> reply(int status, std::string body)
{
    if (status == 0) throw kamuro::NoAnswer();
    co_return std::make_unique<kamuro::BufferedReply>(status, std::move(body));
}

// The portal's answer to a scan, chosen by the code's last digit.
kamuro::Fetch scanDesk()
{
    return [](kamuro::HttpRequest request, kamuro::AbortSignal) {
        const Json body = Json::parse(request.body, nullptr, false);
        const std::string raw = body.is_object() ? body.value("raw", "") : "";
        const std::string part =
            R"("part":{"pos":3,"info":{"name":"Боковина левая","L":720,"W":560}},"order":{"number":87},"total":14)";
        switch (raw.empty() ? '0' : raw.back()) {
        case '1': return reply(200, "{" + part + "}");
        case '2': return reply(200, "{" + part + R"(,"warn":"repeat"})");
        case '3': return reply(404, R"({"error":"no_part"})");
        case '4': return reply(200, R"({"box":{"code":"K-0087-02"}})");
        default: return reply(0, "");
        }
    };
}

void shoot(kamuro::ui::WindowContent& window, const QString& folder, Scheme scheme, const char* name,
           const char* smallName)
{
    for (const Picture& picture : {Picture{name, 1000, 720}, Picture{smallName, 640, 480}})
        shots::save(window, folder, picture, scheme);
}

void scannerPictures(const QString& folder, Scheme scheme, const QTemporaryDir& work)
{
    const QString storage = work.filePath(QStringLiteral("scanner.json"));
    shots::writeStorage(storage, Json{{"config", {{"config", {{"station", "edge"}}}}}});
    kamuro::SimulatedHost host(storage);
    Engine engine(kamuro::EngineDeps{host, scanDesk(), {}, {}, {}});
    QCoro::waitFor(engine.load());

    kamuro::ui::WindowContent window(engine, scheme);
    auto* view = new kamuro::ui::ScannerView(window.link());
    window.mainScreen()->setView(TabKey::Scan, view);
    window.mainScreen()->setActiveTab(TabKey::Scan);
    auto* field = view->findChild<QLineEdit*>(QStringLiteral("scanField"));
    const char* const codes[] = {"0087x003x1", "0087x003x2", "0087x099x3", "0087x000x4", "0087x004x5", "0087x005x1"};
    for (const char* code : codes) {
        field->setText(QString::fromLatin1(code));
        Q_EMIT field->returnPressed();
    }
    shots::waitUntil([&] { return view->results().size() == std::size(codes) && !view->sending(); });
    shoot(window, folder, scheme, "scanner", "scanner-640");
}

void machinesPictures(const QString& folder, Scheme scheme, const QTemporaryDir& work)
{
    const Json machines = Json::array({
        {{"id", "m1"}, {"name", "Раскроечный центр Biesse"}, {"folder", "D:\\CNC\\Раскрой"}, {"types", {"bpp", "cix"}}},
        {{"id", "m2"}, {"name", "Присадка"}, {"folder", "\\\\станок-2\\readonly\\programs"}, {"types", {"mpr"}}},
        {{"id", "m3"}, {"name", "Кромкооблицовочный"}, {"folder", "Z:\\нет\\edge"}, {"types", Json::array()}},
        {{"id", "m4"}, {"name", "Сверлильный"}, {"folder", ""}, {"types", Json::array()}},
    });
    const QString storage = work.filePath(QStringLiteral("machines.json"));
    shots::writeStorage(storage, Json{{"config",
                                       {{"config", {{"machines", machines}}},
                                        {"workspace", {{"codeTemplate", "{order:4}x{part:3}x{qty}"}}}}}});
    kamuro::SimulatedHost host(storage);
    Engine engine(kamuro::EngineDeps{host, {}, {}, {}, {}});
    QCoro::waitFor(engine.load());

    kamuro::ui::WindowContent window(engine, scheme);
    auto* view = new kamuro::ui::MachinesView(window.link());
    window.mainScreen()->setView(TabKey::Machines, view);
    window.mainScreen()->setActiveTab(TabKey::Machines);
    for (QPushButton* button : view->findChildren<QPushButton*>(QStringLiteral("checkFolder"))) button->click();
    shots::waitUntil([] { return false; }, 200);
    shoot(window, folder, scheme, "machines", "machines-640");
}

void aboutPictures(const QString& folder, Scheme scheme, const QTemporaryDir& work)
{
    kamuro::host::NativeServices services(work.filePath(QStringLiteral("about-data")).toStdString());
    services.stateWrite("link", shots::sampleLink().dump());
    services.stateWrite("supportWa", Json("79001234567").dump());
    services.secretSet(std::string("dev-7.0123456789abcdef"));
    kamuro::NativeHost host(services);
    Engine engine(kamuro::EngineDeps{host, {}, {}, {}, {}});
    QCoro::waitFor(engine.load());

    bool autostart = true;
    kamuro::ui::AboutActions actions{[] {}, [&] { return autostart; }, [&](bool on) { autostart = on; }};
    kamuro::ui::WindowContent window(engine, scheme);
    auto* view = new kamuro::ui::AboutView(window.link(), actions);
    window.mainScreen()->setView(TabKey::About, view);
    window.mainScreen()->setActiveTab(TabKey::About);
    kamuro::ui::UpdateStatus update;
    update.checkedAt = "2026-12-13T05:00:00.000Z";
    update.error = "сервер обновлений не ответил за 30 секунд";
    view->setUpdateStatus(update);
    shots::waitUntil([] { return false; }, 200);
    shoot(window, folder, scheme, "about", "about-640");
}

} // namespace

void viewsCPictures(const QString& folder, Scheme scheme, const QTemporaryDir& work)
{
    scannerPictures(folder, scheme, work);
    machinesPictures(folder, scheme, work);
    aboutPictures(folder, scheme, work);
}
