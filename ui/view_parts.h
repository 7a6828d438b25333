#pragma once
// The small pieces every tab view is made of, so that hints, empty states
// and buttons look and behave alike in all of them.

#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kamuro::ui {

// The view's column: the page's margins and the space between its blocks.
QVBoxLayout* viewColumn(QWidget* view);

// A wrapping text. `kind` selects its look in the style sheet ("hint",
// "empty", "warning", "error"; none for plain text); rich text is taken as
// such.
QLabel* viewText(const QString& text, const char* kind = nullptr);

// A button that Enter activates as well as Space (a QPushButton outside a
// dialog answers Space only), named for screen readers by its text. `role`
// is "primary", "danger" or none.
QPushButton* viewButton(const QString& text, const char* role = nullptr);

// `text` set as a button's label and accessible name at once.
void setButtonText(QPushButton* button, const QString& text);

// `plain` escaped for rich text in the window's monospace face.
QString monospaceHtml(const QString& plain);

} // namespace kamuro::ui
