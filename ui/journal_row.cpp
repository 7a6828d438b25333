#include "ui/journal_row.h"

#include <algorithm>

#include <QHelpEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

#include "ui/enter_key.h"
#include "ui/short_date_time.h"
#include "ui/support_button.h"
#include "ui/theme.h"

namespace kamuro::ui {

namespace {

constexpr int kStatusSpacing = 2; // between the status and its detail

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString whatText(const JournalEntry& entry)
{
    QString text = fromUtf8(entry.title.value_or(""));
    if (entry.test) text += QStringLiteral(" (пробная)");
    return text;
}

} // namespace

JournalRow::JournalRow(EngineLink& link, Choose choose, const JournalLook& look, QWidget* parent)
    : QWidget(parent), m_link(link), m_choose(std::move(choose)), m_look(look), m_actions(new QWidget(this))
{
    setObjectName(QStringLiteral("journalRow"));
    m_actions->setObjectName(QStringLiteral("journalActions"));
    applyFonts();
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

    const JournalStatus status = journalStatus(entry);
    bool changed = m_when.setText(shortDateTime(fromUtf8(entry.at)));
    changed |= m_what.setText(whatText(entry));
    changed |= m_where.setText(fromUtf8(entry.targetName));
    changed |= m_by.setText(fromUtf8(entry.by.value_or("")));
    changed |= m_status.setText(QString::fromUtf8(status.text));
    changed |= m_detail.setText(fromUtf8(entry.detail));
    if (changed) contentChanged();
    update(); // the status colour may change without its text
    if (actionsChange) rebuildActions();
    return true;
}

void JournalRow::setColumns(const ColumnWidths& widths, ActionsPlace place)
{
    if (widths == m_widths && place == m_place) return;
    m_widths = widths;
    m_place = place;
    contentChanged();
}

void JournalRow::lookChanged()
{
    applyFonts();
    contentChanged();
    update();
}

SlotWidths JournalRow::slotWidths() const
{
    SlotWidths widths{};
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i]->isHidden()) continue;
        int& slot = widths[actionSlot(m_buttonActions[i])];
        slot = std::max(slot, m_buttons[i]->sizeHint().width());
    }
    return widths;
}

QString JournalRow::cellText(int cell) const
{
    switch (cell) {
    case 0: return m_when.text();
    case 1: return m_what.text();
    case 2: return m_where.text();
    case 3: return m_by.text();
    case 4:
        return m_detail.text().isEmpty() ? m_status.text() : m_status.text() + QStringLiteral(". ") + m_detail.text();
    default: return QString();
    }
}

QRect JournalRow::cellRect(int cell) const
{
    if (cell == kActionsCell) return m_actions->geometry();
    const Columns columns = columnsAt(width(), m_widths, m_place);
    const Span span = cell == 0 ? columns.when : columns.texts[static_cast<std::size_t>(std::clamp(cell, 1, 4) - 1)];
    return QRect(span.x, kCellMargins.top(), span.width, textsHeight(columns));
}

int JournalRow::heightForWidth(int width) const
{
    for (const KnownHeight& known : m_heights) {
        if (known.width == width) return known.height;
    }
    const Columns columns = columnsAt(width, m_widths, m_place);
    const int texts = textsHeight(columns);
    const QRect actions = actionsArea(columns, texts);
    const int content = actions.isEmpty() ? texts : std::max(texts, actions.bottom() + 1 - kCellMargins.top());
    const int height = kCellMargins.top() + content + kCellMargins.bottom();
    m_heights[m_nextHeight] = {width, height};
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

void JournalRow::paintEvent(QPaintEvent*)
{
    const Columns columns = columnsAt(width(), m_widths, m_place);
    textsHeight(columns); // lays the texts out at this width, if not yet
    QPainter painter(this);
    const int top = kCellMargins.top();
    painter.setPen(m_look.ink);
    m_when.draw(painter, QPoint(columns.when.x, top));
    m_what.draw(painter, QPoint(columns.texts[0].x, top));
    m_where.draw(painter, QPoint(columns.texts[1].x, top));
    m_by.draw(painter, QPoint(columns.texts[2].x, top));
    painter.setPen(m_look.tone(journalStatus(m_entry).tone));
    m_status.draw(painter, QPoint(columns.texts[3].x, top));
    painter.setPen(m_look.muted);
    m_detail.draw(painter,
                  QPoint(columns.texts[3].x, top + m_status.heightAt(columns.texts[3].width) + kStatusSpacing));
}

bool JournalRow::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    if (const TextBlock* name = elidedAt(help->pos()))
        QToolTip::showText(help->globalPos(), name->text(), this);
    else
        QToolTip::hideText();
    return true;
}

const TextBlock* JournalRow::elidedAt(QPoint point) const
{
    const TextBlock* const names[] = {&m_what, &m_where, &m_by};
    for (int cell = 1; cell <= 3; ++cell) {
        const TextBlock* name = names[cell - 1];
        if (name->elided() && cellRect(cell).contains(point)) return name;
    }
    return nullptr;
}

void JournalRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeActions();
}

bool JournalRow::eventFilter(QObject* watched, QEvent* event)
{
    // A support button shows or hides itself as the support number comes
    // and goes: the buttons' width and the row's height change with it.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) contentChanged();
    return QWidget::eventFilter(watched, event);
}

