#include "ui/support_button.h"

#include <QEvent>

#include <QCoro/QCoroTask>

#include "engine/engine.h"

namespace kamuro::ui {

namespace {

const char* const kDefaultLabel = "Написать в WhatsApp";
const char* const kMessageStart = "Вопрос по программе KAMURO: KAMURO Цех";

// Not a member: it must not touch the button, which may be gone by the time
// the host answers.
QCoro::Task<> openSupport(HostApi& host, std::string number, std::string text)
{
    try {
        co_await host.support(std::move(number), std::move(text));
    } catch (...) {
        // The chat did not open; there is nothing to tell the user.
    }
}

} // namespace

SupportButton::SupportButton(Engine& engine, const QString& label, const QString& extra, QWidget* parent)
    : QPushButton(label.isEmpty() ? QString::fromUtf8(kDefaultLabel) : label, parent),
      m_engine(engine),
      m_extra(extra)
{
    setObjectName(QStringLiteral("supportButton"));
    setCursor(Qt::PointingHandCursor);
    m_unsubscribe = engine.on([this](const EngineState& state) {
        m_number = state.supportWa;
        applyVisibility();
    });
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_number.empty()) return;
        QCoro::connect(openSupport(m_engine.host(), m_number, message(m_extra).toStdString()), this, [] {});
    });
}

SupportButton::~SupportButton() { m_unsubscribe(); }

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

void SupportButton::applyVisibility()
{
    const bool wanted = !m_number.empty();
    if (!wanted || parentWidget()) setVisible(wanted);
}

} // namespace kamuro::ui
