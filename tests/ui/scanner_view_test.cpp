// The scanner view over a real engine and a portal answering from memory:
// every typed code reaches the engine's stored queue at once and the portal
// once and in order, even when the portal stalls and the program quits; the
// list keeps the newest 50, bad answers show in the danger colour; the field
// takes the focus back unless the keyboard moved it; and a PC without a
// station is told so.

#include <memory>

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>

#include "engine/engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/scanner_view.h"
#include "ui/theme.h"

namespace kamuro::test {
namespace {

using ui::ScannerView;
constexpr const char* kScan = "api/device/scan";

// A paired engine whose configuration names `station` (null: none).
void loadWithStation(EngineRig& rig, const Json& station)
{
    const Json config{{"printers", Json::array()}, {"machines", Json::array()}, {"station", station}};
    rig.host.state["config"] = Json{{"config", config}}.dump();
    rig.loadPaired();
}

// A paired PC at a station with the scanner tab shown; the portal counts
// every scan as a box unless a test queues another answer.
struct ScanDesk {
    EngineRig rig;
    std::unique_ptr<ScannerView> view;
    QLineEdit* field = nullptr;

    explicit ScanDesk(const Json& station = "saw")
    {
        loadWithStation(rig, station);
        rig.portal.answer("api/device/scan", FakePortal::Answer{200, R"({"box":{"code":"B-7"}})"});
        view.reset(linkedView<ScannerView>(*rig.engine));
        view->setStyleSheet(ui::styleSheet(ui::Scheme::Light));
        view->show();
        view->entered();
        field = child<QLineEdit>(view.get(), "scanField");
    }
};

std::string code(int i)
{
    std::string digits = std::to_string(i);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "0012x" + digits + "x1";
}

// Types a code as a scanner does: key by key, then Enter.
void scanKeys(QLineEdit* field, const std::string& text)
{
    QTest::keyClicks(field, QString::fromStdString(text));
    QTest::keyClick(field, Qt::Key_Return);
}

std::vector<std::string> sentCodes(const EngineRig& rig)
{
    std::vector<std::string> codes;
    for (const auto& request : rig.portal.requestsTo(kScan)) codes.push_back(request.body.value("raw", ""));
    return codes;
}

// The result lines in the order shown, top to bottom.
QList<QLabel*> resultLines(const ScannerView& view)
{
    QList<QLabel*> lines;
    const QLayout* list = child<QWidget>(&view, "scanResults")->layout();
    for (int i = 0; i < list->count(); ++i) {
        if (auto* line = qobject_cast<QLabel*>(list->itemAt(i)->widget())) lines.push_back(line);
    }
    return lines;
}

TEST(ScannerView, EveryTypedCodeReachesThePortalOnceInOrder)
{
    struct Case {
        const char* name;
        int pauseMs; // between one code's Enter and the next code's first key
    };
    // Back to back, every Enter arrives while the scan before it still
    // waits for the portal.
    const Case kCases[] = {{"30 ms apart", 30}, {"back to back", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScanDesk desk;
        auto& [rig, view, field] = desk;
        std::vector<std::string> typed;
        for (int i = 1; i <= 20; ++i) {
            typed.push_back(code(i));
            scanKeys(field, typed.back());
            EXPECT_TRUE(field->text().isEmpty());
            if (c.pauseMs > 0) QTest::qWait(c.pauseMs);
        }
        EXPECT_EQ(view->results().size(), typed.size()) << "each line shown at once";
        ASSERT_TRUE(eventually([&] { return !view->sending(); }));
        EXPECT_EQ(sentCodes(rig), typed);
        EXPECT_EQ(view->results().front().raw, typed.back());
        EXPECT_EQ(view->results().back().raw, typed.front());
    }
}

// A worker clicks elsewhere in the window: the field has the focus back a
// moment later, so the next scan is not typed into the void; once the tab
// is left it stays where it went.
// The scanner tab in an active window with two other fields to move to.
struct FocusDesk {
    EngineRig rig;
    QWidget window;
    ScannerView* view = nullptr;
    QLineEdit* field = nullptr;
    QLineEdit* elsewhere = nullptr;
    QLineEdit* further = nullptr;

    // False when the window never became active.
    bool open()
    {
        loadWithStation(rig, "saw");
        view = linkedView<ScannerView>(*rig.engine, &window);
        elsewhere = new QLineEdit(&window);
        further = new QLineEdit(&window);
        elsewhere->move(0, 400);
        further->move(0, 440);
        window.resize(600, 500);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) return false;
        view->entered();
        field = child<QLineEdit>(view, "scanField");
        return field->hasFocus();
    }
};

TEST(ScannerView, TheFieldTakesTheFocusBackWhileTheTabIsShown)
{
    FocusDesk desk;
    ASSERT_TRUE(desk.open());
    desk.elsewhere->setFocus();
    EXPECT_FALSE(desk.field->hasFocus());
    EXPECT_TRUE(eventually([&] { return desk.field->hasFocus(); }));

    desk.view->left();
    desk.elsewhere->setFocus();
    QTest::qWait(2 * ScannerView::kRefocusMs);
    EXPECT_TRUE(desk.elsewhere->hasFocus());
}

std::vector<std::string> storedCodes(const EngineRig& rig)
{
    std::vector<std::string> codes;
    for (const Json& scan : rig.host.stored("scans")) codes.push_back(scan.value("raw", ""));
    return codes;
}

// A portal that takes the scans and never answers: each code is stored and
// shown the moment Enter is pressed; the program quits with all three
// unanswered, and the next run sends them, in order, after its first poll.
TEST(ScannerView, CodesTypedWhileThePortalStallsSurviveAQuit)
{
    ScanDesk desk;
    auto& [rig, view, field] = desk;
    rig.portal.answer(kScan, FakePortal::Answer{.silent = true});
    const std::vector<std::string> typed{code(1), code(2), code(3)};
    for (const std::string& typedCode : typed) scanKeys(field, typedCode);

    ASSERT_EQ(resultLines(*view).size(), 3);
    EXPECT_EQ(shownText(resultLines(*view).front()),
              QString::fromStdString(code(3)) + QStringLiteral(" — ") + QString::fromUtf8(ScannerView::kSendingText));
    EXPECT_TRUE(eventually([&] { return storedCodes(rig) == typed; }));
    EXPECT_EQ(rig.engine->state().waiting.scans, 3u);
    const auto firstRun = rig.portal.requestsTo(kScan);

    view.reset(); // "Выйти": the window and the engine go as they are
    rig.restart();
    rig.portal.answer(kScan, FakePortal::Answer{200, R"({"box":{"code":"B-7"}})"});
    rig.loadPaired();
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    const auto all = rig.portal.requestsTo(kScan);
    ASSERT_EQ(all.size(), firstRun.size() + 3);
    for (std::size_t i = 0; i < 3; ++i) {
        const Json& sent = all[firstRun.size() + i].body;
        EXPECT_EQ(sent["raw"], typed[i]);
        EXPECT_EQ(sent["clientId"], firstRun[i].body["clientId"]) << "the same scan, not a new one";
    }
    EXPECT_TRUE(storedCodes(rig).empty());
}

// Scans typed before the portal refused the credential are kept: once the
// PC is paired again with the same workspace, the tab lists them as
// waiting, newest on top, until the next poll sends them.
TEST(ScannerView, ScansKeptAfterARefusedCredentialShowAsWaiting)
{
    ScanDesk desk;
    auto& [rig, view, field] = desk;
    rig.portal.answer(kScan, FakePortal::Answer{.noAnswer = true});
    std::vector<std::string> typed;
    for (int i = 1; i <= 5; ++i) typed.push_back(code(i));
    for (const std::string& typedCode : typed) scanKeys(field, typedCode);
    EXPECT_TRUE(eventually([&] { return !view->sending(); }));
    rig.portal.queue(kScan, FakePortal::Answer{401, ""});
    typed.push_back(code(6));
    scanKeys(field, typed.back());
    EXPECT_TRUE(eventually([&] { return !rig.engine->state().link; }));
    view->left(); // the pairing screen takes the window

    rig.portal.queue(
        "api/device/pair",
        FakePortal::Answer{200, R"({"device":{"id":"d2","name":"ПК"},"key":"k","workspace":{"name":"Цех"}})"});
    rig.run(rig.engine->pair("123456", rig.portal.base()));
    view->entered();
    const QList<QLabel*> lines = resultLines(*view);
    ASSERT_EQ(lines.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(shownText(lines[i]),
                  QString::fromStdString(typed[5 - i]) + QStringLiteral(" — ") + QString::fromUtf8(kScanQueuedText));
    }
    EXPECT_EQ(rig.engine->state().waiting.scans, 6u);

    rig.portal.answer(kScan, FakePortal::Answer{200, R"({"box":{"code":"B-7"}})"});
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    EXPECT_TRUE(storedCodes(rig).empty());
    view->left();
    view->entered();
    EXPECT_TRUE(resultLines(*view).isEmpty()) << "sent: no longer waiting";
}

// The field takes the focus back after a click elsewhere, but not when the
// keyboard moved it on: a person using Tab, Shift+Tab or a shortcut must be
// able to leave the field.
TEST(ScannerView, OnlyAFocusTheKeyboardDidNotMoveIsTakenBack)
{
    struct Case {
        const char* name;
        Qt::FocusReason reason;
        bool takenBack;
    };
    const Case kCases[] = {
        {"click", Qt::MouseFocusReason, true},        {"other", Qt::OtherFocusReason, true},
        {"Tab", Qt::TabFocusReason, false},           {"Shift+Tab", Qt::BacktabFocusReason, false},
        {"shortcut", Qt::ShortcutFocusReason, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FocusDesk desk;
        ASSERT_TRUE(desk.open());
        desk.elsewhere->setFocus(c.reason);
        QTest::qWait(2 * ScannerView::kRefocusMs);
        EXPECT_EQ(desk.field->hasFocus(), c.takenBack);
    }
}

// Clicked away, then on with Tab before the refocus: the keyboard has the
// last word.
TEST(ScannerView, ATabAfterAClickKeepsTheFocusWhereItWent)
{
    FocusDesk desk;
    ASSERT_TRUE(desk.open());
    desk.elsewhere->setFocus(Qt::MouseFocusReason);
    desk.further->setFocus(Qt::TabFocusReason);
    QTest::qWait(2 * ScannerView::kRefocusMs);
    EXPECT_TRUE(desk.further->hasFocus());
}

TEST(ScannerView, TheFiftyFirstScanPushesOutTheOldest)
{
    ScanDesk desk("edge");
    auto& [rig, view, field] = desk;
    for (int i = 1; i <= 51; ++i) scanKeys(field, code(i));
    ASSERT_TRUE(eventually([&] { return rig.portal.requestsTo(kScan).size() == 51 && !view->sending(); }));

    ASSERT_EQ(view->results().size(), std::size_t(ScannerView::kShownResults));
    const QList<QLabel*> lines = resultLines(*view);
    ASSERT_EQ(lines.size(), 50);
    EXPECT_EQ(shownText(lines.front()), QString::fromStdString(code(51) + " — Короб B-7"));
    EXPECT_EQ(shownText(lines.back()), QString::fromStdString(code(2) + " — Короб B-7"));
}

TEST(ScannerView, BlankEnterSendsNothing)
{
    const char* const kBlanks[] = {"", "   ", " \t "};
    for (const char* blank : kBlanks) {
        SCOPED_TRACE(blank);
        ScanDesk desk;
        desk.field->setText(QString::fromLatin1(blank));
        QTest::keyClick(desk.field, Qt::Key_Return);
        drainEvents();
        EXPECT_TRUE(desk.field->text().isEmpty());
        EXPECT_TRUE(desk.rig.portal.requestsTo(kScan).empty());
        EXPECT_TRUE(desk.view->results().empty());
    }
}

TEST(ScannerView, LinesShowTheAnswerInItsColour)
{
    struct Case {
        const char* name;
        FakePortal::Answer answer;
        QString line;
        bool bad;
    };
    const Case kCases[] = {
        {"counted box", {200, R"({"box":{"code":"B-7"}})"}, QStringLiteral("0012x003x1 — Короб B-7"), false},
        {"rejected", {404, R"({"error":"no_part"})"}, QStringLiteral("0012x003x1 — Нет такой детали"), true},
        {"offline", {0, "", true}, QStringLiteral("0012x003x1 — Нет связи — скан сохранён, уйдёт сам"), false},
    };
    const ui::Palette& colours = ui::palette(ui::Scheme::Light);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScanDesk desk;
        desk.rig.portal.queue(kScan, c.answer);
        scanKeys(desk.field, " 0012x003x1 ");
        ASSERT_TRUE(eventually([&] { return !desk.view->sending(); }));
        ASSERT_EQ(resultLines(*desk.view).size(), 1);
        QLabel* line = resultLines(*desk.view).front();
        line->ensurePolished();
        EXPECT_EQ(shownText(line), c.line);
        EXPECT_EQ(line->palette().color(QPalette::WindowText), c.bad ? colours.danger : colours.ink);
    }
}

TEST(ScannerView, NamesTheStationOrSaysThereIsNone)
{
    struct Case {
        Json station;
        QString shown; // "" when the no-station text stands alone
    };
    const Case kCases[] = {
        {"cnc",
         QStringLiteral(
             "Участок: ЧПУ. Сканер USB печатает код сюда и нажимает Enter — деталь засчитывается на этом участке.")},
        {nullptr, QString()},
        {"Saw", QString()}, // codes are case-sensitive
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.station.dump());
        EngineRig rig;
        loadWithStation(rig, c.station);
        QWidget window;
        auto* view = linkedView<ScannerView>(*rig.engine, &window);
        window.show();
        const bool station = !c.shown.isEmpty();
        EXPECT_EQ(child<QLineEdit>(view, "scanField")->isVisible(), station);
        EXPECT_EQ(child<QLabel>(view, "noStation")->isVisible(), !station);
        if (station) {
            EXPECT_EQ(shownText(child<QLabel>(view, "stationLine")), c.shown);
        } else {
            EXPECT_EQ(shownText(child<QLabel>(view, "noStation")),
                      QStringLiteral("Участок для сканов у этого компьютера не выбран. В KAMURO: Цех → Настройки → "
                                     "Компьютеры цеха → «Сканы с этого компьютера»."));
        }
    }
}

TEST(ScannerView, KeepsItsListThroughPublicationsAndForgetsItWhenLeft)
{
    ScanDesk desk;
    auto& [rig, view, field] = desk;
    scanKeys(field, "0012x001x1");
    ASSERT_TRUE(eventually([&] { return !view->sending(); }));
    ASSERT_EQ(view->results().size(), 1u);
    QTest::keyClicks(field, "0012x0");
    rig.engine->emit();
    EXPECT_EQ(view->results().size(), 1u);
    EXPECT_EQ(field->text(), QStringLiteral("0012x0"));

    view->left();
    EXPECT_TRUE(view->results().empty());
    EXPECT_TRUE(resultLines(*view).isEmpty());
    EXPECT_TRUE(field->text().isEmpty());
}

} // namespace
} // namespace kamuro::test
