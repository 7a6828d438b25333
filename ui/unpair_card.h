#pragma once
// The about view's "Отключить этот компьютер" card. Unpairing takes two
// steps: "Отключить…" only puts the danger button "Да, отключить" in its
// place, and that one unpairs. The first step is kept through the engine's
// publications and forgotten by `reset`.

#include "ui/card.h"

class QPushButton;

namespace kamuro {
class Engine;
}

namespace kamuro::ui {

class UnpairCard : public Card {
    Q_OBJECT
public:
    explicit UnpairCard(Engine& engine, QWidget* parent = nullptr);

    // Back to the first step.
    void reset();
    bool confirming() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ask();
    void unpair();

    Engine& m_engine;
    QPushButton* m_ask;
    QPushButton* m_confirm;
};

} // namespace kamuro::ui
