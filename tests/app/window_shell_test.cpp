#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include "app/content_at_first_show.h"
#include "app/hosts/simulated_host.h"
#include "app/main_window.h"
#include "app/qt_russian.h"
#include "app/tray.h"
#include "engine/engine.h"
#include "ui/window_content.h"

namespace kamuro::shell {
namespace {

TEST(MainWindow, OpeningSizeFitsTheAvailableArea)
{
    struct Case {
        const char* why;
        QSize available;
        int titleBar;
        QSize size;
    };
    const Case kCases[] = {
        {"a large screen: the default size", {2560, 1560}, 30, {1000, 720}},
        {"1366x768 at 125 %, taskbar below", {1093, 582}, 24, {1000, 558}},
        {"a narrow screen: narrower", {900, 1000}, 24, {900, 720}},
        {"smaller than the minimum: the minimum", {600, 400}, 24, {640, 480}},
        {"exactly the default plus its title bar", {1000, 744}, 24, {1000, 720}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(MainWindow::openingSize(c.available, c.titleBar), c.size);
    }
}

TEST(MainWindow, CreatedHiddenWithinItsScreenAndClosingOnlyHides)
{
    MainWindow window;
    auto* content = new QLabel(QStringLiteral("содержимое"));
    window.setContent(content);
    EXPECT_FALSE(window.isVisible());
    // The offscreen screen (800 × 800) is narrower than the default size.
    const QSize available = window.screen()->availableGeometry().size();
    ASSERT_LT(available.width(), 1000);
    EXPECT_EQ(window.width(), available.width());
    EXPECT_LT(window.height(), available.height());
    EXPECT_EQ(window.minimumSize(), QSize(640, 480));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("KAMURO Цех"));

    window.showMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.close()); // refused
    EXPECT_FALSE(window.isVisible());

    // Shown again: the same content, not a new one.
    QPointer<QWidget> kept(content);
    window.showMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.content(), kept.data());
}

TEST(MainWindow, ShowingLeavesTheMinimisedState)
{
    MainWindow window;
    window.showMinimized();
    window.showMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
}

// Without a tray icon the window says why it is open, and closing only
// minimises it; once a tray is there, closing hides it again.
TEST(MainWindow, WithoutATraySaysWhyAndClosingMinimises)
{
    MainWindow window;
    window.setContent(new QLabel(QStringLiteral("содержимое")));
    window.setTrayAvailable(false);
    window.showMainWindow();
    const QLabel* line = window.findChild<QLabel*>(QStringLiteral("noTrayLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("В системе нет области уведомлений (значков у часов), поэтому окно открыто "
                                           "сразу. Закрытое окно сворачивается, а не прячется: программа продолжает "
                                           "работать и принимать задания."));
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);

    window.setTrayAvailable(true);
    window.showMainWindow();
    EXPECT_FALSE(line->isVisible());
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
}

// A hidden window has no content until it first shows; the update status
// reported meanwhile is there when it does, and later reports reach it.
TEST(MainWindow, ContentMadeAtTheFirstShowWithTheUpdateStatusSoFar)
{
    QTemporaryDir folder;
    SimulatedHost host(folder.filePath(QStringLiteral("storage.json")));
    Engine engine(EngineDeps{host, {}, {}, {}, {}});
    MainWindow window;
    int made = 0;
    ContentAtFirstShow content(window, [&] {
        ++made;
        return new ui::WindowContent(engine, ui::Scheme::Light);
    });
    ui::UpdateReport found;
    found.checking = false;
    found.available = std::optional<std::string>("0.11.0");
    found.checkedAt = std::optional<std::string>("2027-01-04T06:00:00.000Z");
    content.report(found);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(window.content(), nullptr);
    EXPECT_EQ(content.content(), nullptr);

    window.showMainWindow();
    ASSERT_EQ(made, 1);
    ASSERT_NE(content.content(), nullptr);
    EXPECT_EQ(window.content(), content.content());
    ui::UpdateStatus expected;
    expected.available = "0.11.0";
    expected.checkedAt = "2027-01-04T06:00:00.000Z";
    EXPECT_EQ(content.content()->updateStatus(), expected);

    ui::UpdateReport failed;
    failed.error = "нет связи";
    content.report(failed);
    expected.error = "нет связи";
    EXPECT_EQ(content.content()->updateStatus(), expected);

    EXPECT_FALSE(window.close());
    window.showMainWindow();
    EXPECT_EQ(made, 1) << "shown again: the same content";
}

TEST(Tray, MenuItemsAndClickRules)
{
    int shown = 0;
    int quit = 0;
    Tray tray(
        QIcon(), [&] { ++shown; }, [&] { ++quit; });
    EXPECT_EQ(tray.icon().toolTip(), QStringLiteral("KAMURO Цех"));

    const QList<QAction*> items = tray.icon().contextMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("open"));
    EXPECT_EQ(items[0]->text(), QStringLiteral("Открыть KAMURO Цех"));
    EXPECT_EQ(items[1]->objectName(), QStringLiteral("quit"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Выйти (задания не будут приниматься)"));

    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        int shows;
    };
    const Case kCases[] = {
        {QSystemTrayIcon::Trigger, 1}, // left click
        {QSystemTrayIcon::Context, 0}, // right click: the menu opens by itself
        {QSystemTrayIcon::DoubleClick, 0}, {QSystemTrayIcon::MiddleClick, 0}, {QSystemTrayIcon::Unknown, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.reason));
        shown = 0;
        tray.activate(c.reason);
        EXPECT_EQ(shown, c.shows);
    }

    shown = 0;
    items[0]->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(quit, 0);
    items[1]->trigger();
    EXPECT_EQ(quit, 1);
}

QString withoutMnemonic(QString text) { return text.remove(u'&'); }

// Qt's own texts in Russian once its catalogue is installed: the system
// question's buttons and a text field's context menu.
TEST(QtRussian, QuestionButtonsAndTheContextMenuAreRussian)
{
    ASSERT_TRUE(installQtRussian(*qApp)) << "qtbase_ru.qm not found (scripts/install-deps installs it)";
    QMessageBox question(QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("Точно?"),
                         QMessageBox::Yes | QMessageBox::No);
    struct Case {
        QMessageBox::StandardButton button;
        const char* text;
    };
    const Case kCases[] = {{QMessageBox::Yes, "Да"}, {QMessageBox::No, "Нет"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(question.button(c.button), nullptr);
        EXPECT_EQ(withoutMnemonic(question.button(c.button)->text()), QString::fromUtf8(c.text));
    }

    QLineEdit field;
    QStringList items;
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    for (const QAction* action : menu->actions()) items << withoutMnemonic(action->text()).section(u'\t', 0, 0);
    EXPECT_TRUE(items.contains(QStringLiteral("Копировать"))) << items.join(u'|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Вставить"))) << items.join(u'|').toStdString();
}

} // namespace
} // namespace kamuro::shell
