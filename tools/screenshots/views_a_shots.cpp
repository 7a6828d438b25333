// Pictures of the printers view (cards in every state, a missing spooler printer, a test
// print's outcome, the test label's preview) and of the file viewer with a
// three-label ZPL file and with a label of another program, at the window's
// usual size and at 640 x 480.

#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <QCoro/QCoroTask>

#include "app/hosts/simulated_host.h"
#include "engine/engine.h"
#include "printer/printer_file.h"
#include "render/part_label.h"
#include "shots.h"
#include "ui/dialog_box.h"
#include "ui/file_viewer_view.h"
#include "ui/main_screen.h"
#include "ui/printer_card.h"
#include "ui/printers_view.h"
#include "ui/window_content.h"

namespace {

using kamuro::ui::Scheme;
using Json = nlohmann::ordered_json;

const char* const kPrinters = R"json([
  {"id":"saw","name":"Zebra у пилы","conn":{"kind":"windows","target":"Zebra ZD421 (у пилы)"},"profile":{"lang":"zpl"}},
  {"id":"xp","name":"Xprinter на упаковке","conn":{"kind":"windows","target":"Xprinter XP-365B"},
   "profile":{"lang":"tspl","dpi":203,"darkness":10,"rotate180":true}},
  {"id":"net","name":"Сетевой TSC у кромки","conn":{"kind":"tcp","target":"192.168.1.40:9100"},
   "profile":{"lang":"tspl","dpi":300,"speed":4,"raster":true}},
  {"id":"pdf","name":"Офисный принтер","conn":{"kind":"pdf","target":""}}
])json";

// The simulated host whose network printer answers its status question
// "out of paper" (TSPL's status byte 0x04), so one card shows a fault.
class RollOutHost : public kamuro::SimulatedHost {
public:
    using SimulatedHost::SimulatedHost;

    QCoro::Task<std::string> tcpQuery(std::string, int, std::string, kamuro::AnswerEnd) override
    {
        co_return std::string("\x04");
    }
};

// A paired PC with the printers above, as a previous run stored it.
QString storage(const QTemporaryDir& work)
{
    const QString path = work.filePath(QStringLiteral("views-a.json"));
    const Json config{{"config", {{"printers", Json::parse(kPrinters)}}}, {"workspace", {{"labelSize", "58x40"}}}};
    shots::writeStorage(path, Json{{"config", config}});
    return path;
}

void turn(
    int ms, const std::function<bool()>& done = [] { return false; })
{
    shots::waitUntil(done, ms);
}

// Shows the window at `size` and saves it; the window stays shown, so an
// open dialog box stays for the next picture.
void shoot(QWidget& window, const QString& folder, const char* name, QSize size, Scheme scheme)
{
    shots::save(window, folder, shots::Picture{name, size.width(), size.height()}, scheme);
    window.show();
}

QString threeLabelZpl(const QTemporaryDir& work)
{
    kamuro::PrinterProfile profile;
    profile.lang = kamuro::PrinterLanguage::Zpl;
    const auto& fonts = kamuro::loadLabelFonts();
    std::vector<kamuro::LabelLayout> layouts{kamuro::testLabel("58x40", fonts, "0087x084x1"),
                                             kamuro::testLabel("58x40", fonts, "0087x085x1"),
                                             kamuro::testLabel("58x40", fonts, "0087x086x2")};
    const std::string bytes = kamuro::buildPrinterFile(layouts, profile, fonts);
    const QString path = work.filePath(QStringLiteral("заказ-0087.zpl"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// A label as another label program writes it: texts in a scalable and a
// bitmap font, a box, a Code 39, an EAN-13, a Data Matrix, and a postal
// code the preview does not draw, which its line under the label names.
QString foreignZpl(const QTemporaryDir& work)
{
    const char* const text = "^XA^PW464^LL320^CI28\n"
                             "^FO6,6^GB452,308,3,B,2^FS\n"
                             "^FO20,18^A0N,34,30^FDФасад 716×396^FS\n"
                             "^FO20,58^ADN,18,10^FDДуб сонома · кромка 2 мм^FS\n"
                             "^BY2,3^FO20,90^B3N,N,60,Y,N^FDKMR-0412^FS\n"
                             "^BY2^FO20,196^BEN,60,Y,N^FD460123456789^FS\n"
                             "^FO330,180^BXN,5,200^FDKMR-0412-07^FS\n"
                             "^FO330,120^BZN,40,N^FD12345^FS\n"
                             "^XZ\n";
    const QString path = work.filePath(QStringLiteral("чужая-этикетка.zpl"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

} // namespace

void viewsAPictures(const QString& folder, Scheme scheme, const QTemporaryDir& work)
{
    RollOutHost host(storage(work));
    kamuro::Engine engine(kamuro::EngineDeps{host, {}, {}, {}, {}});
    QCoro::waitFor(engine.load());
    kamuro::ui::WindowContent window(engine, scheme);
    kamuro::ui::MainScreen* screen = window.mainScreen();

    auto* printers = new kamuro::ui::PrintersView(window.link());
    screen->setView(kamuro::ui::TabKey::Printers, printers);
    screen->setActiveTab(kamuro::ui::TabKey::Printers);
    turn(200);
    for (auto* card : printers->findChildren<kamuro::ui::PrinterCard*>())
        if (card->printer().id == "xp") card->findChild<QPushButton*>(QStringLiteral("testPrint"))->click();
    turn(2000, [&] { return !host.record()["printed"].empty(); });
    shoot(window, folder, "printers", {1000, 720}, scheme);
    shoot(window, folder, "printers-640", {640, 480}, scheme);
    for (auto* card : printers->findChildren<kamuro::ui::PrinterCard*>())
        if (card->printer().id == "saw") card->findChild<QPushButton*>(QStringLiteral("preview"))->click();
    shoot(window, folder, "printers-preview", {1000, 720}, scheme);
    shoot(window, folder, "printers-preview-640", {640, 480}, scheme);

    for (auto* box : window.findChildren<kamuro::ui::DialogBox*>()) box->dismiss();

    auto* viewer = new kamuro::ui::FileViewerView;
    screen->setView(kamuro::ui::TabKey::View, viewer);
    screen->setActiveTab(kamuro::ui::TabKey::View);
    viewer->openFile(threeLabelZpl(work));
    shoot(window, folder, "file-viewer", {1000, 720}, scheme);
    shoot(window, folder, "file-viewer-640", {640, 480}, scheme);
    viewer->openFile(foreignZpl(work));
    shoot(window, folder, "file-viewer-foreign", {1000, 720}, scheme);
    shoot(window, folder, "file-viewer-foreign-640", {640, 480}, scheme);
}
