#include "app/main_window.h"

#include <algorithm>
#include <utility>

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "app/app_identity.h"

namespace kamuro::shell {

namespace {

constexpr QSize kDefaultSize(1000, 720);
constexpr QSize kMinimumSize(640, 480);
const char* const kNoTrayText =
    "В системе нет области уведомлений (значков у часов), поэтому окно открыто сразу. Закрытое окно "
    "сворачивается, а не прячется: программа продолжает работать и принимать задания.";

} // namespace

QSize MainWindow::openingSize(const QSize& available, int titleBar)
{
    const QSize room(available.width(), available.height() - titleBar);
    return kDefaultSize.boundedTo(room).expandedTo(kMinimumSize);
}

MainWindow::MainWindow()
{
    setWindowTitle(QString::fromUtf8(kProductName));
    setMinimumSize(kMinimumSize);
    // The screen's available area is what the taskbar and panels leave; at
    // a high scale factor it is smaller than the default size in logical
    // pixels, and a window taller than it opens with its bottom off screen.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    resize(openingSize(screen()->availableGeometry().size(), titleBar));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_noTray = new QLabel(QString::fromUtf8(kNoTrayText));
    m_noTray->setObjectName(QStringLiteral("noTrayLine"));
    m_noTray->setProperty("kind", QStringLiteral("warning"));
    m_noTray->setWordWrap(true);
    m_noTray->setContentsMargins(20, 8, 20, 8);
    m_noTray->hide();
    layout->addWidget(m_noTray);
}

void MainWindow::setTrayAvailable(bool available)
{
    m_trayAvailable = available;
    m_noTray->setVisible(!available);
}

void MainWindow::setContent(QWidget* content)
{
    delete m_content;
    m_content = content;
    layout()->addWidget(content);
}

void MainWindow::setContentMaker(std::function<QWidget*()> make) { m_makeContent = std::move(make); }

void MainWindow::showMainWindow()
{
    // Made before show(), so the window never appears empty.
    if (!m_content && m_makeContent) setContent(m_makeContent());
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

// A hidden window with no tray icon could be brought back only by starting
// the program again, and the program could not be quit at all.
void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_trayAvailable) {
        hide();
    } else {
        showMinimized();
    }
}

} // namespace kamuro::shell
