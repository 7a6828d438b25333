#include "ui/machines_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "ui/card.h"
#include "ui/task_outcome.h"
#include "ui/theme.h"
#include "ui/view_parts.h"

namespace kamuro::ui {

namespace {

namespace text {
const char* const kHint =
    "Файлы для станков кладутся в их папки с именем по шаблону кода детали (<b>%1</b>, как 0087x084x1) — "
    "станок открывает файл по скану бирки. Папки задаются в KAMURO.";
const char* const kDefaultTemplate = "{order:4}x{part:3}x{qty}";
const char* const kEmpty = "Станков ещё нет — добавьте в KAMURO.";
const char* const kNoFolder = "папка не указана";
const char* const kTypes = "Файлы: ";
const char* const kAnyFiles = "Любые файлы";
const char* const kCheck = "Проверить папку";
const char* const kWritable = "✓ папка есть, запись разрешена";
const char* const kNotWritable = "✗ папка есть, но записать нельзя";
const char* const kMissing = "✗ папки нет (или сетевой диск не подключён)";
} // namespace text

QString codeTemplate(const EngineState& state)
{
    if (state.workspace && state.workspace->codeTemplate && state.workspace->codeTemplate->is_string()) {
        const auto& shown = state.workspace->codeTemplate->get_ref<const std::string&>();
        if (!shown.empty()) return QString::fromStdString(shown);
    }
    return QString::fromUtf8(text::kDefaultTemplate);
}

QString typesText(const MachineEntry& machine)
{
    if (machine.types.empty()) return QString::fromUtf8(text::kAnyFiles);
    QStringList types;
    for (const std::string& type : machine.types) types << QString::fromStdString(type);
    return QString::fromUtf8(text::kTypes) + types.join(QStringLiteral(", "));
}

} // namespace

MachinesView::MachinesView(EngineLink& link, QWidget* parent) : TabView(parent), m_engine(link.engine())
{
    setObjectName(QStringLiteral("machinesView"));
    m_hint = viewText(QString(), "hint");
    m_hint->setObjectName(QStringLiteral("machinesHint"));
    m_hint->setTextFormat(Qt::RichText);
    m_empty = viewText(QString::fromUtf8(text::kEmpty), "empty");
    m_empty->setObjectName(QStringLiteral("noMachines"));
    m_cards = new QWidget;
    m_cardRows = new QVBoxLayout(m_cards);
    m_cardRows->setContentsMargins(0, 0, 0, 0);
    m_cardRows->setSpacing(12);

    auto* layout = viewColumn(this);
    layout->addWidget(m_hint);
    layout->addWidget(m_empty);
    layout->addWidget(m_cards);
    layout->addStretch(1);
    link.follow(this, [this](const EngineState& state) { setState(state); });
}

QString MachinesView::checkText(const DirCheck& check)
{
    if (!check.exists) return QString::fromUtf8(text::kMissing);
    if (check.writable) return QString::fromUtf8(text::kWritable);
    QString shown = QString::fromUtf8(text::kNotWritable);
    if (check.error && !check.error->empty()) shown += QStringLiteral(": ") + QString::fromStdString(*check.error);
    return shown;
}

void MachinesView::left()
{
    ++m_visit;
    m_status.clear();
    for (const auto& [id, label] : m_statusLabels) showStatus(id);
}

void MachinesView::setState(const EngineState& state)
{
    m_hint->setText(QString::fromUtf8(text::kHint).arg(monospaceHtml(codeTemplate(state))));
    m_empty->setVisible(state.config.machines.empty());
    // Rebuilt only when the machines changed, so a publication never takes
    // the keyboard focus away from a card's button.
    if (state.config.machines == m_machines && m_cardRows->count() > 0) return;
    m_machines = state.config.machines;
    rebuildCards();
}

void MachinesView::rebuildCards()
{
    while (QLayoutItem* item = m_cardRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_statusLabels.clear();
    for (const MachineEntry& machine : m_machines) {
        auto* card = new Card(QString::fromStdString(machine.name));
        card->setObjectName(QStringLiteral("machineCard"));
        QLabel* folder = machine.folder.empty() ? viewText(QString::fromUtf8(text::kNoFolder), "hint")
                                                : viewText(monospaceHtml(QString::fromStdString(machine.folder)));
        folder->setObjectName(QStringLiteral("machineFolder"));
        if (!machine.folder.empty()) folder->setTextFormat(Qt::RichText);
        auto* types = viewText(typesText(machine));
        types->setObjectName(QStringLiteral("machineTypes"));
        auto* button = viewButton(QString::fromUtf8(text::kCheck));
        button->setObjectName(QStringLiteral("checkFolder"));
        // Every card has this button: the machine tells them apart.
        button->setAccessibleName(button->text() + QStringLiteral(" — ") + QString::fromStdString(machine.name));
        auto* status = viewText(QString(), "status");
        status->setObjectName(QStringLiteral("machineStatus"));

        card->body()->addWidget(folder);
        card->body()->addWidget(types);
        card->body()->addWidget(button, 0, Qt::AlignLeft);
        card->body()->addWidget(status);
        m_cardRows->addWidget(card);
        m_statusLabels.emplace(machine.id, status);
        showStatus(machine.id);
        connect(button, &QPushButton::clicked, this, [this, machine] { check(machine); });
    }
}

void MachinesView::check(const MachineEntry& machine)
{
    // When the host could not check at all, the status line stays as it was.
    QCoro::connect(outcomeOf(m_engine.host().checkDir(machine.folder)), this,
                   [this, id = machine.id, visit = m_visit](const Outcome<DirCheck>& checked) {
                       if (!checked.ok() || visit != m_visit) return;
                       m_status[id] = checkText(*checked.value);
                       showStatus(id);
                   });
}

void MachinesView::showStatus(const std::string& machineId)
{
    const auto found = m_status.find(machineId);
    const QString shown = found == m_status.end() ? QString() : found->second;
    const auto [from, to] = m_statusLabels.equal_range(machineId);
    for (auto it = from; it != to; ++it) {
        it->second->setText(shown);
        it->second->setVisible(!shown.isEmpty());
    }
}

} // namespace kamuro::ui
