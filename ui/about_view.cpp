#include "ui/about_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "ui/autostart_card.h"
#include "ui/card.h"
#include "ui/short_date_time.h"
#include "ui/support_button.h"
#include "ui/task_outcome.h"
#include "ui/unpair_card.h"
#include "ui/updates_card.h"
#include "ui/view_parts.h"

namespace kamuro::ui {

namespace {

namespace text {
const char* const kVersion = "KAMURO Цех, версия <b>%1</b> · компьютер %2";
const char* const kConnection = "Связь: только исходящая к %1; последняя — %2.";
const char* const kNever = "—";
const char* const kSupportTitle = "Помощь · бета-версия";
const char* const kSupportHint =
    "Программа ещё проверяется в цехах. Если что-то не работает — напишите нам, ответим в WhatsApp.";
const char* const kNoSupportNumber = " (Номер поддержки появится, когда компьютер будет на связи.)";
const char* const kSupportExtra = "версия %1, компьютер %2";
} // namespace text

} // namespace

AboutView::AboutView(EngineLink& link, AboutActions actions, QWidget* parent)
    : TabView(parent), m_engine(link.engine()), m_info(m_engine.info())
{
    setObjectName(QStringLiteral("aboutView"));
    m_version = viewText(QString());
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    m_version->setTextFormat(Qt::RichText);
    m_connection = viewText(QString());
    m_connection->setObjectName(QStringLiteral("aboutConnection"));
    m_updates = new UpdatesCard(actions.checkForUpdates);
    if (m_engine.host().native()) m_autostart = new AutostartCard(actions);
    m_unpair = new UnpairCard(m_engine);

    auto* layout = viewColumn(this);
    layout->addWidget(m_version);
    layout->addWidget(m_connection);
    layout->addWidget(buildSupportCard(link));
    layout->addWidget(m_updates);
    if (m_autostart) layout->addWidget(m_autostart);
    layout->addWidget(m_unpair);
    layout->addStretch(1);
    link.follow(this, [this](const EngineState& state) { setState(state); });
}

Card* AboutView::buildSupportCard(EngineLink& link)
{
    auto* card = new Card(QString::fromUtf8(text::kSupportTitle));
    card->setObjectName(QStringLiteral("supportCard"));
    m_supportHint = viewText(QString(), "hint");
    m_supportHint->setObjectName(QStringLiteral("supportHint"));
    m_support = new SupportButton(link);
    m_support->setAutoDefault(true);
    m_support->setAccessibleName(m_support->text());
    card->body()->addWidget(m_supportHint);
    card->body()->addWidget(m_support, 0, Qt::AlignLeft);
    return card;
}

void AboutView::setUpdateStatus(const UpdateStatus& status) { m_updates->setStatus(status); }

void AboutView::entered()
{
    if (m_autostart) m_autostart->refresh();
    const std::uint64_t asked = ++m_asked;
    // Until the host tells (if it can), what the engine learnt stays shown.
    QCoro::connect(outcomeOf(m_engine.host().info()), this, [this, asked](const Outcome<HostInfo>& info) {
        if (info.ok() && asked == m_asked) setInfo(*info.value);
    });
}

void AboutView::left() { m_unpair->reset(); }

void AboutView::setInfo(const HostInfo& info)
{
    m_info = info;
    redraw();
}

void AboutView::setState(const EngineState& state)
{
    const QString server = state.link ? QString::fromStdString(state.link->server) : QString();
    const QString last = state.lastOk ? shortDateTime(QString::fromStdString(*state.lastOk)) : QString();
    m_connection->setText(
        QString::fromUtf8(text::kConnection).arg(server, last.isEmpty() ? QString::fromUtf8(text::kNever) : last));
    QString hint = QString::fromUtf8(text::kSupportHint);
    // The number comes with a successful poll: while online without one,
    // the promise that it will come with the connection would be false.
    if (state.supportWa.empty() && !state.online) hint += QString::fromUtf8(text::kNoSupportNumber);
    m_supportHint->setText(hint);
    redraw();
}

void AboutView::redraw()
{
    const QString version = QString::fromStdString(m_info.version);
    const QString computer = QString::fromStdString(m_info.host);
    m_version->setText(QString::fromUtf8(text::kVersion).arg(version.toHtmlEscaped(), computer.toHtmlEscaped()));
    m_support->setExtra(QString::fromUtf8(text::kSupportExtra).arg(version, computer));
}

} // namespace kamuro::ui
