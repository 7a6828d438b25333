// The jobs view: a journal with every status a worker meets (working, done
// on a label printer and in a machine folder, failed while sending, unsure
// after a stop, a clash with the workshop's own file, and one settled by
// keeping theirs), at the usual and the small window size, and the labels
// dialog of a printed job.

#include <QPushButton>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include "app/hosts/simulated_host.h"
#include "core/base64.h"
#include "engine/engine.h"
#include "engine/portal_job.h"
#include "printer/printer_file.h"
#include "render/fonts.h"
#include "render/part_label.h"
#include "tools/screenshots/shots.h"
#include "ui/jobs_view.h"
#include "ui/journal_row.h"
#include "ui/journal_table.h"
#include "ui/main_screen.h"
#include "ui/window_content.h"

namespace {

using Json = nlohmann::ordered_json;
using kamuro::ui::Scheme;

// The simulated host whose machine folder answers only once released, so a
// file job stays "working" while the pictures are taken.
class StallingHost : public kamuro::SimulatedHost {
public:
    using SimulatedHost::SimulatedHost;
    bool released = false;

    QCoro::Task<std::optional<std::string>> readFile(std::string dir, std::string name) override
    {
        while (!released) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        auto found = co_await SimulatedHost::readFile(std::move(dir), std::move(name));
        co_return found;
    }
};

Json entry(const char* id, const char* kind, const char* title, const char* target, const char* by, const char* status,
           const char* detail, const char* at)
{
    return Json{{"id", id},         {"kind", kind}, {"target", target}, {"targetName", target},
                {"title", title},   {"by", by},     {"sentAt", at},     {"status", status},
                {"detail", detail}, {"at", at},     {"test", false}};
}

Json sampleJournal()
{
    Json printed = entry("j7", "labels", "Шкаф-купе 2400 — корпус", "Zebra ZD421", "Ольга", "done",
                         "12 этикеток · ZPL 203 dpi → Zebra ZD421", "2026-12-13T09:58:00.000Z");
    printed["lang"] = "zpl";
    printed["dpi"] = 203;
    Json unsent = entry("j6", "labels", "Прихожая Смирновых", "Godex G500 (сеть)", "Андрей", "failed",
                        "Нет связи с принтером 192.168.1.50:9100 — connection refused (os error 111)",
                        "2026-12-13T09:41:00.000Z");
    unsent["lang"] = "ezpl";
    unsent["dpi"] = 203;
    Json unsure = entry(
        "j5", "labels", "Пробная этикетка", "Xprinter 420B", "Андрей", "failed",
        "Программа остановилась во время работы — проверьте, напечатано ли; если нет — «Напечатать ещё раз»",
        "2026-12-13T08:15:00.000Z");
    unsure["test"] = true;
    unsure["uncertain"] = true;
    Json conflict = entry("j4", "files", "Кухня Иванова — присадка", "Станок ЧПУ Homag", "Ольга", "failed",
                          "Не заменено — в папке D:\\CNC\\Homag\\Заказы уже есть файл с таким именем, и он не от "
                          "KAMURO: 1042-фасад.mpr. Остальные 3 записаны. Проверьте его и выберите «Заменить» или "
                          "«Оставить их файл».",
                          "2026-12-12T16:20:00.000Z");
    conflict["conflicts"] = Json::array({{{"path", "D:\\CNC\\Homag\\Заказы\\1042-фасад.mpr"},
                                          {"dir", "D:\\CNC\\Homag\\Заказы"},
                                          {"name", "1042-фасад.mpr"},
                                          {"sha", std::string(64, 'a')}}});
    Json kept = entry("j3", "files", "Тумба ТВ — пазы", "Станок ЧПУ Homag", "Ольга", "failed",
                      "Не заменено — файл цеха 0987.mpr. — оставлен файл цеха, наш не записан.",
                      "2026-12-12T15:02:00.000Z");
    kept["conflicts"] = conflict["conflicts"];
    kept["kept"] = true;
    Json written = entry("j2", "files", "Стол обеденный", "Пила Filato", "Андрей", "done",
                         "D:\\Filato\\Стол обеденный.ptx", "2026-12-12T11:30:00.000Z");
    Json pdf = entry("j1", "labels", "Комод — упаковка", "Офисный принтер (PDF)", "Ольга", "done",
                     "3 этикетки → C:\\Users\\Цех\\Documents\\Комод — упаковка.pdf", "2026-12-11T17:45:00.000Z");
    pdf["lang"] = "pdf";
    return Json::array({printed, unsent, unsure, conflict, kept, written, pdf});
}

std::string printerFile(const char* lang)
{
    const kamuro::LabelFonts& fonts = kamuro::loadLabelFonts();
    kamuro::PrinterProfile profile;
    profile.lang = kamuro::enumFromText<kamuro::PrinterLanguage>(lang).value();
    return kamuro::buildPrinterFile({kamuro::testLabel("58x40", fonts, "1042x007x3", "13.12"),
                                     kamuro::testLabel("58x40", fonts, "1042x007x4", "13.12")},
                                    profile, fonts, 1);
}

} // namespace

void viewsBPictures(const QString& folder, Scheme scheme, const QTemporaryDir& work)
{
    const QString storage = work.filePath(QStringLiteral("jobs.json"));
    const Json prints{{"j7", kamuro::base64Encode(printerFile("zpl"))},
                      {"j6", kamuro::base64Encode(printerFile("ezpl"))}};
    const Json machines = Json::array({{{"id", "cnc"}, {"name", "Станок ЧПУ Homag"}, {"folder", "D:\\CNC\\Homag"}}});
    const Json config{{"config", {{"printers", Json::array()}, {"machines", machines}, {"station", nullptr}}},
                      {"workspace", nullptr}};
    shots::writeStorage(
        storage,
        Json{{"journal", sampleJournal()}, {"prints", prints}, {"supportWa", "79001234567"}, {"config", config}});
    StallingHost host(storage);
    kamuro::Engine engine(kamuro::EngineDeps{host, {}, {}, {}, {}});
    QCoro::waitFor(engine.load());
    kamuro::ui::WindowContent window(engine, scheme);
    // A file job arriving now: "working" until the folder answers.
    kamuro::PortalJob job;
    job.id = "j9";
    job.kind = kamuro::JobKind::Files;
    job.target = "cnc";
    job.title = "Кухня Иванова — фасады";
    job.by = "Ольга";
    job.at = "2026-12-13T10:04:00.000Z";
    job.payload = Json{{"files", Json::array({{{"name", "1042-фасад-2.mpr"}, {"data", "TVBS"}}})}};
    bool handled = false;
    QCoro::connect(engine.handle(job), &window, [&] { handled = true; });
    shots::waitUntil([&] { return !engine.state().journal.empty() && engine.state().journal.front().id == "j9"; });
    auto* view = new kamuro::ui::JobsView(window.link());
    window.mainScreen()->setView(kamuro::ui::TabKey::Jobs, view);
    for (const shots::Picture& picture : {shots::Picture{"jobs", 1000, 720}, shots::Picture{"jobs-640", 640, 480}}) {
        shots::save(window, folder, picture, scheme);
    }
    host.released = true;
    shots::waitUntil([&] { return handled; });
    if (scheme != Scheme::Light) return;
    window.resize(1000, 720);
    static_cast<QWidget&>(window).show();
    for (QPushButton* button : view->table()->row("j7")->buttons()) {
        if (button->text() == QStringLiteral("Посмотреть")) button->click();
    }
    shots::save(window, folder, shots::Picture{"jobs-preview", 1000, 720}, scheme);
}
