// The about view: its lines, every state of the updates card, the
// autostart card on the real machine only, and the two-step unpairing.

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/hosts/native_host.h"
#include "engine/engine.h"
#include "host/native_services.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/about_view.h"
#include "ui/updates_card.h"

namespace kamuro::test {
namespace {

using ui::AboutActions;
using ui::AboutView;
using ui::UpdateStatus;

TEST(AboutView, NamesTheVersionTheComputerAndTheConnection)
{
    test::useZoneUtcPlus5();
    EngineRig rig;
    rig.loadPaired();
    EngineLink link(*rig.engine);
    AboutView view(link, AboutActions{});
    view.show();
    view.entered();
    drainEvents();
    EXPECT_EQ(shownText(child<QLabel>(&view, "aboutVersion")),
              QStringLiteral("KAMURO Цех, версия 0.10.0 · компьютер ЦЕХ-1"));
    EXPECT_EQ(shownText(child<QLabel>(&view, "aboutConnection")),
              QStringLiteral("Связь: только исходящая к https://portal.test/kamuro/app/; последняя — —."));
    EXPECT_EQ(shownText(child<QLabel>(&view, "supportHint")),
              QStringLiteral("Программа ещё проверяется в цехах. Если что-то не работает — напишите нам, ответим в "
                             "WhatsApp. (Номер поддержки появится, когда компьютер будет на связи.)"));

    rig.portal.answer("api/device/poll", FakePortal::Answer{200, R"({"supportWa":"79005550000"})"});
    rig.run(rig.engine->pollOnce(0)); // 2026-12-13T10:00Z, shown at UTC+5
    EXPECT_EQ(shownText(child<QLabel>(&view, "aboutConnection")),
              QStringLiteral("Связь: только исходящая к https://portal.test/kamuro/app/; последняя — 13.12, 15:00."));
    EXPECT_EQ(shownText(child<QLabel>(&view, "supportHint")),
              QStringLiteral(
                  "Программа ещё проверяется в цехах. Если что-то не работает — напишите нам, ответим в WhatsApp."));
}

// The promise of a support number only while it can still come: offline
// without a number. Online without one, nothing is promised.
TEST(AboutView, SupportNumberPromisedOnlyWhileOffline)
{
    const QString hint = QStringLiteral(
        "Программа ещё проверяется в цехах. Если что-то не работает — напишите нам, ответим в WhatsApp.");
    const QString promise = QStringLiteral(" (Номер поддержки появится, когда компьютер будет на связи.)");
    struct Case {
        const char* why;
        int status; // of the poll answer; 0: no poll
        const char* body;
        bool promised;
    };
    const Case kCases[] = {
        {"not yet connected, no number", 0, "", true},
        {"online, the portal gave no number", 200, "{}", false},
        {"online with a number", 200, R"({"supportWa":"79005550000"})", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EngineRig rig;
        rig.loadPaired();
        EngineLink link(*rig.engine);
        AboutView view(link, AboutActions{});
        view.show();
        if (c.status != 0) {
            rig.portal.answer("api/device/poll", FakePortal::Answer{c.status, c.body});
            rig.run(rig.engine->pollOnce(0));
        }
        EXPECT_EQ(shownText(child<QLabel>(&view, "supportHint")), c.promised ? hint + promise : hint);
    }
}

TEST(AboutView, UpdatesCardShowsEveryState)
{
    test::useZoneUtcPlus5();
    struct Case {
        const char* name;
        UpdateStatus status;
        const char* line;
        const char* error; // "" when none is shown
    };
    const Case kCases[] = {
        {"never checked", {}, "Проверяются сами: при запуске и каждые 6 часов.", ""},
        {"checking", {true, std::nullopt, "", false, "2026-12-13T05:00:00.000Z"}, "Проверяю…", ""},
        {"available", {false, "0.11.0", "", false, "2026-12-13T05:00:00.000Z"}, "Есть версия 0.11.0", ""},
        {"up to date",
         {false, std::nullopt, "", false, "2026-12-13T05:00:00.000Z"},
         "Новее нет (проверено 13.12, 10:00)",
         ""},
        {"failed",
         {false, std::nullopt, "timed out", false, std::nullopt},
         "Проверяются сами: при запуске и каждые 6 часов.",
         "timed out"},
        {"failed after a check",
         {false, std::nullopt, "bad signature", false, "2026-12-13T05:00:00.000Z"},
         "Новее нет (проверено 13.12, 10:00)",
         "bad signature"},
    };
    EngineRig rig;
    rig.loadPaired();
    int checks = 0;
    EngineLink link(*rig.engine);
    AboutView view(link, AboutActions{[&] { ++checks; }, {}, {}});
    view.show();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        view.setUpdateStatus(c.status);
        EXPECT_EQ(shownText(child<QLabel>(&view, "updateState")), QString::fromUtf8(c.line));
        auto* error = child<QLabel>(&view, "updateError");
        EXPECT_EQ(error->isVisible(), *c.error != '\0');
        if (*c.error) {
            EXPECT_EQ(shownText(error), QString::fromUtf8(c.error));
        }
    }
    QTest::keyClick(child<QPushButton>(&view, "checkUpdates"), Qt::Key_Return);
    QTest::keyClick(child<QPushButton>(&view, "checkUpdates"), Qt::Key_Space);
    EXPECT_EQ(checks, 2);
}

// The shell's autostart switch as the about view sees it, with failures on
// demand.
struct FakeAutostart {
    bool on = false;
    std::string readFailure, writeFailure;
    std::vector<bool> asked; // every setAutostart, in order

