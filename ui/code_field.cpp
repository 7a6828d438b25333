#include "ui/code_field.h"

#include <algorithm>

#include <QPainter>
#include <QStyleOptionFrame>
#include <QValidator>

namespace kamuro::ui {

namespace {

constexpr int kGroup = 3; // digits before the space

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Where the cursor stands after `digits` digits of the grouped text. After
// the third digit it stands before the space, so Backspace there takes the
// digit, not a space the field would put back.
int groupedPosition(int digits) { return digits <= kGroup ? digits : digits + 1; }

// Accepts every input after keeping its first six ASCII digits and grouping
// them; QLineEdit takes the cleaned text, so a paste is cleaned the same.
// The length is kept here, not by QLineEdit's maxLength, which would cut a
// pasted "код: 654-321" to "код: 65" before the letters are dropped.
class GroupedDigits : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        QString digits;
        int digitsBefore = 0;
        for (qsizetype i = 0; i < input.size() && digits.size() < CodeField::kCodeDigits; ++i) {
            if (!isDigit(input[i])) continue;
            digits += input[i];
            if (i < pos) ++digitsBefore;
        }
        input = digits.size() > kGroup ? digits.left(kGroup) + u' ' + digits.mid(kGroup) : digits;
        pos = groupedPosition(digitsBefore);
        return Acceptable;
    }
};

} // namespace

CodeField::CodeField(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("codeField"));
    setAccessibleName(QStringLiteral("Код из KAMURO"));
    setValidator(new GroupedDigits(this));
    setInputMethodHints(Qt::ImhDigitsOnly);
    setPlaceholderText(QStringLiteral("000 000"));
    setAlignment(Qt::AlignCenter);
    QFont wide = font();
    wide.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    setFont(wide);
}

bool CodeField::complete() const
{
    const QString value = text();
    return std::count_if(value.begin(), value.end(), isDigit) == kCodeDigits;
}

void CodeField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    // QLineEdit leaves out the placeholder of a centred field while it has
    // the focus, and this field has the focus from the start: drawn here,
    // where QLineEdit would draw it, so the empty field shows what to type.
    if (!text().isEmpty() || !hasFocus() || placeholderText().isEmpty()) return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect area =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    painter.drawText(area, Qt::AlignCenter, placeholderText());
}

} // namespace kamuro::ui
