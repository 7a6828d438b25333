#pragma once
// The jobs table: a head and one row per journal entry, newest first, over
// the full width. Rows are kept per entry id and only the changed ones are
// redone at a publication. The table paints the parts that span a row: the
// tint of a failed row and the line below each row.

#include <string>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QWidget>

#include "engine/records.h"
#include "ui/journal_row.h"

class QGridLayout;
class QVBoxLayout;

namespace kamuro {
class Engine;
class OrderedMap;
}

namespace kamuro::ui {

class WrappingText;

class JournalTable : public QWidget {
    Q_OBJECT
    // Set from the style sheet, so both schemes paint with their own roles.
    Q_PROPERTY(QColor tint MEMBER m_tint)
    Q_PROPERTY(QColor line MEMBER m_line)
public:
    JournalTable(Engine& engine, JournalRow::Choose choose, QWidget* parent = nullptr);

    // Shows `journal` (newest first); `prints` tells which label jobs keep
    // a printer file.
    void setJournal(const std::vector<JournalEntry>& journal, const OrderedMap& prints);

    // The row shown for a job, or none.
    JournalRow* row(const std::string& jobId) const;
    const std::vector<JournalRow*>& rows() const { return m_order; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyWidths();
    ColumnWidths widths() const;

    Engine& m_engine;
    JournalRow::Choose m_choose;
    QVBoxLayout* m_layout;
    QWidget* m_head;
    QWidget* m_headWhen;
    std::array<QWidget*, 4> m_headTexts;
    QWidget* m_headActions;
    std::unordered_map<std::string, JournalRow*> m_rows;
    std::vector<JournalRow*> m_order;
    ColumnWidths m_widths;
    ActionsPlace m_place = ActionsPlace::Row;
    QGridLayout* m_headGrid;
    QColor m_tint;
    QColor m_line;
};

} // namespace kamuro::ui
