#pragma once
// One row of the jobs table: when, what, where to, who sent it, the outcome
// (status and detail) and the entry's buttons. A row is kept for its entry
// across publications and only redone when the entry itself changes, so a
// journal of 300 jobs redraws in little time.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "engine/records.h"
#include "ui/journal_status.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;

namespace kamuro {
class Engine;
}

namespace kamuro::ui {

class WrappingText;

// Widths the table shares with all its rows so the columns line up.
struct ColumnWidths {
    int when = 0;                    // fixed: the time is never wrapped
    std::array<int, 4> least{};      // what, where, by, outcome: each at least this wide
    int actions = 0;                 // fixed: the widest row's buttons

    bool operator==(const ColumnWidths&) const = default;
};

// The stretch of what, where, by and outcome: how the rest of the width is shared.
inline constexpr std::array<int, 4> kColumnStretch{3, 2, 2, 4};

// Where a row's buttons go: side by side in the last column (a wide
// table), one under another there (a middle one), or side by side on a
// second line under the texts, so a narrow table keeps its width for them.
enum class ActionsPlace { Row, Column, Below };

// Lays the six cells of a row (or of the head) out in the table's columns.
QGridLayout* columnsLayout(QWidget* row, QWidget* when, const std::array<QWidget*, 4>& texts, QWidget* actions);
void placeActions(QGridLayout* layout, QWidget* actions, bool below);
void applyColumnWidths(QWidget* when, const std::array<QWidget*, 4>& texts, QWidget* actions,
                       const ColumnWidths& widths);

class JournalRow : public QWidget {
    Q_OBJECT
public:
    // Called with the action and the entry's id when one of its buttons is used.
    using Choose = std::function<void(JobAction, const std::string&)>;

    JournalRow(Engine& engine, Choose choose, QWidget* parent = nullptr);

    // Shows `entry`; `printable`: a printer file is kept for it. False when
    // the row showed exactly this already (nothing was redone).
    bool show(const JournalEntry& entry, bool printable);
    const JournalEntry& entry() const { return m_entry; }
    bool failed() const { return m_entry.status == "failed"; }

    void setColumnWidths(const ColumnWidths& widths);
    void setActionsPlace(ActionsPlace place);
    // The width the buttons need as they are laid out now.
    int actionsWidth() const;
    std::vector<QPushButton*> buttons() const;

private:
    void rebuildActions();

    Engine& m_engine;
    Choose m_choose;
    JournalEntry m_entry;
    bool m_printable = false;
    bool m_shownOnce = false;
    QLabel* m_when;
    WrappingText* m_what;
    WrappingText* m_where;
    WrappingText* m_by;
    QWidget* m_outcome;
    QLabel* m_status;
    WrappingText* m_detail;
    QWidget* m_actions;
    QBoxLayout* m_actionsLayout;
    QGridLayout* m_grid;
};

} // namespace kamuro::ui
