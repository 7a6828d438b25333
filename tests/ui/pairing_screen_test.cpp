// The pairing screen: what the code field keeps, when "Подключить" may be
// pressed, one request per pairing, and the failure texts. A real pairing
// runs against the stand-in portal on 127.0.0.1.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "engine/engine.h"
#include "engine/portal_texts.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "tools/portal_sim/portal.h"
#include "tools/portal_sim/portal_server.h"
#include "ui/code_field.h"
#include "ui/pairing_screen.h"
#include "ui/window_content.h"

namespace kamuro::test {
namespace {

using ui::Scheme;
using ui::WindowContent;

const QString kPair = QStringLiteral("Подключить");
const QString kPairing = QStringLiteral("Подключаю…");

// The window over an engine whose portal answers from memory.
struct PairingRig {
    EngineRig rig;
    WindowContent window{*rig.engine, Scheme::Light};
    QLineEdit* code = child<QLineEdit>(&window, "codeField");
    QPushButton* button = child<QPushButton>(&window, "pairButton");
    QLabel* message = child<QLabel>(&window, "pairingMessage");
    QLineEdit* server = child<QLineEdit>(&window, "serverField");

    PairingRig() { rig.load(); }
};

TEST(PairingScreen, CodeFieldKeepsSixDigitsInTwoGroupsAndEnablesAtSix)
{
    struct Case {
        const char* typed;
        const char* kept;
        bool enabled;
    };
    const Case kCases[] = {
        {"123456", "123 456", true},    {"123 456", "123 456", true}, // the portal shows the code in two groups
        {"99 99 99", "999 999", true},                                // spaces typed elsewhere do not use up the length
        {"  123 456", "123 456", true}, {"12a3b4", "123 4", false},   // letters dropped at once
        {"12-34-56", "123 456", true},  {"КОД 123456", "123 456", true}, // Cyrillic dropped
        {"12345", "123 45", false},     {"123", "123", false},
        {"1234567", "123 456", true}, // a seventh digit is not taken
        {"١٢٣٤٥٦", "", false},        // digits of other scripts are not digits here
        {"      ", "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        PairingRig pairing;
        typeText(pairing.code, QString::fromUtf8(c.typed));
        EXPECT_EQ(pairing.code->text(), QString::fromUtf8(c.kept));
        EXPECT_EQ(pairing.button->isEnabled(), c.enabled);
        EXPECT_EQ(pairing.button->text(), kPair);
    }
}

TEST(PairingScreen, PastedCodeIsCleanedTheSameWay)
{
    struct Case {
        const char* pasted;
        const char* kept;
        bool enabled;
    };
    const Case kCases[] = {
        {"  123 456", "123 456", true},
        {"код: 654-321", "654 321", true},
        {"12 34 56 78", "123 456", true}, // the first six digits
        {"12 34", "123 4", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pasted);
        PairingRig pairing;
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        pairing.code->paste();
        EXPECT_EQ(pairing.code->text(), QString::fromUtf8(c.kept));
        EXPECT_EQ(pairing.button->isEnabled(), c.enabled);
    }
}

TEST(PairingScreen, BackspaceAfterTheGroupsSpaceTakesADigit)
{
    PairingRig pairing;
    typeText(pairing.code, QStringLiteral("1234"));
    QTest::keyClick(pairing.code, Qt::Key_Backspace);
    EXPECT_EQ(pairing.code->text(), QStringLiteral("123"));
    QTest::keyClick(pairing.code, Qt::Key_Backspace);
    EXPECT_EQ(pairing.code->text(), QStringLiteral("12"));
}

TEST(PairingScreen, CodeFieldLooksAsDescribed)
{
    PairingRig pairing;
    EXPECT_EQ(pairing.code->placeholderText(), QStringLiteral("000 000"));
    EXPECT_TRUE(pairing.code->inputMethodHints() & Qt::ImhDigitsOnly);
    EXPECT_EQ(pairing.code->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(pairing.server->text().toStdString(), Engine::defaultServer());
    EXPECT_TRUE(pairing.server->isHidden()); // under the collapsed "Адрес сервера"
    EXPECT_FALSE(pairing.code->accessibleName().isEmpty());
    EXPECT_EQ(pairing.server->accessibleName(), QStringLiteral("Адрес сервера"));
}

// How many pixels of the field differ from the colour at its centre-left
// edge, that is, how much is drawn on it.
int drawnPixels(QWidget* field)
{
    const QImage image = field->grab().toImage();
    const QColor base = image.pixelColor(image.width() / 8, image.height() / 2);
    int drawn = 0;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            if (image.pixelColor(x, y) != base) ++drawn;
    return drawn;
}

TEST(PairingScreen, PlaceholderShowsInTheEmptyFieldAlsoWhileFocused)
{
    PairingRig pairing;
    pairing.window.resize(800, 700);
    pairing.window.show();
    QApplication::setActiveWindow(&pairing.window);
    pairing.code->clearFocus();
    drainEvents();
    ASSERT_FALSE(pairing.code->hasFocus());
    const int unfocused = drawnPixels(pairing.code);
    ASSERT_GT(unfocused, 100); // "000 000" as the line edit draws it
    pairing.code->setFocus();
    drainEvents();
    ASSERT_TRUE(pairing.code->hasFocus());
    // The caret adds a thin line; the digits must be there as well.
    EXPECT_GT(drawnPixels(pairing.code), unfocused / 2);
}

TEST(PairingScreen, EnterOnTheFocusedButtonPairs)
{
    PairingRig pairing;
    pairing.window.show();
    QApplication::setActiveWindow(&pairing.window);
    pairing.rig.portal.answer("api/device/pair", FakePortal::Answer{400, R"({"error":"bad_code"})"});
    pairing.server->setText(QString::fromStdString(pairing.rig.portal.base()));
    typeText(pairing.code, QStringLiteral("123456"));
    pairing.button->setFocus();
    QTest::keyClick(pairing.button, Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(pairing.rig.portal.requestsTo("api/device/pair").size(), 1u);
}

TEST(PairingScreen, ColumnStaysInPlaceWhenAMessageAppears)
{
    PairingRig pairing;
    pairing.window.resize(900, 800);
    pairing.window.show();
    drainEvents();
    const auto top = [&](QWidget* widget) { return widget->mapTo(&pairing.window, QPoint(0, 0)).y(); };
    const int codeTop = top(pairing.code), buttonTop = top(pairing.button);
    pairing.rig.portal.answer("api/device/pair", FakePortal::Answer{400, R"({"error":"bad_code"})"});
    pairing.server->setText(QString::fromStdString(pairing.rig.portal.base()));
    typeText(pairing.code, QStringLiteral("123456"));
    pairing.button->click();
    drainEvents();
    ASSERT_FALSE(pairing.message->isHidden());
    EXPECT_EQ(top(pairing.code), codeTop);
    EXPECT_EQ(top(pairing.button), buttonTop);
}

TEST(PairingScreen, EnterDoesNothingWhileTheCodeIsIncomplete)
{
    PairingRig pairing;
    typeText(pairing.code, QStringLiteral("12345"));
    QTest::keyClick(pairing.code, Qt::Key_Return);
    drainEvents();
    EXPECT_TRUE(pairing.rig.portal.requestsTo("api/device/pair").empty());
}

TEST(PairingScreen, FailedPairingShowsItsMessageInTheErrorColour)
{
    using Answer = FakePortal::Answer;
    struct Case {
        const char* name;
        Answer answer;
        QString shown;
    };
    const Case kCases[] = {
        {"no connection", Answer{0, "", true}, QStringLiteral("Нет связи с KAMURO — проверьте интернет")},
        {"no answer in time", Answer{.silent = true}, QStringLiteral("Нет связи с KAMURO — проверьте интернет")},
        {"wrong code", Answer{400, R"({"error":"bad_code"})"}, QString::fromUtf8(kBadCodeText)},
        {"locked out", Answer{429, R"({"error":"too_many_tries"})"}, QString::fromUtf8(kTooManyTriesText)},
        {"server fault", Answer{500, "<html>"}, QStringLiteral("Ошибка 500")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PairingRig pairing;
        pairing.rig.portal.answer("api/device/pair", c.answer);
        pairing.server->setText(QString::fromStdString(pairing.rig.portal.base()));
        typeText(pairing.code, QStringLiteral("123 456"));
        QTest::keyClick(pairing.code, Qt::Key_Return);
        // Time moves on only while the pairing waits: to its deadline.
        pairing.rig.clock.runUntil([&] { return pairing.button->isEnabled(); });

        ASSERT_EQ(pairing.rig.portal.requestsTo("api/device/pair").size(), 1u);
        EXPECT_EQ(pairing.rig.portal.requestsTo("api/device/pair")[0].body["code"], "123456");
        EXPECT_FALSE(pairing.message->isHidden());
        EXPECT_EQ(pairing.message->text(), c.shown);
        EXPECT_EQ(pairing.message->property("kind").toString(), QStringLiteral("error"));
        EXPECT_EQ(pairing.button->text(), kPair);
        EXPECT_TRUE(pairing.button->isEnabled()); // the code stays for another try
        EXPECT_FALSE(pairing.window.showsMainScreen());
    }
}

TEST(PairingScreen, NewAttemptClearsTheLastMessage)
{
    PairingRig pairing;
    pairing.rig.portal.queue("api/device/pair", FakePortal::Answer{400, R"({"error":"bad_code"})"});
    pairing.rig.portal.queue("api/device/pair", FakePortal::Answer{0, "", true});
    pairing.server->setText(QString::fromStdString(pairing.rig.portal.base()));
    typeText(pairing.code, QStringLiteral("123456"));
    pairing.button->click();
    drainEvents();
    EXPECT_EQ(pairing.message->text(), QString::fromUtf8(kBadCodeText));
    pairing.button->click();
    drainEvents();
    EXPECT_EQ(pairing.message->text(), QStringLiteral("Нет связи с KAMURO — проверьте интернет"));
}

// The stand-in portal served on 127.0.0.1 inside the test.
struct LivePortal {
    portal_sim::Portal portal;
    portal_sim::PortalServer server{portal};
    int port = server.start(0);

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/kamuro/app"; }
    std::string newCode() { return portal.createCode(portal_sim::Json::object())["code"].get<std::string>(); }
    std::size_t pairRequests() const { return portal.requests("api/device/pair", 0)["requests"].size(); }
};

TEST(PairingScreen, RealPairingSendsOneRequestOnDoubleEnterAndShowsTheMainScreen)
{
    LivePortal live;
    FakeHost host;
    Engine engine(EngineDeps{host, {}, {}, {}, {}});
    WindowContent window(engine, Scheme::Light);
    auto* code = child<QLineEdit>(&window, "codeField");
    auto* button = child<QPushButton>(&window, "pairButton");
    child<QLineEdit>(&window, "serverField")->setText(QString::fromStdString(live.url()));

    const QString issued = QString::fromStdString(live.newCode());
    typeText(code, issued.left(3) + u' ' + issued.mid(3));
    QTest::keyClick(code, Qt::Key_Return);
    QTest::keyClick(code, Qt::Key_Enter);
    EXPECT_EQ(button->text(), kPairing);
    EXPECT_FALSE(button->isEnabled());

    ASSERT_TRUE(eventually([&] { return window.showsMainScreen(); }));
    EXPECT_EQ(live.pairRequests(), 1u);
    ASSERT_TRUE(engine.state().link.has_value());
    EXPECT_EQ(engine.state().link->server, live.url() + "/");
    EXPECT_FALSE(window.pairingScreen()->pairing());

    // The portal disconnects the PC: the next poll brings the pairing screen
    // back, afresh and with the warning.
    live.portal.revokeDevice(idText(engine.state().link->deviceId));
    ASSERT_TRUE(finish([](Engine& e) -> QCoro::Task<> { co_await e.pollOnce(0); }(engine)));
    EXPECT_FALSE(window.showsMainScreen());
    EXPECT_FALSE(child<QLabel>(&window, "revokedWarning")->isHidden());
    EXPECT_EQ(shownText(child<QLabel>(&window, "revokedWarning")),
              QStringLiteral("Этот компьютер отключён в KAMURO. Чтобы подключить снова — новый код."));
    EXPECT_EQ(code->text(), QString());
    EXPECT_EQ(button->text(), kPair);
    EXPECT_FALSE(button->isEnabled());
    // The poll's deadline timer ends from the event loop once the answer
    // has come; let it, so no coroutine outlives the test.
    drainEvents();
}

} // namespace
} // namespace kamuro::test
