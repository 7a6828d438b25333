#pragma once
// Buttons outside a dialog answer Space only; the window's buttons answer
// Enter (and the keypad's Enter) as well, so a worker can use the window
// from the keyboard alone.

class QAbstractButton;
class QWidget;

namespace kamuro::ui {

// `button` is clicked when Enter is pressed while it has the focus.
void clickOnEnter(QAbstractButton* button);

// Every button of the window `content` belongs to (its dialog boxes too)
// is clicked when Enter is pressed while it has the focus. Ends with
// `content`.
void clickFocusedButtonsOnEnter(QWidget* content);

} // namespace kamuro::ui
