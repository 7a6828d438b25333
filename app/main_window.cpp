#include "app/main_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "app/app_identity.h"

namespace kamuro::shell {

MainWindow::MainWindow()
{
    setWindowTitle(QString::fromUtf8(kProductName));
    resize(1000, 720);
    setMinimumSize(640, 480);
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
