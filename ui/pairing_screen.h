#pragma once
// The screen shown while the PC is not paired: the code from the portal,
// the button that pairs, the last pairing's failure, and the base URL under
// a collapsed "Адрес сервера". One pairing runs at a time.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kamuro {
class Engine;
struct EngineState;
} // namespace kamuro

namespace kamuro::ui {

class CodeField;

class PairingScreen : public QWidget {
    Q_OBJECT
public:
    explicit PairingScreen(Engine& engine, QWidget* parent = nullptr);

    // Starts afresh: empty code, the default base URL, no message, the
    // server section collapsed, the code field focused.
    void reset();
    // Shows or hides the warning that the portal disconnected this PC.
    void setState(const EngineState& state);

    bool pairing() const { return m_pairing; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildServerSection();
    void startPairing();
    void finishPairing(const QString& failure);
    void updateButton();
    void showMessage(const QString& text);

    Engine& m_engine;
    bool m_pairing = false;
    QLabel* m_revoked;
    CodeField* m_code;
    QPushButton* m_pair;
    QLabel* m_message;
    QToolButton* m_serverToggle;
    QLineEdit* m_server;
};

} // namespace kamuro::ui
