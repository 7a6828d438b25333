#include "ui/brand.h"

#include <QHBoxLayout>
#include <QLabel>

#include "ui/theme.h"

namespace kamuro::ui {

Brand::Brand(bool large, QWidget* parent) : QWidget(parent)
{
    auto* name = new QLabel(QStringLiteral("KAMURO"));
    name->setObjectName(QStringLiteral("brand"));
    auto* word = new QLabel(QStringLiteral("Цех"));
    word->setObjectName(QStringLiteral("brandWord"));
    for (QLabel* label : {name, word}) {
        QFont font = label->font();
        font.setLetterSpacing(QFont::PercentageSpacing, 104);
        label->setFont(font);
        setStyleProperty(label, "large", large);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(large ? 10 : 6); // the blank between the two words
    layout->addWidget(name);
    layout->addWidget(word);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace kamuro::ui
