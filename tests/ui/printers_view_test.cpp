// The printers view over a real engine: cards from the configuration, the
// spooler's names, and test labels printed and previewed for real.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/hosts/native_host.h"
#include "async/async_event.h"
#include "engine/engine.h"
#include "host/native_services.h"
#include "printer/printer_status_query.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dialog_box.h"
#include "ui/label_image.h"
#include "ui/printer_card.h"
#include "ui/printers_view.h"

namespace kamuro::test {
namespace {

const char* const kPrinters = R"([
  {"id":"zebra","name":"Zebra у пилы","conn":{"kind":"windows","target":"Zebra ZD421"},"profile":{"lang":"zpl"}},
  {"id":"xp","name":"Xprinter","conn":{"kind":"windows","target":"Xprinter"},"profile":{"lang":"tspl","dpi":300}},
  {"id":"net","name":"Сеть","conn":{"kind":"tcp","target":"10.0.0.7:9100"},
   "profile":{"lang":"ezpl","darkness":12,"speed":4,"rotate90":true,"rotate180":true,"raster":true}},
  {"id":"pdf","name":"Офис","conn":{"kind":"pdf","target":""}}
])";

// Printers in each kind of state: the spooler's Xprinter is idle unless
// told otherwise, the network printers answer as scripted by StateRig.
const char* const kStatePrinters = R"([
  {"id":"xp","name":"Xprinter","conn":{"kind":"windows","target":"Xprinter"},"profile":{"lang":"tspl"}},
  {"id":"ready","name":"Готовый","conn":{"kind":"tcp","target":"10.0.0.5:9100"},"profile":{"lang":"tspl"}},
  {"id":"empty","name":"Пустой","conn":{"kind":"tcp","target":"10.0.0.6:9100"},"profile":{"lang":"tspl"}},
  {"id":"silent","name":"Молчун","conn":{"kind":"tcp","target":"10.0.0.8:9100"},"profile":{"lang":"tspl"}},
  {"id":"dir","name":"Папка","conn":{"kind":"file","target":"/labels"},"profile":{"lang":"zpl"}},
  {"id":"pdf","name":"Офис","conn":{"kind":"pdf","target":""}}
])";

// The configuration (and workspace) as a previous run stored them.
std::string storedConfig(const std::string& printers, const std::string& labelSize = "")
{
    Json stored{{"config", Json{{"printers", Json::parse(printers)}}}};
    if (!labelSize.empty()) stored["workspace"] = Json{{"labelSize", labelSize}};
    return stored.dump();
}

QList<ui::PrinterCard*> cards(const ui::PrintersView& view) { return view.findChildren<ui::PrinterCard*>(); }

ui::PrinterCard* card(const ui::PrintersView& view, const std::string& id)
{
    for (ui::PrinterCard* c : cards(view))
        if (c->printer().id == id) return c;
    throw std::runtime_error("no card for " + id);
}

QString statusOf(const ui::PrintersView& view, const std::string& id)
{
    const QLabel* status = child<QLabel>(card(view, id), "printerStatus");
    return status->isHidden() ? QString() : shownText(status);
}

QString textIn(const QWidget* root, const char* name)
{
    const QLabel* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label && !label->isHidden() ? shownText(label) : QString();
}

// The card's state words, "" while hidden.
QString stateOf(const ui::PrintersView& view, const std::string& id) { return textIn(card(view, id), "printerState"); }

// The network printers of kStatePrinters as they answer the TSPL status
// question: one ready, one out of paper; 10.0.0.8 keeps silent.
void scriptStates(FakeHost& host)
{
    const std::string question = statusQuery(PrinterLanguage::Tspl).bytes;
    host.answers[{"10.0.0.5", 9100}][question] = std::string(1, '\0');
    host.answers[{"10.0.0.6", 9100}][question] = "\x04";
}

struct PrintersRig {
    EngineRig rig;
    ui::PrintersView* view = nullptr;
    QWidget window;

    explicit PrintersRig(const std::string& printers = kPrinters, const std::string& labelSize = "")
    {
        scriptStates(rig.host);
        rig.host.state["config"] = storedConfig(printers, labelSize);
        rig.load();
        window.resize(900, 800);
        view = linkedView<ui::PrintersView>(*rig.engine, &window);
        view->resize(900, 800);
        window.show();
        view->entered();
        drainEvents();
    }
};

