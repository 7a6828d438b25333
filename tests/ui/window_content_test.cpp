// The window's content over a real engine: which screen shows, the header's
// texts, the update banner, and the tab kept across unpairing.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "engine/engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/about_view.h"
#include "ui/file_viewer_view.h"
#include "ui/jobs_view.h"
#include "ui/machines_view.h"
#include "ui/main_screen.h"
#include "ui/printers_view.h"
#include "ui/scanner_view.h"
#include "ui/tab_view.h"
#include "ui/support_button.h"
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
        return Json{{"id", "job-" + std::to_string(i)}, {"ok", true}, {"detail", "ok"}, {"at", "2026-12-13T09:00:00.000Z"}};
    });
}

Json scans(int count)
{
    return records(count, [](int i) {
        return Json{{"clientId", "c" + std::to_string(i)}, {"raw", "0012x001x1"}, {"action", "done"},
                    {"at", "2026-12-13T09:00:00.000Z"}};
    });
}

TEST(WindowContent, HeaderNamesThePlaceTheConnectionAndWhatWaits)
{
    enum class Poll { None, Ok, NoAnswer };
    struct Case {
        const char* name;
        Json linkWorkspace;
        Json lastWorkspace;  // the stored "config"'s workspace; null: none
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
        rig.host.state["link"] = Json{{"server", rig.portal.base()}, {"deviceId", "d1"}, {"deviceName", "ЦЕХ-1"},
                                      {"workspace", c.linkWorkspace}}
                                     .dump();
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
    EXPECT_TRUE(banner->isHidden());  // found, not yet installing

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
    std::vector<std::string> calls;
    screen->setView(TabKey::Scan, new RecordingView(&calls));
    EXPECT_TRUE(calls.empty());  // not the active tab
    screen->setActiveTab(TabKey::Scan);
    screen->setActiveTab(TabKey::Scan);  // already active: nothing
    screen->setActiveTab(TabKey::About);
    EXPECT_EQ(calls, (std::vector<std::string>{"entered", "left"}));
    screen->setView(TabKey::About, new RecordingView(&calls));  // the active tab's view: entered at once
    EXPECT_EQ(calls.back(), "entered");
}

} // namespace
} // namespace kamuro::test
