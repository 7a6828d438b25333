#pragma once
// The about view's "Обновления" card: what the last update check found (or
// that one runs now), the last failure, and the button that checks now.

#include <functional>

#include "ui/card.h"
#include "ui/update_status.h"

class QLabel;
class QPushButton;

namespace kamuro::ui {

class UpdatesCard : public Card {
    Q_OBJECT
public:
    // `checkNow` runs the update flow; it is called on the button.
    explicit UpdatesCard(std::function<void()> checkNow, QWidget* parent = nullptr);

    void setStatus(const UpdateStatus& status);

    // The status line for `status`, without the failure.
    static QString stateText(const UpdateStatus& status);

private:
    QLabel* m_state;
    QLabel* m_error;
    QPushButton* m_check;
};

} // namespace kamuro::ui