TEST(PrintersView, ShowsOneCardPerConfiguredPrinter)
{
    PrintersRig r;
    const QString system = ui::systemName();
    struct Case {
        const char* id;
        QString line;
        QString warning;
        bool preview;
    };
    const Case kCases[] = {
        {"zebra", "принтер " + system + ": Zebra ZD421 · ZPL · 203 dpi · тёмность 8 · скорость 3",
         system + " не видит принтер «Zebra ZD421». Есть: Xprinter", true},
        {"xp", "принтер " + system + ": Xprinter · TSPL · 300 dpi · тёмность 8 · скорость 3", "", true},
        {"net",
         "по сети: 10.0.0.7:9100 · EZPL · 203 dpi · тёмность 12 · скорость 4 · повёрнута на 90° · вверх ногами · "
         "коды картинкой",
         "", true},
        {"pdf", "PDF на обычный принтер", "", false},
    };
    ASSERT_EQ(cards(*r.view).size(), 4);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        ui::PrinterCard* shown = card(*r.view, c.id);
        EXPECT_EQ(textIn(shown, "printerLine"), c.line);
        EXPECT_EQ(textIn(shown, "printerWarning"), c.warning);
        EXPECT_EQ(shown->findChild<QPushButton*>(QStringLiteral("preview")) != nullptr, c.preview);
        EXPECT_EQ(child<QPushButton>(shown, "testPrint")->text(), QStringLiteral("Пробная этикетка"));
    }
    EXPECT_EQ(textIn(r.view, "systemPrinters"), system + " видит принтеры: Xprinter");
    EXPECT_EQ(textIn(r.view, "printersEmpty"), QString());
}

TEST(PrintersView, EachCardShowsItsPrintersStateInWordsAndTone)
{
    struct Case {
        const char* id;
        const char* words;
        const char* tone;
        const char* accessible;
        bool note; // "нет состояния…" shown beside the words
    };
    const Case kCases[] = {
        {"xp", "Готов", "ok", "Состояние: Готов", false},
        {"ready", "Готов", "ok", "Состояние: Готов", false},
        {"empty", "Кончились наклейки", "danger", "Состояние: Кончились наклейки", false},
        {"silent", "Не отвечает", "warn", "Состояние: Не отвечает", false},
        {"dir", "—", "muted", "Состояние: нет состояния для этого вида подключения", true},
        {"pdf", "—", "muted", "Состояние: нет состояния для этого вида подключения", true},
    };
    PrintersRig r(kStatePrinters);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        const QLabel* state = child<QLabel>(card(*r.view, c.id), "printerState");
        EXPECT_EQ(stateOf(*r.view, c.id), QString::fromUtf8(c.words));
        EXPECT_EQ(state->property("tone").toString(), QString::fromLatin1(c.tone));
        EXPECT_EQ(state->accessibleName(), QString::fromUtf8(c.accessible));
        EXPECT_EQ(textIn(card(*r.view, c.id), "printerStateNote"),
                  c.note ? QStringLiteral("нет состояния для этого вида подключения") : QString());
    }
    // A state that holds a fault and silence together is the fault.
    EXPECT_STREQ(ui::stateTone(PrinterStatus{{PrinterCondition::HeadOpen, PrinterCondition::Unknown}, ""}), "danger");
    EXPECT_STREQ(ui::stateTone(PrinterStatus{{PrinterCondition::Printing}, ""}), "ok");
    EXPECT_STREQ(ui::stateTone(PrinterStatus{{PrinterCondition::Overheated}, ""}), "warn");
}

// Printers are asked only while the tab is shown in a visible window: at
// once when it becomes so, then at each tick of the refresh timer, which
// runs only then.
TEST(PrintersView, StatesAreReadOnlyWhileTheTabIsShown)
{
    PrintersRig r(kStatePrinters);
    struct Step {
        const char* why;
        std::function<void(PrintersRig&)> act;
        std::size_t questions;      // to network printers, in all
        std::size_t spoolerQueries; // in all
        bool timer;
    };
    const auto tick = [](PrintersRig& rig) { rig.view->refreshStates(); };
    const Step kSteps[] = {
        {"entered", [](PrintersRig&) {}, 3, 1, true},
        {"a tick", tick, 6, 2, true},
        {"window hidden", [](PrintersRig& rig) { rig.window.hide(); }, 6, 2, false},
        {"a tick while hidden", tick, 6, 2, false},
        {"window shown again", [](PrintersRig& rig) { rig.window.show(); }, 9, 3, true},
        {"a tick while minimised",
         [](PrintersRig& rig) {
             rig.window.showMinimized();
             rig.view->refreshStates();
         },
         9, 3, false},
        {"window restored", [](PrintersRig& rig) { rig.window.showNormal(); }, 12, 4, true},
        {"tab left", [](PrintersRig& rig) { rig.view->left(); }, 12, 4, false},
        {"a tick after leaving", tick, 12, 4, false},
        {"entered again", [](PrintersRig& rig) { rig.view->entered(); }, 15, 5, true},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.why);
        step.act(r);
        drainEvents();
        EXPECT_EQ(r.rig.host.queries.size(), step.questions);
        EXPECT_EQ(r.rig.host.statusQueries.size(), step.spoolerQueries);
        EXPECT_EQ(r.view->stateTimer().isActive(), step.timer);
        EXPECT_EQ(r.view->stateTimer().interval(), ui::PrintersView::kStateRefreshMs);
    }
    // Leaving forgets the states; coming back reads them again.
    EXPECT_EQ(stateOf(*r.view, "empty"), QStringLiteral("Кончились наклейки"));
    r.view->left();
    EXPECT_EQ(stateOf(*r.view, "empty"), QString());
}

