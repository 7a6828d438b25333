#pragma once
// Buttons outside a dialog answer Space only; the views' buttons answer
// Enter (and the keypad's Enter) as well, so a worker can use the window
// from the keyboard alone.

class QAbstractButton;

namespace kamuro::ui {

// `button` is clicked when Enter is pressed while it has the focus.
void clickOnEnter(QAbstractButton* button);

} // namespace kamuro::ui
