#pragma once
// The screen shown while the PC is paired: header, the update banner while
// an update installs, the tab row, and the active tab's view scrolling
// below. The active tab is kept for the life of the screen (the window keeps
// one screen for the life of the program, across unpairing too). Ctrl+Tab,
// Ctrl+Shift+Tab and Ctrl+1 to Ctrl+6 switch tabs from anywhere in it.

#include <QWidget>

#include "ui/tab_key.h"
#include "ui/theme.h"
#include "ui/update_status.h"

class QLabel;
class QStackedWidget;

namespace kamuro {
class EngineLink;
struct EngineState;
} // namespace kamuro

namespace kamuro::ui {

class MainHeader;
class TabRow;
class TabView;

class MainScreen : public QWidget {
    Q_OBJECT
public:
    MainScreen(EngineLink& link, Scheme scheme, QWidget* parent = nullptr);

    void setState(const EngineState& state);
    void setUpdateStatus(const UpdateStatus& status);

    TabKey activeTab() const { return m_active; }
    void setActiveTab(TabKey key);

    // Whether the window shows this screen. Views are told that their tab
    // is entered or left only while it does: the active view is left when
    // the pairing screen takes the window and entered when this screen
    // comes back.
    void setShown(bool shown);
    bool shown() const { return m_shown; }

    // The view shown for a tab. Until one is set, a placeholder with the
    // tab's title stands there.
    QWidget* view(TabKey key) const;
    // Puts `view` in place of the tab's current view (which is deleted);
    // the screen takes ownership. A TabView is told when its tab becomes
    // active and when it is left.
    void setView(TabKey key, QWidget* view);

private:
    void addTabShortcuts();
    void stepTab(int step);
    void tellView(TabKey key, void (TabView::*told)());

    MainHeader* m_header;
    QLabel* m_banner;
    TabRow* m_tabs;
    QStackedWidget* m_views;
    // Kept here, not read back from the tab row: by the time the row
    // reports a click, its buttons already show the new tab.
    TabKey m_active = TabKey::Jobs;
    bool m_shown = false;
};

} // namespace kamuro::ui