// The state after a test label is read at once, without waiting for the
// timer: a roll that ran out while printing shows on the card.
TEST(PrintersView, StateIsReadAgainAfterATestLabel)
{
    PrintersRig r(kStatePrinters);
    ASSERT_EQ(stateOf(*r.view, "xp"), QStringLiteral("Готов"));
    r.rig.host.onPrintRaw = [&] { r.rig.host.printerStatuses["Xprinter"] = {"idle", {"media-empty-error"}, true, {}}; };
    const std::size_t asked = r.rig.host.statusQueries.size();
    child<QPushButton>(card(*r.view, "xp"), "testPrint")->click();
    ASSERT_TRUE(eventually([&] { return !statusOf(*r.view, "xp").startsWith(QStringLiteral("Печатаю")); }));
    drainEvents();
    EXPECT_EQ(r.rig.host.statusQueries.size(), asked + 3) << "the job's two questions, then the card's";
    EXPECT_EQ(stateOf(*r.view, "xp"), QStringLiteral("Кончились наклейки"));
    EXPECT_EQ(child<QLabel>(card(*r.view, "xp"), "printerState")->property("tone").toString(),
              QStringLiteral("danger"));
}

// A host whose network printers answer only once `release` fires.
struct HeldHost : FakeHost {
    AsyncEvent release;
    int started = 0; // questions begun, answered or not
    QCoro::Task<std::string> tcpQuery(std::string host, int port, std::string query, AnswerEnd end) override
    {
        ++started;
        AsyncEvent held = release;
        co_await held;
        std::string answer = co_await FakeHost::tcpQuery(host, port, query, end);
        co_return answer;
    }
};

// A printer still being asked is not asked again, and a view gone before
// the answer came is not called with it.
TEST(PrintersView, AReadInFlightIsNeverDoubledNorOutlivedByItsView)
{
    HeldHost host;
    scriptStates(host);
    host.state["config"] = storedConfig(
        R"([{"id":"ready","name":"Готовый","conn":{"kind":"tcp","target":"10.0.0.5:9100"},"profile":{"lang":"tspl"}}])");
    Engine engine(EngineDeps{host, {}, {}, {}, {}});
    ASSERT_TRUE(finish(engine.load()));
    EngineLink link(engine);
    auto view = std::make_unique<ui::PrintersView>(link);
    view->show();
    view->entered();
    drainEvents();
    view->refreshStates();
    view->left();
    view->entered(); // a new showing, the old read still unanswered
    drainEvents();
    EXPECT_EQ(host.started, 1);
    EXPECT_EQ(stateOf(*view, "ready"), QString());

    host.release.fire();
    drainEvents();
    EXPECT_EQ(stateOf(*view, "ready"), QString()) << "the answer belongs to the showing that was left";
    view->refreshStates();
    drainEvents();
    EXPECT_EQ(host.started, 2);
    EXPECT_EQ(stateOf(*view, "ready"), QStringLiteral("Готов"));

    host.release = AsyncEvent();
    view->refreshStates();
    drainEvents();
    EXPECT_EQ(host.started, 3);
    view.reset();
    host.release.fire();
    drainEvents(); // the answer finds no view, and nothing is called
    EXPECT_EQ(host.queries.size(), 3u) << "the last read was answered after the view was gone";
}

