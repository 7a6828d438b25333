#include "ui/view_parts.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace kamuro::ui {

QVBoxLayout* viewColumn(QWidget* view)
{
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    return layout;
}

QLabel* viewText(const QString& text, const char* kind)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::AutoText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (kind) setStyleProperty(label, "kind", QString::fromLatin1(kind));
    return label;
}

QPushButton* viewButton(const QString& text, const char* role)
{
    auto* button = new QPushButton;
    setButtonText(button, text);
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    if (role) setStyleProperty(button, "role", QString::fromLatin1(role));
    return button;
}

void setButtonText(QPushButton* button, const QString& text)
{
    button->setText(text);
    button->setAccessibleName(text);
}

QString monospaceHtml(const QString& plain)
{
    // The face the font really resolves to: rich text takes one family name
    // and does not fall back along the font's list.
    return QStringLiteral("<span style=\"font-family:'%1'\">%2</span>")
        .arg(QFontInfo(monospaceFont()).family(), plain.toHtmlEscaped());
}

} // namespace kamuro::ui
