#pragma once

#include <QWidget>

namespace kamuro::ui {

// "KAMURO Цех": "KAMURO" extra bold in the accent colour with slightly
// spaced letters, "Цех" bold in ink. 17 px, or 30 px when `large` (the
// pairing screen).
class Brand : public QWidget {
    Q_OBJECT
public:
    explicit Brand(bool large = false, QWidget* parent = nullptr);
};

} // namespace kamuro::ui
