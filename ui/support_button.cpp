#include "ui/support_button.h"

#include <QEvent>

#include <QCoro/QCoroTask>

#include "engine/engine_link.h"
#include "ui/task_outcome.h"

namespace kamuro::ui {

namespace {

const char* const kDefaultLabel = "Написать в WhatsApp";
const char* const kMessageStart = "Вопрос по программе KAMURO: KAMURO Цех";

} // namespace

SupportButton::SupportButton(EngineLink& link, const QString& label, const QString& extra, QWidget* parent)
    : QPushButton(label.isEmpty() ? QString::fromUtf8(kDefaultLabel) : label, parent), m_host(link.engine().host()),
      m_extra(extra)
{
    setObjectName(QStringLiteral("supportButton"));
    setCursor(Qt::PointingHandCursor);
    link.follow(this, [this](const EngineState& state) { setState(state); });
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_number.empty()) return;
        // The chat may not open; there is nothing to tell the user.
        QCoro::connect(outcomeOf(m_host.support(m_number, message(m_extra).toStdString())), this,
                       [](const Outcome<void>&) {});
    });
}

QString SupportButton::message(const QString& extra)
{
    QString text = QString::fromUtf8(kMessageStart);
    if (!extra.isEmpty()) text += QStringLiteral(". ") + extra;
    return text + QStringLiteral(". ");
}

bool SupportButton::event(QEvent* event)
{
    // Shown only once it has a parent: a parentless button made visible would
    // open as a window of its own.
    if (event->type() == QEvent::ParentChange) applyVisibility();
    return QPushButton::event(event);
}

void SupportButton::setState(const EngineState& state)
{
    m_number = state.supportWa;
    applyVisibility();
}

void SupportButton::applyVisibility()
{
    const bool wanted = !m_number.empty();
    if (!wanted || parentWidget()) setVisible(wanted);
}

} // namespace kamuro::ui
