#include "ui/code_field.h"

#include <algorithm>

#include <QValidator>

namespace kamuro::ui {

namespace {

bool kept(QChar c) { return (c >= u'0' && c <= u'9') || c == u' '; }

// Accepts every input after removing what is neither an ASCII digit nor a
// space, then keeping the first kMaxLength characters; QLineEdit takes the
// cleaned text, so a paste is cleaned the same. The length is kept here,
// not by QLineEdit's maxLength, which would cut a pasted "код: 654-321" to
// "код: 65" before the letters are dropped.
class DigitsAndSpaces : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        QString cleaned;
        int cleanedPos = 0;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (!kept(input[i])) continue;
            cleaned += input[i];
            if (i < pos) ++cleanedPos;
        }
        input = cleaned.left(CodeField::kMaxLength);
        pos = std::min(cleanedPos, CodeField::kMaxLength);
        return Acceptable;
    }
};

} // namespace

CodeField::CodeField(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("codeField"));
    setValidator(new DigitsAndSpaces(this));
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
    return std::count_if(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }) == kCodeDigits;
}

} // namespace kamuro::ui
