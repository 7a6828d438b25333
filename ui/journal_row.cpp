#include "ui/journal_row.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPushButton>

#include "ui/enter_key.h"
#include "ui/short_date_time.h"
#include "ui/support_button.h"
#include "ui/theme.h"

namespace kamuro::ui {

namespace {

constexpr int kButtonSpacing = 6;
constexpr int kStatusSpacing = 2;  // between the status and its detail

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString whatText(const JournalEntry& entry)
{
    QString text = fromUtf8(entry.title.value_or(""));
    if (entry.test) text += QStringLiteral(" (пробная)");
    return text;
}

// What a screen reader says of the row besides its name: the other cells.
QString describe(const std::initializer_list<QString> cells)
{
    QStringList shown;
    for (const QString& cell : cells) {
        if (!cell.isEmpty()) shown << cell;
    }
    return shown.join(QStringLiteral(", "));
}

} // namespace

JournalRow::JournalRow(Engine& engine, Choose choose, const JournalLook& look, QWidget* parent)
    : QWidget(parent),
      m_engine(engine),
      m_choose(std::move(choose)),
      m_look(look),
      m_actions(new QWidget(this)),
      m_actionsLayout(new QBoxLayout(QBoxLayout::LeftToRight, m_actions))
{
    setObjectName(QStringLiteral("journalRow"));
    m_actions->setObjectName(QStringLiteral("journalActions"));
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_actionsLayout->setSpacing(kButtonSpacing);
    m_actionsLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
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
    setAccessibleName(m_what.text());
    setAccessibleDescription(describe({m_when.text(), m_where.text(), m_by.text(), m_status.text(), m_detail.text()}));
    if (changed) contentChanged();
    update();  // the status colour may change without its text
    if (actionsChange) rebuildActions();
    return true;
}

void JournalRow::setColumns(const ColumnWidths& widths, ActionsPlace place)
{
    if (widths == m_widths && place == m_place) return;
    if (place != m_place) {
        m_actionsLayout->setDirection(place == ActionsPlace::Column ? QBoxLayout::TopToBottom
                                                                    : QBoxLayout::LeftToRight);
    }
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

int JournalRow::actionsWidth(ActionsPlace place) const
{
    int row = 0;
    int column = 0;
    int shown = 0;
    for (QPushButton* button : buttons()) {
        if (button->isHidden()) continue;
        const int width = button->sizeHint().width();
        row += width;
        column = std::max(column, width);
        ++shown;
    }
    if (shown == 0) return 0;
    return place == ActionsPlace::Column ? column : row + (shown - 1) * kButtonSpacing;
}

std::vector<QPushButton*> JournalRow::buttons() const
{
    std::vector<QPushButton*> found;
    for (int i = 0; i < m_actionsLayout->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(m_actionsLayout->itemAt(i)->widget())) found.push_back(button);
    }
    return found;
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
    textsHeight(columns);  // lays the texts out at this width, if not yet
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
    m_detail.draw(painter, QPoint(columns.texts[3].x, top + m_status.heightAt(columns.texts[3].width) + kStatusSpacing));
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
    // Kept shown when empty, at no size, so its layout always follows its buttons.
    m_actions->setGeometry(actionsArea(columns, textsHeight(columns)));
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
    const QSize hint = m_actionsLayout->sizeHint();
    if (actionsWidth(m_place) == 0) return {};
    if (m_place == ActionsPlace::Below) {
        const int left = columns.texts[0].x;
        const int right = columns.texts[3].x + columns.texts[3].width;
        return QRect(left, kCellMargins.top() + textsHeight + kBelowSpacing, right - left, hint.height());
    }
    // Without a column of their own yet (the table has not measured them),
    // the buttons take the width they ask for after the texts.
    const int width = columns.actions.width > 0 ? columns.actions.width : hint.width();
    const int left = columns.actions.width > 0 ? columns.actions.x : columns.texts[3].x + columns.texts[3].width + kCellSpacing;
    return QRect(left, kCellMargins.top(), width, hint.height());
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
    while (QLayoutItem* item = m_actionsLayout->takeAt(0)) {
        item->widget()->setParent(m_retired);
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
            // Shown now, not when the layout gets round to it: the row
            // measures its buttons at once.
            button->show();
        }
        button->installEventFilter(this);
        m_actionsLayout->addWidget(button);
    }
    contentChanged();
}

} // namespace kamuro::ui
