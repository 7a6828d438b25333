// The window's content over a real engine: which screen shows, the header's
// texts, the update banner, the tab kept across unpairing, the views told
// when they are entered and left, and the window used from the keyboard.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "engine/engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/about_view.h"
#include "ui/dialog_box.h"
#include "ui/file_viewer_view.h"
#include "ui/jobs_view.h"
#include "ui/machines_view.h"
#include "ui/main_screen.h"
#include "ui/printer_card.h"
#include "ui/printers_view.h"
#include "ui/scanner_view.h"
#include "ui/support_button.h"
#include "ui/tab_view.h"
#include "ui/unpair_card.h"
#include "ui/window_content.h"

namespace kamuro::test {
namespace {

using ui::Scheme;
using ui::TabKey;
using ui::WindowContent;

const char* const kPairAnswer =
    R"({"device":{"id":"d1","name":"ЦЕХ-1"},"key":"k1","workspace":{"name":"Цех на Садовой"}})";

Json records(int count, const std::function<Json(int)>& make)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(make(i));
    return list;
}

Json acks(int count)
{
    return records(count, [](int i) {
        return Json{
            {"id", "job-" + std::to_string(i)}, {"ok", true}, {"detail", "ok"}, {"at", "2026-12-13T09:00:00.000Z"}};
    });
}

Json scans(int count)
{
    return records(count, [](int i) {
        return Json{{"clientId", "c" + std::to_string(i)},
                    {"raw", "0012x001x1"},
                    {"action", "done"},
                    {"at", "2026-12-13T09:00:00.000Z"}};
    });
}

TEST(WindowContent, HeaderNamesThePlaceTheConnectionAndWhatWaits)
{
    enum class Poll { None, Ok, NoAnswer };
    struct Case {
        const char* name;
        Json linkWorkspace;
        Json lastWorkspace; // the stored "config"'s workspace; null: none
        int acks, scans;
        Poll poll;
        QString place, status;
        QColor statusColour;
    };
    const ui::Palette& colours = ui::palette(Scheme::Light);
    const Case kCases[] = {
        {"two results waiting", Json{{"name", "Цех на Садовой"}}, nullptr, 2, 0, Poll::None,
         QStringLiteral("Мастерская «Цех на Садовой» · компьютер «ЦЕХ-1»"),
         QStringLiteral("● Нет связи с KAMURO — задания ждут на сервере · ждут отправки: ответов 2, сканов 0"),
         colours.warn},
        {"nothing waiting", Json{{"name", "Цех на Садовой"}}, nullptr, 0, 0, Poll::None,
         QStringLiteral("Мастерская «Цех на Садовой» · компьютер «ЦЕХ-1»"),
         QStringLiteral("● Нет связи с KAMURO — задания ждут на сервере"), colours.warn},
        {"scans only, workspace from the last poll", Json{{"name", ""}}, Json{{"name", "Цех (стенд)"}}, 0, 3,
         Poll::None, QStringLiteral("Мастерская «Цех (стенд)» · компьютер «ЦЕХ-1»"),
         QStringLiteral("● Нет связи с KAMURO — задания ждут на сервере · ждут отправки: ответов 0, сканов 3"),
         colours.warn},
        {"no workspace name anywhere", Json::object(), nullptr, 0, 0, Poll::None,
         QStringLiteral("Мастерская «—» · компьютер «ЦЕХ-1»"),
         QStringLiteral("● Нет связи с KAMURO — задания ждут на сервере"), colours.warn},
        {"online", Json{{"name", "Цех на Садовой"}}, nullptr, 0, 0, Poll::Ok,
         QStringLiteral("Мастерская «Цех на Садовой» · компьютер «ЦЕХ-1»"), QStringLiteral("● На связи с KAMURO"),
         colours.ok},
        {"offline with the reason", Json{{"name", "Цех на Садовой"}}, nullptr, 1, 0, Poll::NoAnswer,
         QStringLiteral("Мастерская «Цех на Садовой» · компьютер «ЦЕХ-1»"),
         QStringLiteral("● Нет связи с KAMURO — задания ждут на сервере (Failed to fetch)"
                        " · ждут отправки: ответов 1, сканов 0"),
         colours.warn},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.host.state["link"] = Json{
            {"server", rig.portal.base()},
            {"deviceId", "d1"},
            {"deviceName", "ЦЕХ-1"},
            {"workspace",
             c.linkWorkspace}}.dump();
        rig.host.secret = "d1.k1";
        rig.host.state["acks"] = acks(c.acks).dump();
        rig.host.state["scans"] = scans(c.scans).dump();
        if (!c.lastWorkspace.is_null()) {
            rig.host.state["config"] = Json{{"config", Json::object()}, {"workspace", c.lastWorkspace}}.dump();
        }
        rig.load();
        WindowContent window(*rig.engine, Scheme::Light);
        if (c.poll == Poll::Ok) rig.run(rig.engine->pollOnce(0));
        if (c.poll == Poll::NoAnswer) {
            rig.portal.answer("api/device/poll", FakePortal::Answer{0, "", true});
            auto loop = rig.engine->run();
            rig.clock.runUntil([&] { return !rig.engine->state().error.empty(); });
            rig.engine->stop();
            rig.clock.finishAll();
        }

        ASSERT_TRUE(window.showsMainScreen());
        EXPECT_EQ(shownText(child<QLabel>(&window, "headerPlace")), c.place);
        EXPECT_EQ(shownText(child<QLabel>(&window, "headerStatus")), c.status);
        EXPECT_TRUE(child<QLabel>(&window, "headerStatus")->text().contains(c.statusColour.name()));
    }
}

TEST(WindowContent, UpdateBannerShowsOnlyWhileInstalling)
{
    EngineRig rig;
    rig.loadPaired();
    WindowContent window(*rig.engine, Scheme::Light);
    auto* banner = child<QLabel>(&window, "updateBanner");
    EXPECT_TRUE(banner->isHidden());

    ui::UpdateReport found;
    found.available = std::optional<std::string>("0.11.0");
    window.report(found);
    EXPECT_TRUE(banner->isHidden()); // found, not yet installing

    ui::UpdateReport installing;
    installing.installing = true;
    window.report(installing);
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->text(), QStringLiteral("Устанавливается обновление 0.11.0 — программа перезапустится сама"));

