#pragma once
// The button that opens the support chat. It shows only while the engine
// knows a support number; a click asks the host to open the chat with a
// message naming the program (and the place's extra text, if any). A
// failure to open it is ignored: the button is a convenience, not an action
// with an outcome to report.

#include <string>

#include <QPushButton>
#include <QString>

namespace kamuro {
class EngineLink;
class HostApi;
struct EngineState;
} // namespace kamuro

namespace kamuro::ui {

class SupportButton : public QPushButton {
    Q_OBJECT
public:
    // Follows `link`, which must outlive the button.
    explicit SupportButton(EngineLink& link, const QString& label = QString(), const QString& extra = QString(),
                           QWidget* parent = nullptr);

    // The place's extra text, for a place that learns it later.
    void setExtra(const QString& extra) { m_extra = extra; }

    // "Вопрос по программе KAMURO: KAMURO Цех", ". " and `extra` when there
    // is one, then ". ".
    static QString message(const QString& extra);

protected:
    bool event(QEvent* event) override;

private:
    void setState(const EngineState& state);
    void applyVisibility();

    HostApi& m_host;
    QString m_extra;
    std::string m_number;
};

} // namespace kamuro::ui