    AboutActions actions()
    {
        return AboutActions{[] {},
                            [this] {
                                if (!readFailure.empty()) throw std::runtime_error(readFailure);
                                return on;
                            },
                            [this](bool wanted) {
                                asked.push_back(wanted);
                                if (!writeFailure.empty()) throw std::runtime_error(writeFailure);
                                on = wanted;
                            }};
    }
};

TEST(AboutView, AutostartCardOnlyOnTheRealMachine)
{
    EngineRig rig;
    rig.loadPaired();
    FakeAutostart autostart;
    EngineLink simulatedLink(*rig.engine);
    AboutView simulated(simulatedLink, autostart.actions());
    simulated.entered();
    EXPECT_EQ(simulated.findChild<QCheckBox*>(), nullptr);

    QTemporaryDir data;
    host::NativeServices services(data.path().toStdString());
    NativeHost host(services);
    Engine engine(EngineDeps{host, {}, {}, {}, {}});
    ASSERT_TRUE(finish(engine.load()));
    autostart.on = true;
    EngineLink nativeLink(engine);
    AboutView native(nativeLink, autostart.actions());
    native.show();
    native.entered();
    auto* box = child<QCheckBox>(&native, "autostartBox");
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isChecked());
#ifdef Q_OS_WIN
    EXPECT_EQ(box->text(), QStringLiteral("Запускать вместе с Windows (в трее, у часов)"));
#else
    EXPECT_EQ(box->text(), QStringLiteral("Запускать вместе с системой (в трее, у часов)"));
#endif
    EXPECT_TRUE(autostart.asked.empty());
}

TEST(AboutView, AutostartToggleAsksTheShellAndShowsWhatItSays)
{
    struct Case {
        const char* name;
        bool on;
        std::string readFailure, writeFailure;
        std::vector<bool> asked;
        bool ticked;
        const char* error;
    };
    const Case kCases[] = {
        {"switched on", false, "", "", {true}, true, ""},
        {"switched off", true, "", "", {false}, false, ""},
        {"refused", false, "", "Отказано в доступе (os error 5)", {true}, false, "Отказано в доступе (os error 5)"},
        {"unreadable: unknown, then switched on",
         false,
         "Нет доступа к реестру (os error 5)",
         "",
         {true},
         false,
         "Нет доступа к реестру (os error 5)"},
    };
    QTemporaryDir data;
    host::NativeServices services(data.path().toStdString());
    NativeHost host(services);
    Engine engine(EngineDeps{host, {}, {}, {}, {}});
    ASSERT_TRUE(finish(engine.load()));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeAutostart autostart{c.on, c.readFailure, c.writeFailure, {}};
        EngineLink link(engine);
        AboutView view(link, autostart.actions());
        view.show();
        view.entered();
        auto* box = child<QCheckBox>(&view, "autostartBox");
        EXPECT_EQ(box->isChecked(), c.on && c.readFailure.empty());
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_EQ(autostart.asked, c.asked);
        EXPECT_EQ(box->isChecked(), c.ticked);
        auto* error = child<QLabel>(&view, "autostartError");
        EXPECT_EQ(error->isVisible(), *c.error != '\0');
        if (*c.error) {
            EXPECT_EQ(shownText(error), QString::fromUtf8(c.error));
        }
    }
}

TEST(AboutView, UnpairsOnlyAtTheSecondStep)
{
    EngineRig rig;
    rig.loadPaired();
    EngineLink link(*rig.engine);
    AboutView view(link, AboutActions{});
    view.show();
    auto* ask = child<QPushButton>(&view, "unpairAsk");
    auto* confirm = child<QPushButton>(&view, "unpairConfirm");
    EXPECT_EQ(ask->text(), QStringLiteral("Отключить…"));
    EXPECT_FALSE(confirm->isVisible());

    // The first step alone, by mouse, by keyboard, and with a double click
    // whose second press lands on the button that takes its place.
    QTest::mouseClick(ask, Qt::LeftButton);
    EXPECT_TRUE(confirm->isVisible());
    EXPECT_FALSE(ask->isVisible());
    QTest::mouseDClick(confirm, Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(rig.engine->state().link);

    rig.engine->emit(); // a publication keeps the step
    EXPECT_TRUE(confirm->isVisible());
    view.left(); // leaving the tab forgets it
    EXPECT_FALSE(confirm->isVisible());
    EXPECT_TRUE(ask->isVisible());

    QTest::keyClick(ask, Qt::Key_Return);
    EXPECT_TRUE(rig.engine->state().link);
    EXPECT_EQ(confirm->text(), QStringLiteral("Да, отключить"));
    QTest::keyClick(confirm, Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return !rig.engine->state().link; }));
    EXPECT_FALSE(rig.engine->state().revoked);
}

} // namespace
} // namespace kamuro::test