    ui::UpdateReport failed;
    failed.installing = false;
    failed.error = "Не удалось скачать";
    window.report(failed);
    EXPECT_TRUE(banner->isHidden());
}

TEST(WindowContent, HelpButtonOnlyWithASupportNumber)
{
    for (const std::string number : {"", "79001234567"}) {
        SCOPED_TRACE(number);
        EngineRig rig;
        rig.host.state["supportWa"] = Json(number).dump();
        rig.loadPaired();
        WindowContent window(*rig.engine, Scheme::Light);
        auto* help = child<ui::SupportButton>(&window, "supportButton");
        EXPECT_EQ(help->text(), QStringLiteral("Помощь"));
        EXPECT_EQ(help->isHidden(), number.empty());
    }
}

TEST(WindowContent, SwitchesAtThePublicationThatChangesTheLinkAndKeepsTheTab)
{
    EngineRig rig;
    rig.portal.answer("api/device/pair", FakePortal::Answer{200, kPairAnswer});
    rig.load();
    WindowContent window(*rig.engine, Scheme::Light);
    auto* code = child<QLineEdit>(&window, "codeField");
    auto* server = child<QLineEdit>(&window, "serverField");
    EXPECT_FALSE(window.showsMainScreen());
    EXPECT_TRUE(child<QLabel>(&window, "revokedWarning")->isHidden());

    // Something typed on the pairing screen, then paired from elsewhere
    // (as the command line does): the main screen appears at once.
    typeText(code, QStringLiteral("12"));
    server->setText(QStringLiteral("https://example.test/"));
    rig.run(rig.engine->pair("123456", rig.portal.base()));
    ASSERT_TRUE(window.showsMainScreen());
    QTest::mouseClick(child<QPushButton>(&window, "tab-machines"), Qt::LeftButton);
    EXPECT_EQ(window.mainScreen()->activeTab(), TabKey::Machines);

    // Unpairing from the about view: the pairing screen, afresh, without
    // the warning.
    rig.run(rig.engine->unlink(false));
    ASSERT_FALSE(window.showsMainScreen());
    EXPECT_TRUE(child<QLabel>(&window, "revokedWarning")->isHidden());
    EXPECT_EQ(code->text(), QString());
    EXPECT_EQ(server->text().toStdString(), Engine::defaultServer());
    EXPECT_TRUE(server->isHidden());

    // Paired again: the tab chosen before is still the active one.
    rig.run(rig.engine->pair("654321", rig.portal.base()));
    ASSERT_TRUE(window.showsMainScreen());
    EXPECT_EQ(window.mainScreen()->activeTab(), TabKey::Machines);
    EXPECT_TRUE(child<QPushButton>(&window, "tab-machines")->isChecked());
}