TEST(PrintersView, NamesTheLabelSizeAndTheEmptyList)
{
    struct Case {
        const char* labelSize; // "" for no workspace
        const char* printers;
        const char* size;
        bool empty;
    };
    const Case kCases[] = {
        {"", "[]", "58×40 мм", true},
        {"100x70", kPrinters, "100×70 мм", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        PrintersRig r(c.printers, c.labelSize);
        EXPECT_EQ(textIn(r.view, "printersHint"),
                  QStringLiteral("Принтеры этого компьютера настраиваются в KAMURO: Цех → Настройки → Компьютеры "
                                 "цеха (язык принтера, плотность 203/300 dpi, тёмность, отступы). Размер наклейки — ") +
                      QString::fromUtf8(c.size) + QStringLiteral(" (настройки цеха)."));
        EXPECT_EQ(textIn(r.view, "printersEmpty"),
                  c.empty ? QStringLiteral("Принтеров ещё нет — добавьте в KAMURO.") : QString());
    }
}

TEST(PrintersView, NoWarningWhenTheSpoolerListsNothing)
{
    EngineRig rig;
    rig.host.printerNames.clear();
    rig.host.state["config"] = storedConfig(kPrinters);
    rig.load();
    EngineLink link(*rig.engine);
    ui::PrintersView view(link);
    view.entered();
    drainEvents();
    EXPECT_EQ(textIn(card(view, "zebra"), "printerWarning"), QString());
    EXPECT_EQ(textIn(&view, "systemPrinters"), ui::systemName() + QStringLiteral(" видит принтеры: —"));
}

TEST(PrintersView, TestPrintShowsItsOutcomeThroughPublications)
{
    struct Case {
        const char* id;
        const char* failing; // host operation made to fail, or ""
        const char* status;  // the shown status begins with it
    };
    const Case kCases[] = {
        {"xp", "", "✓ 1 этикетка (TSPL, 300 dpi)"},
        {"net", "tcpSend", "✗ Принтер не принимает соединение (Connection refused (os error 111))"},
        {"zebra", "printRaw", "✗ Connection refused (os error 111)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        PrintersRig r;
        if (*c.failing) r.rig.host.failures[c.failing] = "Connection refused (os error 111)";
        QPushButton* button = child<QPushButton>(card(*r.view, c.id), "testPrint");
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return); // the keyboard alone will do
        ASSERT_TRUE(eventually([&] { return !statusOf(*r.view, c.id).startsWith(QStringLiteral("Печатаю")); }));
        EXPECT_TRUE(statusOf(*r.view, c.id).startsWith(QString::fromUtf8(c.status)))
            << statusOf(*r.view, c.id).toStdString();
        // A publication redraws the view and keeps the outcome.
        ui::PrinterCard* before = card(*r.view, c.id);
        r.rig.engine->emit();
        EXPECT_EQ(card(*r.view, c.id), before);
        EXPECT_TRUE(statusOf(*r.view, c.id).startsWith(QString::fromUtf8(c.status)));
        // Leaving the tab forgets outcomes and the spooler's names.
        r.view->left();
        EXPECT_EQ(statusOf(*r.view, c.id), QString());
        EXPECT_EQ(textIn(r.view, "systemPrinters"), ui::systemName() + QStringLiteral(" видит принтеры: —"));
    }
}

TEST(PrintersView, TestPrintIntoAFolderWritesTheFile)
{
    QTemporaryDir data;
    QTemporaryDir folder;
    host::NativeServices services(data.path().toStdString());
    services.stateWrite("config", storedConfig(R"([{"id":"f","name":"Проверка","conn":{"kind":"file","target":")" +
                                               folder.path().toStdString() + R"("},"profile":{"lang":"zpl"}}])"));
    NativeHost host(services);
    Engine engine(EngineDeps{host, {}, {}, {}, {}});
    ASSERT_TRUE(finish(engine.load()));
    EngineLink link(engine);
    ui::PrintersView view(link);
    view.entered();
    QPushButton* button = child<QPushButton>(card(view, "f"), "testPrint");
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(statusOf(view, "f"), QStringLiteral("Печатаю…"));
    ASSERT_TRUE(eventually([&] { return statusOf(view, "f") != QStringLiteral("Печатаю…"); }));
    EXPECT_TRUE(statusOf(view, "f").startsWith(QStringLiteral("✓ 1 этикетка (ZPL, 203 dpi)")))
        << statusOf(view, "f").toStdString();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString()))
        files += entry.path().extension() == ".zpl" && entry.file_size() > 0;
    EXPECT_EQ(files, 1);
}

