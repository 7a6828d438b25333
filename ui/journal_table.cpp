#include "ui/journal_table.h"

#include <algorithm>
#include <optional>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>

#include "engine/ordered_map.h"
#include "ui/journal_accessible.h"

namespace kamuro::ui {

namespace {

const char* const kHeads[] = {"Когда", "Что", "Куда", "Кто отправил", "Итог"};
// The time column fits the widest time text the short form can give.
const char* const kWidestTime = "00.00, 00:00";
// Status texts wrap between their words: the outcome column is at least as
// wide as their longest word, so none is ever cut.
const char* const kLongestStatusWord = "выполняется…";
// Where the buttons go by the table's width (see ActionsPlace).
constexpr int kRowTable = 1440; // the buttons side by side take some 550 px
constexpr int kColumnTable = 760;
constexpr int kRowTint = 13; // 5 % of 255
constexpr int kLeastText = 56;
constexpr int kSmallPixels = 12;
constexpr int kFocusRing = 2;     // px, in the accent colour
constexpr qreal kFocusCorner = 7; // inside the table's 8 px corners

int widestWord(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        widest = std::max(widest, metrics.horizontalAdvance(word));
    }
    return widest;
}

// What a scrolling key does to the page's scroll bar; none for other keys.
std::optional<QAbstractSlider::SliderAction> scrollingKey(int key)
{
    switch (key) {
    case Qt::Key_Home: return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End: return QAbstractSlider::SliderToMaximum;
    case Qt::Key_PageUp: return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown: return QAbstractSlider::SliderPageStepAdd;
    default: return std::nullopt;
    }
}

QAbstractScrollArea* scrollingAncestor(QWidget* widget)
{
    for (QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(at)) return area;
    }
    return nullptr;
}

ActionsPlace placeFor(int width)
{
    if (width >= kRowTable) return ActionsPlace::Row;
    if (width >= kColumnTable) return ActionsPlace::Column;
    return ActionsPlace::Below;
}

} // namespace

JournalTable::JournalTable(EngineLink& link, JournalRow::Choose choose, QWidget* parent)
    : QWidget(parent), m_link(link), m_choose(std::move(choose)), m_heads{TextBlock(TextBlock::Wrap::None), TextBlock(),
                                                                          TextBlock(), TextBlock(), TextBlock()}
{
    // Before anything that announces a change: the announcement makes and
    // keeps the table's interface, which must already be the table's own.
    installJournalAccessibility();
    setObjectName(QStringLiteral("journalTable"));
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(QStringLiteral("Задания"));
    // Tab lands on the table itself too, so a journal without a single
    // button can still be scrolled from the keyboard.
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (std::size_t i = 0; i < m_heads.size(); ++i) m_heads[i].setText(QString::fromUtf8(kHeads[i]));
    m_retired = new QWidget(this);
    m_retired->hide();
}

void JournalTable::setJournal(const std::vector<JournalEntry>& journal, const OrderedMap& prints)
{
    ensurePolished();
    std::unordered_map<std::string, JournalRow*> rows;
    std::vector<JournalRow*> order;
    rows.reserve(journal.size());
    order.reserve(journal.size());
    bool changed = false;
    for (const JournalEntry& entry : journal) {
        JournalRow*& row = m_rows[entry.id];
        if (!row) {
            row = new JournalRow(m_link, m_choose, m_look, this);
            row->setColumns(m_widths, m_place);
            row->setVisible(true); // a child of a shown table is not shown by itself
        }
        changed |= row->show(entry, prints.find(entry.id) != nullptr);
        rows.emplace(entry.id, row);
        order.push_back(row);
    }
    for (auto& [id, row] : m_rows) {
        // Deleted later: the publication may come from inside one of the
        // row's own clicks. Until then it waits hidden, still ours, so it
        // never outlives the table (nor the link its buttons follow).
        if (!rows.contains(id)) {
            row->setParent(m_retired);
            row->deleteLater();
        }
    }
    m_rows = std::move(rows);
    if (order != m_order) {
        m_order = std::move(order);
        changed = true;
    }
    if (changed) {
        applyWidths();
        placeRows();
        chainFocus();
        updateGeometry();
        update();
        rowsChanged();
    }
}

void JournalTable::rowsChanged()
{
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

JournalRow* JournalTable::row(const std::string& jobId) const
{
    const auto found = m_rows.find(jobId);
    return found == m_rows.end() ? nullptr : found->second;
}

int JournalTable::heightForWidth(int width) const
{
    int height = headHeight(width) + 1; // each part has a line below it
    for (const JournalRow* row : m_order) height += row->heightForWidth(width) + 1;
    return height;
}

QSize JournalTable::sizeHint() const
{
    const int width = std::max(this->width(), minimumSizeHint().width());
    return QSize(minimumSizeHint().width(), heightForWidth(width));
}

QSize JournalTable::minimumSizeHint() const { return QSize(leastRowWidth(m_widths, ActionsPlace::Below), 0); }

bool JournalTable::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish: // the style sheet has set the colour properties
        refreshLook();
        break;
    case QEvent::LayoutRequest: // a row's height or buttons changed
        applyWidths();
        placeRows();
        updateGeometry();
        return true;
    default: break;
    }
    return QWidget::event(event);
}

