#pragma once
// The screen shown while the PC is paired: header, the update banner while
// an update installs, the tab row, and the active tab's view scrolling
// below. The active tab is kept for the life of the screen (the window keeps
// one screen for the life of the program, across unpairing too).

#include <QWidget>

#include "ui/tab_key.h"
#include "ui/theme.h"
#include "ui/update_status.h"

class QLabel;
class QStackedWidget;

namespace kamuro {
class Engine;
struct EngineState;
}

namespace kamuro::ui {

class MainHeader;
class TabRow;

class MainScreen : public QWidget {
    Q_OBJECT
public:
    MainScreen(Engine& engine, Scheme scheme, QWidget* parent = nullptr);

    void setState(const EngineState& state);
    void setUpdateStatus(const UpdateStatus& status);

    TabKey activeTab() const;
    void setActiveTab(TabKey key);

    // The view shown for a tab. Until one is set, a placeholder with the
    // tab's title stands there.
    QWidget* view(TabKey key) const;
    // Puts `view` in place of the tab's current view (which is deleted);
    // the screen takes ownership. A TabView is told when its tab becomes
    // active and when it is left.
    void setView(TabKey key, QWidget* view);

private:
    MainHeader* m_header;
    QLabel* m_banner;
    TabRow* m_tabs;
    QStackedWidget* m_views;
};

} // namespace kamuro::ui
