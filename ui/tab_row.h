#pragma once

#include <QFrame>

#include "ui/tab_key.h"

class QButtonGroup;

namespace kamuro::ui {

// The row of six flat tab buttons; the active one is checked (accent on
// accent soft, semibold). A click makes that tab active.
class TabRow : public QFrame {
    Q_OBJECT
public:
    explicit TabRow(QWidget* parent = nullptr);

    void setActive(TabKey key);
    TabKey active() const;

Q_SIGNALS:
    void chosen(TabKey key);

private:
    QButtonGroup* m_group;
};

} // namespace kamuro::ui
