#include "ui/main_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "engine/engine_link.h"
#include "ui/brand.h"
#include "ui/support_button.h"

namespace kamuro::ui {

namespace {

namespace text {
const char* const kPlace = "Мастерская «%1» · компьютер «%2»";
const char* const kNoName = "—";
const char* const kOnline = "● На связи с KAMURO";
const char* const kOffline = "● Нет связи с KAMURO — задания ждут на сервере";
const char* const kWaiting = " · ждут отправки: ответов %1, сканов %2";
const char* const kHelp = "Помощь";
} // namespace text

// A name given as a non-empty text, else "".
QString textOf(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The link's workspace name, else the last received workspace's, else "—".
QString workspaceName(const EngineState& state)
{
    if (state.link && state.link->workspace.is_object()) {
        const QString name = textOf(state.link->workspace.value("name", Json()));
        if (!name.isEmpty()) return name;
    }
    if (state.workspace && state.workspace->name) {
        const QString name = textOf(*state.workspace->name);
        if (!name.isEmpty()) return name;
    }
    return QString::fromUtf8(text::kNoName);
}

QString coloured(const QString& plain, const QColor& colour)
{
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour.name(), plain.toHtmlEscaped());
}

} // namespace

MainHeader::MainHeader(EngineLink& link, Scheme scheme, QWidget* parent) : QFrame(parent), m_scheme(scheme)
{
    setObjectName(QStringLiteral("header"));
    m_place = new QLabel;
    m_place->setObjectName(QStringLiteral("headerPlace"));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("headerStatus"));
    m_status->setTextFormat(Qt::RichText);
    for (QLabel* label : {m_place, m_status}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(m_place);
    lines->addWidget(m_status);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(16);
    layout->addWidget(new Brand(false), 0, Qt::AlignVCenter);
    layout->addLayout(lines, 1);
    layout->addWidget(new SupportButton(link, QString::fromUtf8(text::kHelp)), 0, Qt::AlignVCenter);
}

void MainHeader::setState(const EngineState& state)
{
    const QString device = state.link ? QString::fromStdString(state.link->deviceName) : QString();
    m_place->setText(QString::fromUtf8(text::kPlace).arg(workspaceName(state), device));

    const Palette& colours = ui::palette(m_scheme);
    QString status;
    if (state.online) {
        status = coloured(QString::fromUtf8(text::kOnline), colours.ok);
    } else {
        QString offline = QString::fromUtf8(text::kOffline);
        if (!state.error.empty()) offline += QStringLiteral(" (%1)").arg(QString::fromStdString(state.error));
        status = coloured(offline, colours.warn);
    }
    if (state.waiting.acks > 0 || state.waiting.scans > 0) {
        QString waiting = QString::fromUtf8(text::kWaiting).arg(state.waiting.acks).arg(state.waiting.scans);
        // Kept on one line with its separator, so neither "·" nor a count
        // ends up alone at a line's end.
        waiting.replace(1, waiting.size() - 1, waiting.mid(1).replace(u' ', QChar(0x00A0)));
        status += coloured(waiting, colours.muted);
    }
    m_status->setText(status);
}

} // namespace kamuro::ui