void JournalTable::keyPressEvent(QKeyEvent* event)
{
    // Also the keys a focused button of a row leaves unused come here.
    const std::optional<QAbstractSlider::SliderAction> action = scrollingKey(event->key());
    QAbstractScrollArea* area = scrollingAncestor(this);
    if (!action || !area || event->modifiers() != Qt::NoModifier) return QWidget::keyPressEvent(event);
    area->verticalScrollBar()->triggerAction(*action);
}

void JournalTable::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void JournalTable::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void JournalTable::paintEvent(QPaintEvent* event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const Columns columns = columnsAt(width(), m_widths, m_place);
    headHeight(width()); // lays the heads out at this width, if not yet
    painter.setPen(m_look.muted);
    m_heads[0].draw(painter, QPoint(columns.when.x, kCellMargins.top()));
    for (std::size_t i = 0; i < columns.texts.size(); ++i) {
        m_heads[i + 1].draw(painter, QPoint(columns.texts[i].x, kCellMargins.top()));
    }

    QColor tint = m_look.danger;
    tint.setAlpha(kRowTint);
    const int right = width() - 1;
    const auto lineBelow = [&](int bottom) { painter.fillRect(QRect(1, bottom + 1, right - 1, 1), m_line); };
    lineBelow(headHeight(width()) - 1);
    for (const JournalRow* row : m_order) {
        const QRect area = row->geometry();
        if (area.top() > event->rect().bottom() || area.bottom() + 1 < event->rect().top()) continue;
        if (row->failed()) painter.fillRect(area.adjusted(1, 0, -1, 0), tint);
        if (row != m_order.back()) lineBelow(area.bottom());
    }
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ring = m_look.accent.isValid() ? m_look.accent : palette().color(QPalette::Highlight);
        painter.setPen(QPen(ring, kFocusRing));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = kFocusRing / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kFocusCorner, kFocusCorner);
    }
}

void JournalTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const ActionsPlace place = placeFor(width());
    if (place != m_place) {
        m_place = place;
        m_widths = ColumnWidths{};
        applyWidths();
        updateGeometry();
    }
    placeRows();
}

void JournalTable::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::StyleChange || type == QEvent::FontChange || type == QEvent::PaletteChange) refreshLook();
}

void JournalTable::refreshLook()
{
    JournalLook look;
    look.text = font();
    look.status = font();
    look.status.setWeight(QFont::DemiBold);
    look.small = font();
    look.small.setPixelSize(kSmallPixels);
    look.head = look.small;
    look.head.setWeight(QFont::DemiBold);
    look.ink = m_ink.isValid() ? m_ink : palette().color(QPalette::WindowText);
    look.muted = m_muted;
    look.accent = m_accent;
    look.warn = m_warn;
    look.danger = m_danger;
    look.ok = m_ok;
    if (look == m_look) return;
    m_look = look;
    for (TextBlock& head : m_heads) head.setFont(m_look.head);
    for (JournalRow* row : m_order) row->lookChanged();
    m_widths = ColumnWidths{};
    applyWidths();
    updateGeometry();
    update();
}

ColumnWidths JournalTable::measureWidths() const
{
    const QFontMetrics text(m_look.text);
    const QFontMetrics head(m_look.head);
    ColumnWidths widths;
    widths.when = std::max(text.horizontalAdvance(QString::fromUtf8(kWidestTime)), m_heads[0].naturalWidth());
    for (std::size_t i = 0; i < widths.least.size(); ++i) {
        widths.least[i] = std::max(kLeastText, widestWord(head, QString::fromUtf8(kHeads[i + 1])));
    }
    widths.least[3] = std::max(widths.least[3],
                               QFontMetrics(m_look.status).horizontalAdvance(QString::fromUtf8(kLongestStatusWord)));
    for (const JournalRow* row : m_order) {
        const SlotWidths slots = row->slotWidths();
        for (std::size_t i = 0; i < kActionSlots; ++i) widths.slots[i] = std::max(widths.slots[i], slots[i]);
    }
    widths.actions = actionsColumnWidth(widths.slots, m_place);
    return widths;
}

void JournalTable::applyWidths()
{
    m_widths = measureWidths();
    // Rows that already have these widths do nothing.
    for (JournalRow* row : m_order) row->setColumns(m_widths, m_place);
}

int JournalTable::headHeight(int width) const
{
    const Columns columns = columnsAt(width, m_widths, m_place);
    int height = m_heads[0].heightAt(columns.when.width);
    for (std::size_t i = 0; i < columns.texts.size(); ++i) {
        height = std::max(height, m_heads[i + 1].heightAt(columns.texts[i].width));
    }
    return kCellMargins.top() + height + kCellMargins.bottom();
}

void JournalTable::placeRows()
{
    int top = headHeight(width()) + 1;
    for (JournalRow* row : m_order) {
        const int height = row->heightForWidth(width());
        row->setGeometry(0, top, width(), height);
        top += height + 1;
    }
}

void JournalTable::chainFocus()
{
    QWidget* previous = nullptr;
    for (const JournalRow* row : m_order) {
        for (QPushButton* button : row->buttons()) {
            if (previous) setTabOrder(previous, button);
            previous = button;
        }
    }
}

} // namespace kamuro::ui
