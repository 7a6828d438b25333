#pragma once
// The program's one window. It is created hidden; a request to close it
// (its close button, Alt+F4, the taskbar) is refused and hides it instead,
// so the content and the engine behind it keep running. Without a tray
// icon to bring it back (or to quit), closing only minimises it, and a line
// at its top says why it showed by itself.

#include <functional>

#include <QWidget>

class QLabel;

namespace kamuro::shell {

class MainWindow : public QWidget {
public:
    MainWindow();

    // 1000 × 720, made smaller where the screen's available area (less a
    // title bar of `titleBar` px) is smaller, never below 640 × 480.
    static QSize openingSize(const QSize& available, int titleBar);

    // The window's content; the window takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The content is made by `make` when showMainWindow() first finds none:
    // a program started hidden keeps no widgets nobody has looked at.
    void setContentMaker(std::function<QWidget*()> make);

    // Visible, then out of the minimised state, then focused, in this order;
    // the content made first when there is none yet.
    void showMainWindow();

    // Whether the system shows the tray icon; true at first.
    void setTrayAvailable(bool available);
    bool trayAvailable() const { return m_trayAvailable; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_content = nullptr;
    std::function<QWidget*()> m_makeContent;
    QLabel* m_noTray = nullptr;
    bool m_trayAvailable = true;
};

} // namespace kamuro::shell
