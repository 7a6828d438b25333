#include "ui/unpair_card.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "engine/engine.h"
#include "ui/task_outcome.h"
#include "ui/view_parts.h"

namespace kamuro::ui {

namespace {

namespace text {
const char* const kTitle = "Отключить этот компьютер";
const char* const kHint =
    "Компьютер забудет ключ. В KAMURO его тоже стоит отключить (Цех → Настройки → Компьютеры цеха → «Отключить»).";
const char* const kAsk = "Отключить…";
const char* const kConfirm = "Да, отключить";
} // namespace text

} // namespace

UnpairCard::UnpairCard(Engine& engine, QWidget* parent)
    : Card(QString::fromUtf8(text::kTitle), parent), m_engine(engine)
{
    setObjectName(QStringLiteral("unpairCard"));
    m_ask = viewButton(QString::fromUtf8(text::kAsk));
    m_ask->setObjectName(QStringLiteral("unpairAsk"));
    m_confirm = viewButton(QString::fromUtf8(text::kConfirm), "danger");
    m_confirm->setObjectName(QStringLiteral("unpairConfirm"));

    body()->addWidget(viewText(QString::fromUtf8(text::kHint), "hint"));
    body()->addWidget(m_ask, 0, Qt::AlignLeft);
    body()->addWidget(m_confirm, 0, Qt::AlignLeft);
    // The second press of a double click on "Отключить…" lands on the
    // button that takes its place; it must not count as the second step.
    m_confirm->installEventFilter(this);
    connect(m_ask, &QPushButton::clicked, this, &UnpairCard::ask);
    connect(m_confirm, &QPushButton::clicked, this, &UnpairCard::unpair);
    reset();
}

bool UnpairCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_confirm && event->type() == QEvent::MouseButtonDblClick) return true;
    return Card::eventFilter(watched, event);
}

void UnpairCard::reset()
{
    m_confirm->hide();
    m_ask->show();
}

bool UnpairCard::confirming() const { return !m_confirm->isHidden(); }

void UnpairCard::ask()
{
    const bool hadFocus = m_ask->hasFocus();
    m_confirm->show();
    m_ask->hide();
    if (hadFocus) m_confirm->setFocus();
}

void UnpairCard::unpair()
{
    if (!confirming()) return;
    // On a failure the link stays, and the engine's state still shows it.
    QCoro::connect(outcomeOf(m_engine.unlink(false)), this, [](const Outcome<void>&) {});
}

} // namespace kamuro::ui
