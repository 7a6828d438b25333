#pragma once
// The notification-area icon: tooltip "KAMURO Цех", a menu with "open" and
// "quit" on the right button, and the window shown on a left click.

#include <functional>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace kamuro::shell {

class Tray : public QObject {
public:
    // `show` brings the window forward; `quit` ends the program.
    Tray(const QIcon& icon, std::function<void()> show, std::function<void()> quit);

    void setVisible(bool visible) { m_icon.setVisible(visible); }
    QSystemTrayIcon& icon() { return m_icon; }
    QAction& openAction() { return *m_open; }
    QAction& quitAction() { return *m_quit; }

    // What an activation of the icon does: a left click shows the window;
    // the context menu opens by itself; everything else does nothing.
    void activate(QSystemTrayIcon::ActivationReason reason);

private:
    std::function<void()> m_show;
    QMenu m_menu;
    QAction* m_open = nullptr;
    QAction* m_quit = nullptr;
    QSystemTrayIcon m_icon;
};

} // namespace kamuro::shell
