#pragma once
// The pairing code field: digits and spaces only (anything else typed or
// pasted is dropped at once), at most 7 characters ("123 456"), large
// centred digits with wide spacing.

#include <QLineEdit>

namespace kamuro::ui {

class CodeField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 7;
    static constexpr int kCodeDigits = 6;

    explicit CodeField(QWidget* parent = nullptr);

    // True when the text holds exactly six digits.
    bool complete() const;
};

} // namespace kamuro::ui