void JournalRow::contentChanged()
{
    m_heights.fill(KnownHeight{});
    updateGeometry();
    placeActions();
}

void JournalRow::placeActions()
{
    const Columns columns = columnsAt(width(), m_widths, m_place);
    // Kept shown when empty, at no size, so it always holds its buttons.
    const QRect area = actionsArea(columns, textsHeight(columns));
    m_actions->setGeometry(area);
    placeButtons(area);
}

void JournalRow::placeButtons(const QRect& area)
{
    // Until the table has measured every row, this row's own widths stand in.
    SlotWidths slots = slotWidths();
    for (std::size_t i = 0; i < kActionSlots; ++i) slots[i] = std::max(slots[i], m_widths.slots[i]);
    int along = 0; // x (side by side) or y (one under another) of the next button
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        QPushButton* button = m_buttons[i];
        if (button->isHidden()) continue;
        const QSize hint = button->sizeHint();
        switch (m_place) {
        case ActionsPlace::Row: {
            const std::size_t slot = actionSlot(m_buttonActions[i]);
            button->setGeometry(slotOffset(slots, slot), 0, slots[slot], hint.height());
            break;
        }
        case ActionsPlace::Column:
            button->setGeometry(0, along, area.width(), hint.height());
            along += hint.height() + kButtonSpacing;
            break;
        case ActionsPlace::Below:
            button->setGeometry(along, 0, hint.width(), hint.height());
            along += hint.width() + kButtonSpacing;
            break;
        }
    }
}

std::vector<QPushButton*> JournalRow::shownButtons() const
{
    std::vector<QPushButton*> shown;
    for (QPushButton* button : m_buttons) {
        if (!button->isHidden()) shown.push_back(button);
    }
    return shown;
}

void JournalRow::applyFonts()
{
    m_when.setFont(m_look.text);
    m_what.setFont(m_look.text);
    m_where.setFont(m_look.text);
    m_by.setFont(m_look.text);
    m_status.setFont(m_look.status);
    m_detail.setFont(m_look.small);
}

int JournalRow::textsHeight(const Columns& columns) const
{
    int outcome = m_status.heightAt(columns.texts[3].width);
    if (!m_detail.text().isEmpty()) outcome += kStatusSpacing + m_detail.heightAt(columns.texts[3].width);
    return std::max({m_when.heightAt(columns.when.width), m_what.heightAt(columns.texts[0].width),
                     m_where.heightAt(columns.texts[1].width), m_by.heightAt(columns.texts[2].width), outcome});
}

QRect JournalRow::actionsArea(const Columns& columns, int textsHeight) const
{
    const std::vector<QPushButton*> shown = shownButtons();
    if (shown.empty()) return {};
    int height = 0;
    for (QPushButton* button : shown) {
        const int one = button->sizeHint().height();
        height = m_place == ActionsPlace::Column ? height + one : std::max(height, one);
    }
    if (m_place == ActionsPlace::Column) height += (static_cast<int>(shown.size()) - 1) * kButtonSpacing;
    if (m_place == ActionsPlace::Below) {
        const int left = columns.texts[0].x;
        const int right = columns.texts[3].x + columns.texts[3].width;
        return QRect(left, kCellMargins.top() + textsHeight + kBelowSpacing, right - left, height);
    }
    // Without a column of their own yet (the table has not measured them),
    // the buttons take the width they ask for after the texts.
    const int own = actionsColumnWidth(slotWidths(), m_place);
    const int width = columns.actions.width > 0 ? columns.actions.width : own;
    const int left = columns.actions.width > 0 ? columns.actions.x
                                               : columns.texts[3].x + columns.texts[3].width + kCellSpacing;
    return QRect(left, kCellMargins.top(), width, height);
}

void JournalRow::rebuildActions()
{
    // Later, not now: the entry may have changed inside one of these
    // buttons' own click (an engine operation that published at once).
    // Meanwhile they wait under a hidden box of the row's, where even a
    // support button that shows itself stays hidden, and which takes them
    // along if the row goes first.
    if (!m_retired) {
        m_retired = new QWidget(this);
        m_retired->hide();
    }
    for (QPushButton* button : m_buttons) {
        button->setParent(m_retired);
        button->deleteLater();
    }
    m_buttons.clear();
    m_buttonActions.clear();
    const QString context = whatText(m_entry);
    for (const JobAction action : jobActions(m_entry, m_printable)) {
        const QString text = actionText(action, m_entry);
        // Made in place: a support button decides whether it shows as it
        // is made, which goes wrong if it is moved into a shown row later.
        QPushButton* button = action == JobAction::Ask
                                  ? new SupportButton(m_link, text, supportExtra(m_entry), m_actions)
                                  : new QPushButton(text, m_actions);
        clickOnEnter(button);
        button->setAccessibleName(context.isEmpty() ? text : text + QStringLiteral(" — ") + context);
        setStyleProperty(button, "small", true);
        if (action == JobAction::Replace) setStyleProperty(button, "role", QStringLiteral("primary"));
        if (action != JobAction::Ask) {
            connect(button, &QPushButton::clicked, this, [this, action] { m_choose(action, m_entry.id); });
            // A child of a shown box is not shown by itself.
            button->show();
        }
        button->installEventFilter(this);
        m_buttons.push_back(button);
        m_buttonActions.push_back(action);
    }
    contentChanged();
}

} // namespace kamuro::ui
