#include "ui/journal_row.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/enter_key.h"
#include "ui/short_date_time.h"
#include "ui/support_button.h"
#include "ui/theme.h"
#include "ui/wrapping_text.h"

namespace kamuro::ui {

namespace {

constexpr int kCellSpacing = 12;
constexpr int kButtonSpacing = 6;
const QMargins kRowMargins(12, 8, 12, 8);

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

WrappingText* cellText(const char* name)
{
    auto* text = new WrappingText;
    text->setObjectName(QLatin1String(name));
    return text;
}

QString whatText(const JournalEntry& entry)
{
    QString text = fromUtf8(entry.title.value_or(""));
    if (entry.test) text += QStringLiteral(" (пробная)");
    return text;
}

} // namespace

QGridLayout* columnsLayout(QWidget* row, QWidget* when, const std::array<QWidget*, 4>& texts, QWidget* actions)
{
    auto* layout = new QGridLayout(row);
    layout->setContentsMargins(kRowMargins);
    layout->setHorizontalSpacing(kCellSpacing);
    layout->setVerticalSpacing(8);
    layout->addWidget(when, 0, 0, Qt::AlignTop);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Ignored: the columns share the width by their stretch alone, so
        // every row splits it the same way whatever its texts.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(texts[i]->sizePolicy().hasHeightForWidth());
        texts[i]->setSizePolicy(policy);
        const int column = static_cast<int>(i) + 1;
        layout->addWidget(texts[i], 0, column, Qt::AlignTop);
        layout->setColumnStretch(column, kColumnStretch[i]);
    }
    placeActions(layout, actions, false);
    return layout;
}

void placeActions(QGridLayout* layout, QWidget* actions, bool below)
{
    layout->removeWidget(actions);
    // Under the texts the buttons must not widen the columns they span,
    // or the row's columns would no longer line up with the head's.
    actions->setSizePolicy(below ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (below) {
        layout->addWidget(actions, 1, 1, 1, 4, Qt::AlignTop);
    } else {
        layout->addWidget(actions, 0, 5, Qt::AlignTop);
    }
}

void applyColumnWidths(QWidget* when, const std::array<QWidget*, 4>& texts, QWidget* actions,
                       const ColumnWidths& widths)
{
    when->setFixedWidth(widths.when);
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i]->setMinimumWidth(widths.least[i]);
    if (widths.actions > 0) {
        actions->setFixedWidth(widths.actions);
    } else {  // on a line of their own: as wide as the buttons ask
        actions->setMinimumWidth(0);
        actions->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

JournalRow::JournalRow(Engine& engine, Choose choose, QWidget* parent)
    : QWidget(parent),
      m_engine(engine),
      m_choose(std::move(choose)),
      m_when(new QLabel),
      m_what(cellText("journalWhat")),
      m_where(cellText("journalWhere")),
      m_by(cellText("journalBy")),
      m_outcome(new QWidget),
      m_status(new QLabel),
      m_detail(cellText("journalDetail")),
      m_actions(new QWidget),
      m_actionsLayout(new QBoxLayout(QBoxLayout::LeftToRight, m_actions))
{
    setObjectName(QStringLiteral("journalRow"));
    m_when->setObjectName(QStringLiteral("journalWhen"));
    m_status->setObjectName(QStringLiteral("journalStatus"));
    // A status wraps between its words in a narrow table but is never cut.
    m_status->setWordWrap(true);
    auto* outcome = new QVBoxLayout(m_outcome);
    outcome->setContentsMargins(0, 0, 0, 0);
    outcome->setSpacing(2);
    outcome->addWidget(m_status);
    outcome->addWidget(m_detail);
    QSizePolicy outcomePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    outcomePolicy.setHeightForWidth(true);
    m_outcome->setSizePolicy(outcomePolicy);
    m_actions->setObjectName(QStringLiteral("journalActions"));
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_actionsLayout->setSpacing(kButtonSpacing);
    m_actionsLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_grid = columnsLayout(this, m_when, {m_what, m_where, m_by, m_outcome}, m_actions);
}

bool JournalRow::show(const JournalEntry& entry, bool printable)
{
    if (m_shownOnce && entry == m_entry && printable == m_printable) return false;
    const bool actionsChange = !m_shownOnce || printable != m_printable ||
                               jobActions(entry, printable) != jobActions(m_entry, m_printable) ||
                               supportExtra(entry) != supportExtra(m_entry) || entry.kind != m_entry.kind ||
                               entry.title != m_entry.title;
    m_entry = entry;
    m_printable = printable;
    m_shownOnce = true;

    m_when->setText(shortDateTime(fromUtf8(entry.at)));
    m_what->setText(whatText(entry));
    m_where->setText(fromUtf8(entry.targetName));
    m_by->setText(fromUtf8(entry.by.value_or("")));
    const JournalStatus status = journalStatus(entry);
    m_status->setText(QString::fromUtf8(status.text));
    setStyleProperty(m_status, "tone", QString::fromLatin1(status.tone));
    m_detail->setText(fromUtf8(entry.detail));
    m_detail->setVisible(!entry.detail.empty());
    setAccessibleName(whatText(entry));
    if (actionsChange) rebuildActions();
    return true;
}

void JournalRow::setColumnWidths(const ColumnWidths& widths)
{
    applyColumnWidths(m_when, {m_what, m_where, m_by, m_outcome}, m_actions, widths);
}

void JournalRow::setActionsPlace(ActionsPlace place)
{
    m_actionsLayout->setDirection(place == ActionsPlace::Column ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    placeActions(m_grid, m_actions, place == ActionsPlace::Below);
}

int JournalRow::actionsWidth() const { return m_actionsLayout->sizeHint().width(); }

std::vector<QPushButton*> JournalRow::buttons() const
{
    std::vector<QPushButton*> found;
    for (int i = 0; i < m_actionsLayout->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(m_actionsLayout->itemAt(i)->widget())) found.push_back(button);
    }
    return found;
}

void JournalRow::rebuildActions()
{
    // Later, not now: the entry may have changed inside one of these
    // buttons' own click (an engine operation that published at once).
    while (QLayoutItem* item = m_actionsLayout->takeAt(0)) {
        item->widget()->setParent(nullptr);  // hidden for good, even a support button
        item->widget()->deleteLater();
        delete item;
    }
    const QString context = whatText(m_entry);
    for (const JobAction action : jobActions(m_entry, m_printable)) {
        const QString text = actionText(action, m_entry);
        // Made in place: a support button decides whether it shows as it
        // is made, which goes wrong if it is moved into a shown row later.
        QPushButton* button = action == JobAction::Ask
                                  ? new SupportButton(m_engine, text, supportExtra(m_entry), m_actions)
                                  : new QPushButton(text, m_actions);
        clickOnEnter(button);
        button->setAccessibleName(context.isEmpty() ? text : text + QStringLiteral(" — ") + context);
        setStyleProperty(button, "small", true);
        if (action == JobAction::Replace) setStyleProperty(button, "role", QStringLiteral("primary"));
        if (action != JobAction::Ask) {
            connect(button, &QPushButton::clicked, this, [this, action] { m_choose(action, m_entry.id); });
        }
        m_actionsLayout->addWidget(button);
    }
}

} // namespace kamuro::ui
