#include "ui/autostart_card.h"

#include <exception>

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/view_parts.h"

namespace kamuro::ui {

namespace {

namespace text {
const char* const kTitle = "Запуск";
// Named after the system the program runs on.
#ifdef Q_OS_WIN
const char* const kBox = "Запускать вместе с Windows (в трее, у часов)";
#else
const char* const kBox = "Запускать вместе с системой (в трее, у часов)";
#endif
const char* const kHint = "Закрытие окна не останавливает программу — она остаётся у часов и принимает задания. "
                          "Выход — правой кнопкой по значку → «Выйти».";
} // namespace text

} // namespace

AutostartCard::AutostartCard(AboutActions actions, QWidget* parent)
    : Card(QString::fromUtf8(text::kTitle), parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("autostartCard"));
    m_box = new QCheckBox(QString::fromUtf8(text::kBox));
    m_box->setObjectName(QStringLiteral("autostartBox"));
    m_box->setAccessibleName(QString::fromUtf8(text::kBox));
    m_box->setCursor(Qt::PointingHandCursor);
    m_error = viewText(QString(), "error");
    m_error->setObjectName(QStringLiteral("autostartError"));

    body()->addWidget(m_box);
    body()->addWidget(m_error);
    body()->addWidget(viewText(QString::fromUtf8(text::kHint), "hint"));
    // `clicked` comes from the user only (mouse, Space), never from the card
    // showing the setting.
    connect(m_box, &QCheckBox::clicked, this, &AutostartCard::toggle);
    showSetting();
}

void AutostartCard::refresh()
{
    m_failure.clear();
    readSetting();
    showSetting();
}

// A failure to read is shown unless a failure to change it already is.
void AutostartCard::readSetting()
{
    try {
        m_enabled = m_actions.autostartEnabled();
    } catch (const std::exception& failure) {
        m_enabled.reset();
        if (m_failure.isEmpty()) m_failure = QString::fromUtf8(failure.what());
    }
}

// Off when it was on, else on; then what the system says now is shown,
// whether the change took or not.
void AutostartCard::toggle()
{
    m_failure.clear();
    try {
        m_actions.setAutostart(!m_enabled.value_or(false));
    } catch (const std::exception& failure) {
        m_failure = QString::fromUtf8(failure.what());
    }
    readSetting();
    showSetting();
}

void AutostartCard::showSetting()
{
    const QSignalBlocker quiet(m_box);
    m_box->setChecked(m_enabled.value_or(false));
    m_error->setText(m_failure);
    m_error->setVisible(!m_failure.isEmpty());
}

} // namespace kamuro::ui
