#include "ui/card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace kamuro::ui {

Card::Card(const QString& title, QWidget* parent) : QFrame(parent)
{
    setStyleProperty(this, "card", true);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("cardTitle"));
    m_title->setWordWrap(true);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(8);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addLayout(m_body);
    setTitle(title);
}

void Card::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

} // namespace kamuro::ui
