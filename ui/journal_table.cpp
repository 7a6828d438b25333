#include "ui/journal_table.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QStyleOption>
#include <QVBoxLayout>

#include "engine/ordered_map.h"
#include "ui/wrapping_text.h"

namespace kamuro::ui {

namespace {

const char* const kHeads[] = {"Когда", "Что", "Куда", "Кто отправил", "Итог"};
// The time column fits the widest time text the short form can give.
const char* const kWidestTime = "00.00, 00:00";
// Status texts wrap between their words: the outcome column is at least as
// wide as their longest word, so none is ever cut.
const char* const kLongestStatusWord = "выполняется…";
// Where the buttons go by the table's width (see ActionsPlace).
constexpr int kRowTable = 1200;
constexpr int kColumnTable = 760;
constexpr int kRowTint = 13;  // 5 % of 255
constexpr int kLeastText = 56;

int widestWord(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        widest = std::max(widest, metrics.horizontalAdvance(word));
    }
    return widest;
}

} // namespace

JournalTable::JournalTable(Engine& engine, JournalRow::Choose choose, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_choose(std::move(choose)), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("journalTable"));
    setAttribute(Qt::WA_StyledBackground);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);  // the line below each row is painted in the gap

    m_head = new QWidget;
    m_head->setObjectName(QStringLiteral("journalHead"));
    auto* when = new QLabel(QString::fromUtf8(kHeads[0]));
    when->setObjectName(QStringLiteral("journalHeadText"));
    m_headWhen = when;
    for (std::size_t i = 0; i < m_headTexts.size(); ++i) {
        auto* text = new WrappingText;
        text->setObjectName(QStringLiteral("journalHeadText"));
        text->setText(QString::fromUtf8(kHeads[i + 1]));
        m_headTexts[i] = text;
    }
    // The last head has no text.
    m_headActions = new QWidget;
    m_headGrid = columnsLayout(m_head, m_headWhen, m_headTexts, m_headActions);
    m_layout->addWidget(m_head);
    m_layout->addStretch(1);
}

void JournalTable::setJournal(const std::vector<JournalEntry>& journal, const OrderedMap& prints)
{
    std::unordered_map<std::string, JournalRow*> rows;
    std::vector<JournalRow*> order;
    rows.reserve(journal.size());
    order.reserve(journal.size());
    bool changed = false;
    for (const JournalEntry& entry : journal) {
        JournalRow*& row = m_rows[entry.id];
        if (!row) {
            row = new JournalRow(m_engine, m_choose, this);
            row->setActionsPlace(m_place);
            row->setColumnWidths(m_widths);
        }
        changed |= row->show(entry, prints.find(entry.id) != nullptr);
        rows.emplace(entry.id, row);
        order.push_back(row);
    }
    for (auto& [id, row] : m_rows) {
        if (!rows.contains(id)) {
            row->setParent(nullptr);
            row->deleteLater();
        }
    }
    m_rows = std::move(rows);
    if (order != m_order) {
        // Put the rows in journal order after the head, leaving the stretch last.
        while (m_layout->count() > 2) delete m_layout->takeAt(1);
        for (std::size_t i = 0; i < order.size(); ++i) m_layout->insertWidget(static_cast<int>(i) + 1, order[i]);
        m_order = std::move(order);
        changed = true;
    }
    if (changed) {
        applyWidths();
        update();
    }
}

JournalRow* JournalTable::row(const std::string& jobId) const
{
    const auto found = m_rows.find(jobId);
    return found == m_rows.end() ? nullptr : found->second;
}

void JournalTable::paintEvent(QPaintEvent* event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QColor tint = m_tint;
    tint.setAlpha(kRowTint);
    const int right = width() - 1;
    const auto lineBelow = [&](const QWidget* row) {
        painter.fillRect(QRect(1, row->geometry().bottom() + 1, right - 1, 1), m_line);
    };
    lineBelow(m_head);
    for (const JournalRow* row : m_order) {
        const QRect area = row->geometry();
        if (area.top() > event->rect().bottom() || area.bottom() + 1 < event->rect().top()) continue;
        if (row->failed()) painter.fillRect(area.adjusted(1, 0, -1, 0), tint);
        if (row != m_order.back()) lineBelow(row);
    }
}

void JournalTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const ActionsPlace place = width() >= kRowTable      ? ActionsPlace::Row
                               : width() >= kColumnTable ? ActionsPlace::Column
                                                         : ActionsPlace::Below;
    if (place != m_place) {
        m_place = place;
        // Below the texts the buttons need no column: the head drops it.
        m_headActions->setVisible(place != ActionsPlace::Below);
        for (JournalRow* row : m_order) row->setActionsPlace(place);
        m_widths = ColumnWidths{};
        applyWidths();
    }
}

void JournalTable::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) applyWidths();
}

ColumnWidths JournalTable::widths() const
{
    ColumnWidths widths;
    m_headWhen->ensurePolished();
    widths.when = std::max(QFontMetrics(font()).horizontalAdvance(QString::fromUtf8(kWidestTime)),
                           m_headWhen->sizeHint().width());
    for (std::size_t i = 0; i < m_headTexts.size(); ++i) {
        m_headTexts[i]->ensurePolished();
        widths.least[i] = std::max(kLeastText, widestWord(m_headTexts[i]->fontMetrics(), QString::fromUtf8(kHeads[i + 1])));
    }
    QFont status = font();
    status.setWeight(QFont::DemiBold);
    widths.least[3] = std::max(widths.least[3], QFontMetrics(status).horizontalAdvance(QString::fromUtf8(kLongestStatusWord)));
    if (m_place != ActionsPlace::Below) {
        for (const JournalRow* row : m_order) widths.actions = std::max(widths.actions, row->actionsWidth());
    }
    return widths;
}

void JournalTable::applyWidths()
{
    const ColumnWidths next = widths();
    if (next == m_widths) return;
    m_widths = next;
    applyColumnWidths(m_headWhen, m_headTexts, m_headActions, m_widths);
    for (JournalRow* row : m_order) row->setColumnWidths(m_widths);
}

} // namespace kamuro::ui
