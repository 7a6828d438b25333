#include "app/main_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "app/app_identity.h"

namespace kamuro::shell {

namespace {

constexpr QSize kDefaultSize(1000, 720);
constexpr QSize kMinimumSize(640, 480);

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
}

void MainWindow::setContent(QWidget* content)
{
    delete m_content;
    m_content = content;
    layout()->addWidget(content);
}

void MainWindow::showMainWindow()
{
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

} // namespace kamuro::shell
