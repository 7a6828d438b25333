#pragma once
// The pairing code field: up to six digits shown in two groups ("123 456"),
// at most 7 characters, large centred digits with wide spacing. Whatever is
// typed or pasted is cleaned at once: only the digits stay, and the space
// between the groups is put in by the field, so "  123 456" and
// "99 99 99" both give a whole code.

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

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kamuro::ui