TEST(WindowContent, RevocationShowsThePairingScreenWithTheWarning)
{
    EngineRig rig;
    rig.loadPaired();
    WindowContent window(*rig.engine, Scheme::Light);
    ASSERT_TRUE(window.showsMainScreen());
    rig.portal.answer("api/device/poll", FakePortal::Answer{401, R"({"error":"unauthorized"})"});
    rig.run(rig.engine->pollOnce(0));
    EXPECT_FALSE(window.showsMainScreen());
    EXPECT_FALSE(child<QLabel>(&window, "revokedWarning")->isHidden());
}

TEST(WindowContent, TabsInTheirOrderWithTheirViews)
{
    EngineRig rig;
    rig.loadPaired();
    WindowContent window(*rig.engine, Scheme::Light);
    ui::MainScreen* screen = window.mainScreen();
    EXPECT_EQ(screen->activeTab(), TabKey::Jobs);
    const char* const kLabels[] = {"Задания", "Принтеры", "Станки", "Сканер", "Просмотр файла", "О программе"};
    const std::function<bool(QWidget*)> kIsItsView[] = {
        [](QWidget* view) { return dynamic_cast<ui::JobsView*>(view) != nullptr; },
        [](QWidget* view) { return dynamic_cast<ui::PrintersView*>(view) != nullptr; },
        [](QWidget* view) { return dynamic_cast<ui::MachinesView*>(view) != nullptr; },
        [](QWidget* view) { return dynamic_cast<ui::ScannerView*>(view) != nullptr; },
        [](QWidget* view) { return dynamic_cast<ui::FileViewerView*>(view) != nullptr; },
        [](QWidget* view) { return dynamic_cast<ui::AboutView*>(view) != nullptr; },
    };
    for (std::size_t i = 0; i < ui::kTabs.size(); ++i) {
        SCOPED_TRACE(kLabels[i]);
        const ui::TabInfo& tab = ui::kTabs[i];
        auto* button = child<QPushButton>(&window, (std::string("tab-") + tab.id).c_str());
        EXPECT_EQ(button->text(), QString::fromUtf8(kLabels[i]));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(screen->activeTab(), tab.key);
        EXPECT_TRUE(kIsItsView[i](screen->view(tab.key)));
    }

    auto* replacement = new QLabel(QStringLiteral("журнал"));
    screen->setView(TabKey::Jobs, replacement);
    EXPECT_EQ(screen->view(TabKey::Jobs), replacement);
}

// A view that records when its tab is entered and left.
struct RecordingView : ui::TabView {
    std::vector<std::string>* calls;
    explicit RecordingView(std::vector<std::string>* record) : calls(record) {}
    void entered() override { calls->push_back("entered"); }
    void left() override { calls->push_back("left"); }
};

TEST(WindowContent, ViewsAreToldWhenTheirTabIsEnteredAndLeft)
{
    EngineRig rig;
    rig.loadPaired();
    WindowContent window(*rig.engine, Scheme::Light);
    ui::MainScreen* screen = window.mainScreen();
    std::vector<std::string> scan, about;
    screen->setView(TabKey::Scan, new RecordingView(&scan));
    screen->setView(TabKey::About, new RecordingView(&about));
    EXPECT_TRUE(scan.empty()); // not the active tab
    // Clicked, as a person switches tabs: the row already shows the new tab
    // when the screen hears of it.
    QTest::mouseClick(child<QPushButton>(&window, "tab-scan"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&window, "tab-scan"), Qt::LeftButton); // already active: nothing
    QTest::mouseClick(child<QPushButton>(&window, "tab-about"), Qt::LeftButton);
    EXPECT_EQ(scan, (std::vector<std::string>{"entered", "left"}));
    EXPECT_EQ(about, (std::vector<std::string>{"entered"}));
    screen->setActiveTab(TabKey::Scan);
    EXPECT_EQ(about, (std::vector<std::string>{"entered", "left"}));
    screen->setView(TabKey::Scan, new RecordingView(&about)); // the active tab's view: entered at once
    EXPECT_EQ(about.back(), "entered");

    // The pairing screen takes the window: the active view is left, and
    // entered again when the main screen comes back.
    scan.clear();
    screen->setView(TabKey::Scan, new RecordingView(&scan));
    rig.run(rig.engine->unlink(false));
    rig.portal.answer("api/device/pair", FakePortal::Answer{200, kPairAnswer});
    rig.run(rig.engine->pair("123456", rig.portal.base()));
    EXPECT_EQ(scan, (std::vector<std::string>{"entered", "left", "entered"}));
}