TEST(PrintersView, PreviewShowsTheTestLabelAtThePrintersDensity)
{
    struct Case {
        const char* id;
        const char* title;
        const char* summary;
    };
    const Case kCases[] = {
        {"zebra", "Пробная этикетка — Zebra у пилы", "ZPL · 1 этикетка · 464×320 точек (58×40 мм)"},
        {"xp", "Пробная этикетка — Xprinter", "TSPL · 1 этикетка · 696×480 точек (58×40 мм)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        PrintersRig r;
        child<QPushButton>(card(*r.view, c.id), "preview")->click();
        QApplication::processEvents();
        auto* box = r.window.findChild<ui::DialogBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(textIn(box, "dialogTitle"), QString::fromUtf8(c.title));
        EXPECT_EQ(textIn(box, "previewSummary"), QString::fromUtf8(c.summary));
        EXPECT_EQ(box->findChildren<ui::LabelImage*>().size(), 1);
        EXPECT_TRUE(r.rig.host.printed.empty()); // nothing is sent anywhere
        EXPECT_EQ(r.view->dialog(), box);

        // Leaving the tab closes the preview with the rest of the view's state.
        r.view->left();
        EXPECT_EQ(r.view->dialog(), nullptr);
        EXPECT_FALSE(box->isVisible());
    }
}

// A workspace label size no label can be made at leaves nothing to test
// with: neither button shows anything, and the card keeps its last outcome.
TEST(PrintersView, WithoutATestLabelTheButtonsShowNothing)
{
    PrintersRig r(kPrinters, "большая");
    for (const char* id : {"xp", "zebra"}) {
        SCOPED_TRACE(id);
        child<QPushButton>(card(*r.view, id), "testPrint")->click();
        drainEvents();
        EXPECT_EQ(statusOf(*r.view, id), QString());
        child<QPushButton>(card(*r.view, id), "preview")->click();
        QApplication::processEvents();
        EXPECT_EQ(r.window.findChild<ui::DialogBox*>(), nullptr);
        EXPECT_EQ(r.view->dialog(), nullptr);
    }
    EXPECT_TRUE(r.rig.host.printed.empty());
}

TEST(EnterKey, ClicksTheFocusedButton)
{
    struct Case {
        Qt::Key key;
        bool clicks;
    };
    const Case kCases[] = {{Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Space, true}, {Qt::Key_A, false}};
    PrintersRig r;
    QPushButton* button = child<QPushButton>(card(*r.view, "zebra"), "preview");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        int clicks = 0;
        auto connection = QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        button->setFocus();
        QTest::keyClick(button, c.key);
        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
        QObject::disconnect(connection);
        for (auto* box : r.window.findChildren<ui::DialogBox*>()) box->dismiss();
    }
}

// The printer list the system could not give is said in Russian above the
// list line: the print service not running by name, any other failure
// with the host's text after it. Leaving the tab forgets it.
TEST(PrintersView, SaysWhenThePrintServiceIsNotRunning)
{
    struct Case {
        const char* failure; // of the host's printers(); "" for none
        const char* shown;   // "" for a hidden line
    };
    const Case kCases[] = {
        {"the print service (CUPS) is not running: no scheduler answers at /run/cups/cups.sock (Bad file descriptor)",
         "Служба печати не запущена — принтеры не видны (the print service (CUPS) is not running: no scheduler "
         "answers at /run/cups/cups.sock (Bad file descriptor))"},
        {"Forbidden", "Служба печати не ответила — принтеры не видны: Forbidden"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.failure);
        EngineRig rig;
        if (*c.failure) rig.host.failures["printers"] = c.failure;
        rig.host.state["config"] = storedConfig(kPrinters);
        rig.load();
        EngineLink link(*rig.engine);
        ui::PrintersView view(link);
        view.show();
        view.entered();
        drainEvents();
        const QLabel* line = child<QLabel>(&view, "spoolerFailure");
        EXPECT_EQ(line->isVisible(), *c.shown != '\0');
        EXPECT_EQ(shownText(line), QString::fromUtf8(c.shown));
        view.left();
        EXPECT_FALSE(line->isVisible());
    }
}

TEST(PrintersView, CardButtonsAreNamedWithTheirPrinter)
{
    struct Case {
        const char* id;
        const char* testPrint;
        const char* preview; // "" when the card has none
    };
    const Case kCases[] = {
        {"zebra", "Пробная этикетка — Zebra у пилы", "Предпросмотр — Zebra у пилы"},
        {"net", "Пробная этикетка — Сеть", "Предпросмотр — Сеть"},
        {"pdf", "Пробная этикетка — Офис", ""},
    };
    PrintersRig r;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        ui::PrinterCard* shown = card(*r.view, c.id);
        EXPECT_EQ(child<QPushButton>(shown, "testPrint")->accessibleName(), QString::fromUtf8(c.testPrint));
        auto* preview = shown->findChild<QPushButton*>(QStringLiteral("preview"));
        EXPECT_EQ(preview ? preview->accessibleName() : QString(), QString::fromUtf8(c.preview));
    }
}

} // namespace
} // namespace kamuro::test
