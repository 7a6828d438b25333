// The elements the views share: the support button, the dialog box and the
// short date and time.

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/hosts/simulated_host.h"
#include "engine/engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/ui/ui_test_support.h"
#include "ui/dialog_box.h"
#include "ui/short_date_time.h"
#include "ui/support_button.h"

namespace kamuro::test {
namespace {

TEST(SupportButton, OpensTheChatWithTheProgramsQuestion)
{
    struct Case {
        const char* number;
        const char* label; // "" for the default
        const char* extra;
        const char* shownLabel;
        const char* message; // "" when nothing may be asked of the host
    };
    const Case kCases[] = {
        {"79001234567", "", "", "Написать в WhatsApp", "Вопрос по программе KAMURO: KAMURO Цех. "},
        {"79001234567", "Помощь", "Принтер «Zebra»", "Помощь",
         "Вопрос по программе KAMURO: KAMURO Цех. Принтер «Zebra». "},
        {"", "Помощь", "", "Помощь", ""}, // no number: no button, no chat
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        QTemporaryDir folder;
        const QString storage = folder.filePath(QStringLiteral("storage.json"));
        QFile file(storage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(Json{{"kamuro-cex:supportWa", Json(c.number).dump()}}.dump()));
        file.close();
        SimulatedHost host(storage);
        Engine engine(EngineDeps{host, {}, {}, {}, {}});
        ASSERT_TRUE(finish(engine.load()));

        QWidget place;
        auto* button = linkedView<ui::SupportButton>(engine, QString::fromUtf8(c.label), QString::fromUtf8(c.extra),
                                                     &place);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.shownLabel));
        EXPECT_EQ(button->isHidden(), std::string(c.number).empty());
        button->click();
        drainEvents();
        if (std::string(c.message).empty()) {
            EXPECT_FALSE(host.record().contains("support"));
        } else {
            EXPECT_EQ(host.record()["support"], (Json{{"wa", c.number}, {"text", c.message}}));
        }
    }
}

TEST(SupportButton, FollowsTheNumberTheEngineLearns)
{
    EngineRig rig;
    rig.loadPaired();
    QWidget place;
    auto* button = linkedView<ui::SupportButton>(*rig.engine, QString(), QString(), &place);
    EXPECT_TRUE(button->isHidden());
    rig.portal.answer("api/device/poll", FakePortal::Answer{200, R"({"supportWa":"79005550000"})"});
    rig.run(rig.engine->pollOnce(0));
    EXPECT_FALSE(button->isHidden());
}

TEST(DialogBox, StaysWithinTheWindowAndClosesFromOutside)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* box = new ui::DialogBox(&window, QStringLiteral("Файл принтера"));
    auto* big = new QWidget;
    big->setMinimumSize(2000, 2000);
    box->setContent(big);
    int closed = 0;
    QObject::connect(box, &ui::DialogBox::closed, [&] { ++closed; });
    box->open();

    EXPECT_EQ(box->geometry(), window.rect());
    EXPECT_LE(box->box()->width(), 736);  // 92 % of 800
    EXPECT_LE(box->box()->height(), 540); // 90 % of 600
    EXPECT_EQ(box->box()->geometry().center(), window.rect().center());

    QTest::mouseClick(box, Qt::LeftButton, {}, box->box()->geometry().center());
    EXPECT_EQ(closed, 0); // inside the box
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(box->isHidden());

    box->open();
    auto* close = child<QPushButton>(box, "dialogClose");
    EXPECT_EQ(close->text(), QStringLiteral("Закрыть"));
    close->click();
    EXPECT_EQ(closed, 2);
}

TEST(DialogBox, SmallContentGetsASmallBox)
{
    QWidget window;
    window.resize(1000, 720);
    auto* box = new ui::DialogBox(&window, QStringLiteral("Заголовок"));
    box->setContent(new QLabel(QStringLiteral("Коротко.")));
    box->open();
    EXPECT_LT(box->box()->width(), 600);
    EXPECT_LT(box->box()->height(), 400);
}

TEST(ShortDateTime, LocalDayMonthHourMinute)
{
    test::useZoneUtcPlus5();
    struct Case {
        const char* iso;
        const char* shown;
    };
    const Case kCases[] = {
        {"2026-12-13T10:05:00.000Z", "13.12, 15:05"},
        {"2026-12-31T20:30:59.999Z", "01.01, 01:30"}, // the next day and year locally
        {"2026-03-05T00:00:00Z", "05.03, 05:00"},     // without milliseconds
        {"2026-07-01T23:59:00.000Z", "02.07, 04:59"},
        {"", ""},
        {"вчера", ""},
        {"2026-13-01T00:00:00.000Z", ""}, // no 13th month
        {"2026-02-30T10:00:00.000Z", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iso);
        EXPECT_EQ(ui::shortDateTime(QString::fromUtf8(c.iso)), QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace kamuro::test
