#pragma once
// The columns of the jobs table: "Когда", "Что", "Куда", "Кто отправил",
// "Итог" and the buttons. The head and every row place their cells (and
// buttons) with the same arithmetic, so the columns line up whatever a row
// holds.

#include <array>

#include <QMargins>

#include "ui/journal_status.h"

namespace kamuro::ui {

// The buttons of a row keep to slots, one per kind of action, so the same
// button stands at the same place and width in every row: "Посмотреть",
// "Спросить нас", then "Заменить" or the repeat (never both in one row),
// then "Оставить их файл".
inline constexpr std::size_t kActionSlots = 4;
using SlotWidths = std::array<int, kActionSlots>; // 0: no row shows that slot
std::size_t actionSlot(JobAction action);

// Widths the table shares with all its rows.
struct ColumnWidths {
    int when = 0;               // fixed: the time is never wrapped
    std::array<int, 4> least{}; // what, where, by, outcome: each at least this wide
    SlotWidths slots{};         // each slot's widest button over all rows
    int actions = 0;            // fixed: the buttons' column; 0 when no row has any

    bool operator==(const ColumnWidths&) const = default;
};

// How what, where, by and outcome share the width left by the fixed columns.
inline constexpr std::array<int, 4> kColumnStretch{3, 2, 2, 4};
inline constexpr QMargins kCellMargins(12, 8, 12, 8); // around a row's (or the head's) cells
inline constexpr int kCellSpacing = 12;               // between two columns
inline constexpr int kBelowSpacing = 8;               // between the texts and buttons under them
inline constexpr int kButtonSpacing = 6;              // between two buttons

// Where a row's buttons go: side by side in the last column (a wide
// table), one under another there (a middle one), or side by side on a
// line of their own under the texts, so a narrow table keeps its width
// for the texts.
enum class ActionsPlace { Row, Column, Below };

struct Span {
    int x = 0;
    int width = 0;
};

// Where the cells go across a row `width` px wide. `actions` is empty when
// the buttons have no column (below the texts, or no row has any).
struct Columns {
    Span when;
    std::array<Span, 4> texts; // what, where, by, outcome
    Span actions;
};

Columns columnsAt(int width, const ColumnWidths& widths, ActionsPlace place);

// The width of the buttons' column in `place`: the used slots side by side
// (Row), the widest slot (Column: every button takes the column's width),
// or 0 (Below: the buttons have no column).
int actionsColumnWidth(const SlotWidths& slots, ActionsPlace place);

// Where a button of `slot` starts in the buttons' column (Row place), from
// the column's left edge.
int slotOffset(const SlotWidths& slots, std::size_t slot);

// The narrowest row in which no column is below its least width.
int leastRowWidth(const ColumnWidths& widths, ActionsPlace place);

} // namespace kamuro::ui
