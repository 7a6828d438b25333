#include "app/tray.h"

#include "app/app_identity.h"

namespace kamuro::shell {

Tray::Tray(const QIcon& icon, std::function<void()> show, std::function<void()> quit) : m_show(std::move(show))
{
    m_open = m_menu.addAction(QStringLiteral("Открыть KAMURO Цех"));
    m_open->setObjectName(QStringLiteral("open"));
    m_quit = m_menu.addAction(QStringLiteral("Выйти (задания не будут приниматься)"));
    m_quit->setObjectName(QStringLiteral("quit"));
    QObject::connect(m_open, &QAction::triggered, this, [this] { m_show(); });
    QObject::connect(m_quit, &QAction::triggered, this, [quit = std::move(quit)] { quit(); });

    m_icon.setObjectName(QStringLiteral("main"));
    m_icon.setIcon(icon);
    m_icon.setToolTip(QString::fromUtf8(kProductName));
    m_icon.setContextMenu(&m_menu);
    QObject::connect(&m_icon, &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason reason) { activate(reason); });
}

void Tray::activate(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger) m_show();
}

} // namespace kamuro::shell
