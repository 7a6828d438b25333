#pragma once

#include <QFrame>

#include "ui/tab_key.h"

class QButtonGroup;
class QKeyEvent;

namespace kamuro::ui {

// The row of six flat tab buttons; the active one is checked (accent on
// accent soft, semibold). A click makes that tab active. From the keyboard
// the row is one stop: Tab lands on the active tab, and Left/Right (Home,
// End) move to another tab and make it active. Screen readers meet the
// buttons as page tabs, the active one selected.
class TabRow : public QFrame {
    Q_OBJECT
public:
    explicit TabRow(QWidget* parent = nullptr);

    void setActive(TabKey key);
    TabKey active() const;
    QWidget* button(TabKey key) const;

Q_SIGNALS:
    void chosen(TabKey key);

private:
    friend class TabButton;
    // True when `event` moved to another tab.
    bool moveByKey(TabKey from, const QKeyEvent* event);

    QButtonGroup* m_group;
};

} // namespace kamuro::ui
