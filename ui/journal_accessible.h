#pragma once
// What a screen reader finds in the jobs table. Its rows paint their texts
// themselves, so without this a reader would meet only the buttons. The
// table is presented as a table: a head cell per column ("Когда", "Что",
// "Куда", "Кто отправил", "Итог", and the buttons' column), then a cell per
// row and column with the row's texts whole (names the row cuts with "…"
// included); the buttons' cell is the row's box of buttons, so a focused
// button's parents lead back to its row's cell and the table.

namespace kamuro::ui {

// Registers the accessible interfaces of the jobs table with Qt; only the
// first call does anything.
void installJournalAccessibility();

} // namespace kamuro::ui
