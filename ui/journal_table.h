#pragma once
// The jobs table: a head and one row per journal entry, newest first, over
// the full width. The table places its rows itself, one under another, and
// paints what spans a row: the heads, the tint of a failed row and the line
// below each row. Rows are kept per entry id and only the changed ones are
// redone at a publication. The keyboard reaches the table and its buttons
// with Tab; Home, End, Page Up and Page Down scroll the page the table sits
// in. A screen reader reads it as a table (see journal_accessible.h).

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QWidget>

#include "engine/records.h"
#include "ui/journal_columns.h"
#include "ui/journal_look.h"
#include "ui/journal_row.h"
#include "ui/text_block.h"

namespace kamuro {
class EngineLink;
class OrderedMap;
} // namespace kamuro

namespace kamuro::ui {

class JournalTable : public QWidget {
    Q_OBJECT
    // Set from the style sheet, so both schemes paint with their own roles.
    Q_PROPERTY(QColor line MEMBER m_line)
    Q_PROPERTY(QColor ink MEMBER m_ink)
    Q_PROPERTY(QColor muted MEMBER m_muted)
    Q_PROPERTY(QColor accent MEMBER m_accent)
    Q_PROPERTY(QColor warn MEMBER m_warn)
    Q_PROPERTY(QColor danger MEMBER m_danger)
    Q_PROPERTY(QColor ok MEMBER m_ok)
public:
    // Its rows' support buttons follow `link`, which must outlive the table.
    JournalTable(EngineLink& link, JournalRow::Choose choose, QWidget* parent = nullptr);

    // Shows `journal` (newest first); `prints` tells which label jobs keep
    // a printer file.
    void setJournal(const std::vector<JournalEntry>& journal, const OrderedMap& prints);

    // The row shown for a job, or none.
    JournalRow* row(const std::string& jobId) const;
    const std::vector<JournalRow*>& rows() const { return m_order; }
    ActionsPlace actionsPlace() const { return m_place; }
    // The text of head `column`, 0 "Когда" to 4 "Итог".
    QString headText(int column) const { return m_heads[static_cast<std::size_t>(column)].text(); }
    const ColumnWidths& columnWidths() const { return m_widths; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshLook();
    void applyWidths();
    ColumnWidths measureWidths() const;
    int headHeight(int width) const;
    // Puts the rows one under another at the table's width.
    void placeRows();
    // Tab goes through the buttons in the order the rows are shown.
    void chainFocus();
    // Tells a screen reader that the rows changed.
    void rowsChanged();

    EngineLink& m_link;
    JournalRow::Choose m_choose;
    JournalLook m_look;
    std::array<TextBlock, 5> m_heads;
    std::unordered_map<std::string, JournalRow*> m_rows;
    std::vector<JournalRow*> m_order;
    QWidget* m_retired; // rows taken out, until they are deleted
    ColumnWidths m_widths;
    ActionsPlace m_place = ActionsPlace::Row;
    QColor m_line;
    QColor m_ink;
    QColor m_muted;
    QColor m_accent;
    QColor m_warn;
    QColor m_danger;
    QColor m_ok;
};

} // namespace kamuro::ui
