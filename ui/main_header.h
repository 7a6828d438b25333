#pragma once
// The main screen's header: the brand; the workspace and computer line;
// the connection line with what waits to be sent; and "Помощь".

#include <QFrame>

#include "ui/theme.h"

class QLabel;

namespace kamuro {
class EngineLink;
struct EngineState;
} // namespace kamuro

namespace kamuro::ui {

class MainHeader : public QFrame {
    Q_OBJECT
public:
    MainHeader(EngineLink& link, Scheme scheme, QWidget* parent = nullptr);

    void setState(const EngineState& state);

private:
    Scheme m_scheme;
    QLabel* m_place;
    QLabel* m_status;
};

} // namespace kamuro::ui
