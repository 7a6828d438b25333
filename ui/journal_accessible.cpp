#include "ui/journal_accessible.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QPushButton>

#include "ui/journal_row.h"
#include "ui/journal_table.h"

namespace kamuro::ui {

namespace {

constexpr int kColumns = JournalRow::kCells;
// The buttons' column has no head text on screen; a reader still names it.
const char* const kActionsHead = "Действия";

QAccessibleInterface* accessibleOf(JournalTable* table) { return QAccessible::queryAccessibleInterface(table); }

// The row's place in the table, from the top; -1 when it is gone.
int positionOf(const JournalTable* table, const JournalRow* row)
{
    const std::vector<JournalRow*>& rows = table->rows();
    const auto found = std::find(rows.begin(), rows.end(), row);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

QString headText(const JournalTable* table, int column)
{
    return column == JournalRow::kActionsCell ? QString::fromUtf8(kActionsHead) : table->headText(column);
}

QList<QAccessibleInterface*> headOf(JournalTable* table, int column);

// Where a cell of a row stands in the table, for a reader that moves by
// rows and columns.
class RowCell : public QAccessibleTableCellInterface {
public:
    RowCell(JournalTable* table, JournalRow* row, int column) : m_table(table), m_row(row), m_column(column) {}

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return headOf(m_table, m_column); }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_table && m_row ? positionOf(m_table, m_row) : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return m_table ? accessibleOf(m_table) : nullptr; }

protected:
    QPointer<JournalTable> m_table;
    QPointer<JournalRow> m_row;
    int m_column;
};

// What the table paints: a cell without a widget of its own, read only,
// with no children.
class PaintedCell : public QAccessibleInterface {
public:
    explicit PaintedCell(JournalTable* table) : m_owner(table) {}

    bool isValid() const override { return m_owner; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_owner ? accessibleOf(m_owner) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }

protected:
    QPointer<JournalTable> m_owner;
};

// What a row shows in one of its text columns.
class TextCell : public PaintedCell, public RowCell {
public:
    TextCell(JournalTable* table, JournalRow* row, int column) : PaintedCell(table), RowCell(table, row, column) {}

    JournalRow* row() const { return m_row; }

    bool isValid() const override { return rowIndex() >= 0; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && m_row ? m_row->cellText(m_column) : QString();
    }
    QRect rect() const override
    {
        if (!m_row) return {};
        const QRect area = m_row->cellRect(m_column);
        return QRect(m_row->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state = PaintedCell::state();
        state.invisible = !m_row || !m_row->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }
};

// The head of a column.
class HeadCell : public PaintedCell {
public:
    HeadCell(JournalTable* table, int column) : PaintedCell(table), m_column(column) {}

    int column() const { return m_column; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && m_owner ? headText(m_owner, m_column) : QString();
    }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

private:
    int m_column;
};

// The table: the heads, then the cells row by row. Cells are made when
// first asked for and kept (a reader asks again and again) until the rows
// change.
class TableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TableAccessible(JournalTable* table) : QAccessibleWidget(table, QAccessible::Table) {}
    ~TableAccessible() override { forgetCells(); }

    JournalTable* journal() const { return static_cast<JournalTable*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override { return kColumns * (rowCount() + 1); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        if (index < kColumns) return head(index);
        return cellAt(index / kColumns - 1, index % kColumns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (const auto* cell = dynamic_cast<const HeadCell*>(child)) return cell->column();
        QAccessibleTableCellInterface* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (!cell || cell->rowIndex() < 0) return -1;
        return (cell->rowIndex() + 1) * kColumns + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint point = journal()->mapFromGlobal(QPoint(x, y));
        const std::vector<JournalRow*>& rows = journal()->rows();
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (!rows[row]->geometry().contains(point)) continue;
            const QPoint inRow = point - rows[row]->pos();
            for (int column = 0; column < kColumns; ++column) {
                if (rows[row]->cellRect(column).contains(inRow)) return cellAt(static_cast<int>(row), column);
            }
        }
        return nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns) return nullptr;
        JournalRow* shown = journal()->rows()[static_cast<std::size_t>(row)];
        if (column == JournalRow::kActionsCell) return QAccessible::queryAccessibleInterface(shown->actionsBox());
        return textCell(shown, column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override { return headText(journal(), column); }
    QString rowDescription(int row) const override
    {
        return cellAt(row, 1) ? cellAt(row, 1)->text(QAccessible::Name) : QString();
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return kColumns; }
    int rowCount() const override { return static_cast<int>(journal()->rows().size()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

    QAccessibleInterface* head(int column) const
    {
        QAccessible::Id& id = m_heads[column];
        if (!id) id = QAccessible::registerAccessibleInterface(new HeadCell(journal(), column));
        return QAccessible::accessibleInterface(id);
    }

private:
    QAccessibleInterface* textCell(JournalRow* row, int column) const
    {
        const auto key = std::make_pair(row, column);
        if (const auto found = m_cells.find(key); found != m_cells.end()) {
            auto* cell = static_cast<TextCell*>(QAccessible::accessibleInterface(found->second));
            if (cell && cell->row() == row) return cell;
            // A new row where a deleted one was: its old cell is stale.
            QAccessible::deleteAccessibleInterface(found->second);
            m_cells.erase(found);
        }
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(new TextCell(journal(), row, column));
        m_cells.emplace(key, id);
        return QAccessible::accessibleInterface(id);
    }

    void forgetCells()
    {
        for (const auto& [key, id] : m_cells) QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    mutable std::map<std::pair<const JournalRow*, int>, QAccessible::Id> m_cells;
    mutable std::array<QAccessible::Id, kColumns> m_heads{};
};

// The box of a row's buttons, as the last cell of its row.
class ActionsCell : public QAccessibleWidget, public RowCell {
public:
    ActionsCell(QWidget* box, JournalRow* row, JournalTable* table)
        : QAccessibleWidget(box, QAccessible::Cell), RowCell(table, row, JournalRow::kActionsCell)
    {
    }

    QAccessibleInterface* parent() const override { return table(); }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !m_row) return QAccessibleWidget::text(t);
        QStringList names;
        for (QPushButton* button : m_row->buttons()) {
            if (!button->isHidden()) names << button->text();
        }
        return names.join(QStringLiteral(", "));
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
};

QList<QAccessibleInterface*> headOf(JournalTable* table, int column)
{
    auto* view = table ? dynamic_cast<TableAccessible*>(accessibleOf(table)) : nullptr;
    if (!view) return {};
    return {view->head(column)};
}

QAccessibleInterface* journalInterface(const QString&, QObject* object)
{
    if (auto* table = qobject_cast<JournalTable*>(object)) return new TableAccessible(table);
    auto* box = qobject_cast<QWidget*>(object);
    auto* row = box ? qobject_cast<JournalRow*>(box->parentWidget()) : nullptr;
    if (row && row->actionsBox() == box) {
        if (auto* table = qobject_cast<JournalTable*>(row->parentWidget())) return new ActionsCell(box, row, table);
    }
    return nullptr;
}

} // namespace

void installJournalAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(journalInterface);
        return true;
    }();
    (void)installed;
}

} // namespace kamuro::ui
