// One sheet per scheme with the keyboard focus on each kind of control —
// the active tab, a primary, a plain and a danger button, the server
// toggle, the code field, a check box and the density choice — each cut out
// of the real window with some room around it, so the focus ring can be
// judged side by side; and the dialog box as it opens from the keyboard.

#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <QCoro/QCoroTask>

#include "app/hosts/native_host.h"
#include "app/hosts/simulated_host.h"
#include "engine/engine.h"
#include "host/native_services.h"
#include "tools/screenshots/shot_support.h"
#include "tools/screenshots/shots.h"
#include "ui/about_actions.h"
#include "ui/main_screen.h"
#include "ui/pairing_screen.h"
#include "ui/printer_card.h"
#include "ui/theme.h"
#include "ui/window_content.h"

namespace {

using kamuro::ui::Scheme;
using kamuro::ui::TabKey;
using shots::Json;

constexpr int kRoom = 14; // around each control in its cut-out

struct Cut {
    QString caption;
    QImage image;
};

const char* const kPrinters = R"json([
  {"id":"saw","name":"Zebra у пилы","conn":{"kind":"tcp","target":"127.0.0.1:9"},"profile":{"lang":"zpl"}}
])json";

// Focuses `widget` as Tab would and cuts it out of the window.
Cut focusCut(QWidget& window, QWidget* widget, const QString& caption)
{
    window.activateWindow();
    widget->setFocus(Qt::TabFocusReason);
    shots::waitUntil([] { return false; }, 150);
    const QRect around(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    const QRect area = around.adjusted(-kRoom, -kRoom, kRoom, kRoom).intersected(window.rect());
    return Cut{caption + (widget->hasFocus() ? QString() : QStringLiteral(" (НЕ В ФОКУСЕ)")),
               window.grab(area).toImage()};
}

QImage sheet(const std::vector<Cut>& cuts, const QColor& background, const QColor& ink)
{
    const int captionHeight = 22;
    int width = 0, height = 0;
    for (const Cut& cut : cuts) {
        width = std::max(width, int(cut.image.width() / cut.image.devicePixelRatio()));
        height += captionHeight + int(cut.image.height() / cut.image.devicePixelRatio()) + 10;
    }
    QImage out(QSize(width + 20, height + 10), QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.setPen(ink);
    int y = 10;
    for (const Cut& cut : cuts) {
        painter.drawText(QRect(10, y, width, captionHeight), Qt::AlignLeft | Qt::AlignVCenter, cut.caption);
        y += captionHeight;
        painter.drawImage(QPoint(10, y), cut.image);
        y += int(cut.image.height() / cut.image.devicePixelRatio()) + 10;
    }
    return out;
}

// WindowContent's own show() takes the engine state; this is the widget's.
void showAt(QWidget& window)
{
    window.resize(1000, 720);
    window.show();
}

template <typename T>
T* named(QWidget& root, const char* name)
{
    return root.findChild<T*>(QString::fromLatin1(name));
}

std::vector<Cut> pairingCuts(Scheme scheme, const QTemporaryDir& work)
{
    const QString storage = work.filePath(QStringLiteral("focus-pairing.json"));
    QFile file(storage);
    file.open(QIODevice::WriteOnly);
    file.write("{}");
    file.close();
    kamuro::SimulatedHost host(storage);
    kamuro::Engine engine(kamuro::EngineDeps{host, {}, {}, {}, {}});
    QCoro::waitFor(engine.load());
    kamuro::ui::WindowContent window(engine, scheme);
    showAt(window);
    shots::waitUntil([] { return false; }, 300);
    named<QLineEdit>(window, "codeField")->setText(QStringLiteral("123 456"));
    std::vector<Cut> cuts;
    cuts.push_back(focusCut(window, named<QLineEdit>(window, "codeField"), QStringLiteral("Поле кода")));
    cuts.push_back(
        focusCut(window, named<QPushButton>(window, "pairButton"), QStringLiteral("Основная кнопка «Подключить»")));
    cuts.push_back(focusCut(window, named<QWidget>(window, "serverToggle"), QStringLiteral("«Адрес сервера»")));
    return cuts;
}

// On the machine's own host, so the about view has its autostart card.
std::vector<Cut> mainCuts(Scheme scheme, const QTemporaryDir& work)
{
    kamuro::host::NativeServices services(work.filePath(QStringLiteral("focus-data")).toStdString());
    const Json config{{"config", {{"printers", Json::parse(kPrinters)}}}, {"workspace", {{"labelSize", "58x40"}}}};
    services.stateWrite("link", shots::sampleLink().dump());
    services.stateWrite("config", config.dump());
    services.secretSet(std::string("dev-7.0123456789abcdef"));
    kamuro::NativeHost host(services);
    kamuro::Engine engine(kamuro::EngineDeps{host, {}, {}, {}, {}});
    QCoro::waitFor(engine.load());
    bool autostart = true;
    kamuro::ui::AboutActions actions;
    actions.checkForUpdates = [] {};
    actions.autostartEnabled = [&autostart] { return autostart; };
    actions.setAutostart = [&autostart](bool on) { autostart = on; };
    kamuro::ui::WindowContent window(engine, scheme, actions);
    showAt(window);
    shots::waitUntil([] { return false; }, 300);
    kamuro::ui::MainScreen* screen = window.mainScreen();

    std::vector<Cut> cuts;
    screen->setActiveTab(TabKey::Printers);
    shots::waitUntil([] { return false; }, 200);
    cuts.push_back(focusCut(window, named<QPushButton>(window, "tab-printers"), QStringLiteral("Вкладка")));
    cuts.push_back(
        focusCut(window, named<QPushButton>(window, "testPrint"), QStringLiteral("Основная кнопка карточки")));
    cuts.push_back(focusCut(window, named<QPushButton>(window, "preview"), QStringLiteral("Кнопка карточки")));

    screen->setActiveTab(TabKey::View);
    shots::waitUntil([] { return false; }, 200);
    cuts.push_back(focusCut(window, named<QComboBox>(window, "density"), QStringLiteral("Выбор плотности")));
    cuts.push_back(focusCut(window, named<QPushButton>(window, "chooseFile"), QStringLiteral("Выбор файла")));

    screen->setActiveTab(TabKey::About);
    shots::waitUntil([] { return false; }, 200);
    if (auto* box = named<QCheckBox>(window, "autostartBox"))
        cuts.push_back(focusCut(window, box, QStringLiteral("Флажок")));
    named<QPushButton>(window, "unpairAsk")->click();
    shots::waitUntil([] { return false; }, 100);
    cuts.push_back(focusCut(window, named<QPushButton>(window, "unpairConfirm"), QStringLiteral("Опасная кнопка")));
    return cuts;
}

// The printer card's preview opened from the keyboard: Space on the
// focused button, then the picture of the window with the box open.
void dialogPicture(const QString& folder, Scheme scheme, const QTemporaryDir& work)
{
    const QString storage = work.filePath(QStringLiteral("focus-dialog.json"));
    const Json config{{"config", {{"printers", Json::parse(kPrinters)}}}, {"workspace", {{"labelSize", "58x40"}}}};
    shots::writeStorage(storage, Json{{"config", config}});
    kamuro::SimulatedHost host(storage);
    kamuro::Engine engine(kamuro::EngineDeps{host, {}, {}, {}, {}});
    QCoro::waitFor(engine.load());
    kamuro::ui::WindowContent window(engine, scheme);
    showAt(window);
    window.mainScreen()->setActiveTab(TabKey::Printers);
    shots::waitUntil([] { return false; }, 300);
    auto* preview = named<QPushButton>(window, "preview");
    window.activateWindow();
    preview->setFocus(Qt::TabFocusReason);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(preview, &press);
    QApplication::sendEvent(preview, &release);
    shots::waitUntil([] { return false; }, 1500);
    shots::save(window, folder, shots::Picture{"dialog-keyboard", 1000, 720}, scheme);
}

} // namespace

void focusPictures(const QString& folder, Scheme scheme, const QTemporaryDir& work)
{
    std::vector<Cut> cuts = pairingCuts(scheme, work);
    for (Cut& cut : mainCuts(scheme, work)) cuts.push_back(std::move(cut));
    const bool dark = scheme == Scheme::Dark;
    const QImage out = sheet(cuts, dark ? QColor(0x18, 0x16, 0x14) : QColor(0xf6, 0xf4, 0xf1),
                             dark ? QColor(0xeb, 0xe7, 0xe3) : QColor(0x1f, 0x23, 0x28));
    out.save(QDir(folder).filePath(QStringLiteral("focus-%1.png").arg(dark ? "dark" : "light")));
    dialogPicture(folder, scheme, work);
}
