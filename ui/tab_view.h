#pragma once
// A view that fills one tab of the main screen. It keeps its own small
// state (a typed text, a chosen file, an open dialog) while its tab is the
// active one, through engine publications and while the window is hidden,
// and is told when its tab becomes active and when it is left, which is
// when a view forgets what it should not keep.

#include <QWidget>

namespace kamuro::ui {

class TabView : public QWidget {
public:
    using QWidget::QWidget;

    virtual void entered() {}
    virtual void left() {}
};

} // namespace kamuro::ui
