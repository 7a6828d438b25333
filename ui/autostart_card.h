#pragma once
// The about view's "Запуск" card: whether the program starts with the
// system, switched here by the user. The setting is asked of the shell each
// time the card is refreshed and is unknown (unticked) until it answers; a
// failure to read or change it is shown in the system's words.

#include <optional>

#include "ui/about_actions.h"
#include "ui/card.h"

class QCheckBox;
class QLabel;

namespace kamuro::ui {

class AutostartCard : public Card {
    Q_OBJECT
public:
    explicit AutostartCard(AboutActions actions, QWidget* parent = nullptr);

    // Asks the shell again whether autostart is on and shows it.
    void refresh();

private:
    void toggle();
    void readSetting();
    void showSetting();

    AboutActions m_actions;
    std::optional<bool> m_enabled; // none while unknown
    QString m_failure;
    QCheckBox* m_box;
    QLabel* m_error;
};

} // namespace kamuro::ui