TEST(WindowContent, ViewsStartAfreshAfterUnpairingAndPairingAgain)
{
    struct Case {
        TabKey tab;
        std::function<void(EngineRig&, WindowContent&)> before; // on the tab, before unpairing
        std::function<void(EngineRig&)> meanwhile;              // while the pairing screen shows
        std::function<void(WindowContent&)> check;              // on the tab, paired again
    };
    const Case kCases[] = {
        {TabKey::About, [](EngineRig&, WindowContent& window) { child<QPushButton>(&window, "unpairAsk")->click(); },
         [](EngineRig& rig) { rig.host.hostInfo.version = "0.11.0"; },
         [](WindowContent& window) {
             EXPECT_FALSE(child<ui::UnpairCard>(&window, "unpairCard")->confirming()); // "Да, отключить" not armed
             EXPECT_TRUE(shownText(child<QLabel>(&window, "aboutVersion")).contains(QStringLiteral("0.11.0")));
         }},
        {TabKey::Printers, [](EngineRig&, WindowContent&) {},
         [](EngineRig& rig) { rig.host.printerNames = {"Принтер после"}; },
         [](WindowContent& window) {
             EXPECT_TRUE(shownText(child<QLabel>(&window, "systemPrinters")).contains(QStringLiteral("Принтер после")));
         }},
        {TabKey::Scan,
         [](EngineRig& rig, WindowContent& window) {
             auto* field = child<QLineEdit>(&window, "scanField");
             QTest::keyClicks(field, QStringLiteral("0012x001x1"));
             QTest::keyClick(field, Qt::Key_Return);
             rig.clock.runUntil([&] { return !window.findChildren<QLabel*>(QStringLiteral("scanResult")).isEmpty(); });
             ASSERT_FALSE(window.findChildren<QLabel*>(QStringLiteral("scanResult")).isEmpty());
         },
         [](EngineRig&) {},
         [](WindowContent& window) {
             EXPECT_TRUE(window.findChildren<QLabel*>(QStringLiteral("scanResult")).isEmpty());
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(ui::kTabs[ui::tabIndex(c.tab)].id);
        EngineRig rig;
        const Json config{{"printers", Json::array()}, {"machines", Json::array()}, {"station", "saw"}};
        rig.host.state["config"] = Json{{"config", config}}.dump();
        rig.portal.answer("api/device/scan", FakePortal::Answer{200, R"({"box":{"code":"B-7"}})"});
        rig.portal.answer("api/device/pair", FakePortal::Answer{200, kPairAnswer});
        rig.loadPaired();
        WindowContent window(*rig.engine, Scheme::Light);
        window.show();
        window.mainScreen()->setActiveTab(c.tab);
        drainEvents();
        c.before(rig, window);

        rig.run(rig.engine->unlink(false));
        ASSERT_FALSE(window.showsMainScreen());
        c.meanwhile(rig);
        rig.run(rig.engine->pair("123456", rig.portal.base()));
        ASSERT_TRUE(window.showsMainScreen());
        drainEvents();
        c.check(window);
    }
}

// The paired window, shown and active, on the printers tab with one
// printer that has a preview.
struct KeyboardRig {
    EngineRig rig;
    std::unique_ptr<WindowContent> window;

    KeyboardRig()
    {
        const Json printers = Json::parse(
            R"([{"id":"zebra","name":"Zebra у пилы","conn":{"kind":"tcp","target":"10.0.0.7:9100"},"profile":{"lang":"zpl"}}])");
        rig.host.state["config"] = Json{{"config", Json{{"printers", printers}}}}.dump();
        rig.loadPaired();
        window = std::make_unique<WindowContent>(*rig.engine, Scheme::Light);
        window->resize(900, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
        drainEvents();
    }

    QPushButton* button(const char* name) const { return child<QPushButton>(window.get(), name); }
    ui::DialogBox* openDialog() const
    {
        for (auto* box : window->findChildren<ui::DialogBox*>())
            if (box->isVisible()) return box;
        return nullptr;
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        drainEvents();
    }
};

TEST(WindowContent, AnOpenDialogHoldsTheKeyboard)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    const Case kCases[] = {
        {"Tab", Qt::Key_Tab, {}, false},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, false},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, false},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, false},
        {"Right", Qt::Key_Right, {}, false},
        {"Escape", Qt::Key_Escape, {}, true},
        {"Enter on Закрыть", Qt::Key_Return, {}, true},
        {"keypad Enter on Закрыть", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Space on Закрыть", Qt::Key_Space, {}, true},
    };
    KeyboardRig r;
    r.window->mainScreen()->setActiveTab(TabKey::Printers);
    drainEvents();
    QPushButton* preview = r.button("preview");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        preview->setFocus();
        KeyboardRig::press(Qt::Key_Return); // opens the preview
        ui::DialogBox* box = r.openDialog();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(box, "dialogClose"));

        for (int i = 0; i < 3; ++i) KeyboardRig::press(c.key, c.modifiers);
        if (c.closes) {
            EXPECT_EQ(r.openDialog(), nullptr);
            EXPECT_EQ(QApplication::focusWidget(), preview); // back where it was
        } else {
            ASSERT_EQ(r.openDialog(), box);
            EXPECT_TRUE(box->isAncestorOf(QApplication::focusWidget()));
            EXPECT_EQ(r.window->mainScreen()->activeTab(), TabKey::Printers);
            box->dismiss();
        }
        EXPECT_TRUE(r.rig.host.sent.empty()); // no test label went out
    }
}

