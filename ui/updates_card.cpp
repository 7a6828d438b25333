#include "ui/updates_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/short_date_time.h"
#include "ui/view_parts.h"

namespace kamuro::ui {

namespace {

namespace text {
const char* const kTitle = "Обновления";
const char* const kChecking = "Проверяю…";
const char* const kAvailable = "Есть версия %1";
const char* const kUpToDate = "Новее нет (проверено %1)";
const char* const kAutomatic = "Проверяются сами: при запуске и каждые 6 часов.";
const char* const kCheckNow = "Проверить сейчас";
const char* const kHint =
    "Обновление ставится само, когда нет заданий; программа проверяет подпись KAMURO — чужой файл не установится.";
} // namespace text

} // namespace

UpdatesCard::UpdatesCard(std::function<void()> checkNow, QWidget* parent)
    : Card(QString::fromUtf8(text::kTitle), parent)
{
    setObjectName(QStringLiteral("updatesCard"));
    m_state = viewText(QString());
    m_state->setObjectName(QStringLiteral("updateState"));
    m_error = viewText(QString(), "error");
    m_error->setObjectName(QStringLiteral("updateError"));
    m_check = viewButton(QString::fromUtf8(text::kCheckNow));
    m_check->setObjectName(QStringLiteral("checkUpdates"));

    // The failure follows the state on its line and wraps in the width
    // left; the state itself is short and stays whole.
    m_state->setWordWrap(false);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(m_state, 0, Qt::AlignTop);
    line->addWidget(m_error, 1, Qt::AlignTop);
    body()->addLayout(line);
    body()->addWidget(m_check, 0, Qt::AlignLeft);
    body()->addWidget(viewText(QString::fromUtf8(text::kHint), "hint"));

    connect(m_check, &QPushButton::clicked, this, [checkNow = std::move(checkNow)] {
        if (checkNow) checkNow();
    });
    setStatus(UpdateStatus{});
}

QString UpdatesCard::stateText(const UpdateStatus& status)
{
    if (status.checking) return QString::fromUtf8(text::kChecking);
    if (status.available) return QString::fromUtf8(text::kAvailable).arg(QString::fromStdString(*status.available));
    if (status.checkedAt)
        return QString::fromUtf8(text::kUpToDate).arg(shortDateTime(QString::fromStdString(*status.checkedAt)));
    return QString::fromUtf8(text::kAutomatic);
}

void UpdatesCard::setStatus(const UpdateStatus& status)
{
    m_state->setText(stateText(status));
    m_error->setText(QString::fromStdString(status.error));
    m_error->setVisible(!status.error.empty());
}

} // namespace kamuro::ui