TEST(WindowContent, TabRowIsOneStopAndKeysSwitchTabs)
{
    struct Case {
        const char* name;
        TabKey from;
        bool onTheRow; // pressed on the focused tab, else inside the view
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TabKey to;
    };
    const Case kCases[] = {
        {"Right", TabKey::Jobs, true, Qt::Key_Right, {}, TabKey::Printers},
        {"Left wraps round", TabKey::Jobs, true, Qt::Key_Left, {}, TabKey::About},
        {"End", TabKey::Printers, true, Qt::Key_End, {}, TabKey::About},
        {"Ctrl+Tab", TabKey::Printers, false, Qt::Key_Tab, Qt::ControlModifier, TabKey::Machines},
        {"Ctrl+Shift+Tab", TabKey::Printers, false, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
         TabKey::Jobs},
        {"Ctrl+Tab wraps round", TabKey::About, false, Qt::Key_Tab, Qt::ControlModifier, TabKey::Jobs},
        {"Ctrl+3", TabKey::About, false, Qt::Key_3, Qt::ControlModifier, TabKey::Machines},
        {"Ctrl+6", TabKey::Jobs, true, Qt::Key_6, Qt::ControlModifier, TabKey::About},
    };
    KeyboardRig r;
    ui::MainScreen* screen = r.window->mainScreen();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        screen->setActiveTab(c.from);
        drainEvents(); // the view has what it asked for on entering
        QPushButton* fromTab = r.button((std::string("tab-") + ui::kTabs[ui::tabIndex(c.from)].id).c_str());
        if (c.onTheRow) {
            fromTab->setFocus();
        } else {
            // A control inside the view: Tab from the active tab goes there.
            fromTab->setFocus();
            KeyboardRig::press(Qt::Key_Tab);
            ASSERT_TRUE(screen->view(c.from)->isAncestorOf(QApplication::focusWidget()));
        }
        KeyboardRig::press(c.key, c.modifiers);
        EXPECT_EQ(screen->activeTab(), c.to);
        for (const ui::TabInfo& tab : ui::kTabs) {
            // Only the active tab is a Tab stop.
            auto* button = r.button((std::string("tab-") + tab.id).c_str());
            EXPECT_EQ(bool(button->focusPolicy() & Qt::TabFocus), tab.key == c.to) << tab.id;
        }
        // On the row the focus goes along; from inside the hidden view it
        // comes to the new tab rather than nowhere.
        EXPECT_EQ(QApplication::focusWidget(),
                  r.button((std::string("tab-") + ui::kTabs[ui::tabIndex(c.to)].id).c_str()));
    }
}

TEST(WindowContent, TabsAreAnnouncedAsPageTabs)
{
    KeyboardRig r;
    r.window->mainScreen()->setActiveTab(TabKey::Machines);
    for (const ui::TabInfo& tab : ui::kTabs) {
        SCOPED_TRACE(tab.id);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(
            r.button((std::string("tab-") + tab.id).c_str()));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->role(), QAccessible::PageTab);
        EXPECT_EQ(shown->text(QAccessible::Name), QString::fromUtf8(tab.label));
        EXPECT_EQ(bool(shown->state().selected), tab.key == TabKey::Machines);
        EXPECT_FALSE(shown->state().checkable);
    }
}

} // namespace
} // namespace kamuro::test
