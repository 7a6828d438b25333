#include "ui/journal_columns.h"

#include <algorithm>
#include <numeric>

namespace kamuro::ui {

namespace {

bool hasActionsColumn(const ColumnWidths& widths, ActionsPlace place)
{
    return place != ActionsPlace::Below && widths.actions > 0;
}

// The fixed part of a row: margins, the time, the buttons, the spacing.
int fixedWidth(const ColumnWidths& widths, ActionsPlace place)
{
    int fixed = kCellMargins.left() + kCellMargins.right() + widths.when + 4 * kCellSpacing;
    if (hasActionsColumn(widths, place)) fixed += kCellSpacing + widths.actions;
    return fixed;
}

// Shares `free` px by the columns' stretch; a column whose share would be
// below its least width keeps that width and the rest is shared again.
std::array<int, 4> shareByStretch(int free, const std::array<int, 4>& least)
{
    std::array<bool, 4> pinned{};
    for (bool again = true; again;) {
        again = false;
        int stretch = 0;
        int left = free;
        for (std::size_t i = 0; i < 4; ++i) {
            if (pinned[i])
                left -= least[i];
            else
                stretch += kColumnStretch[i];
        }
        for (std::size_t i = 0; i < 4 && stretch > 0; ++i) {
            if (!pinned[i] && left * kColumnStretch[i] / stretch < least[i]) {
                pinned[i] = again = true;
            }
        }
    }
    std::array<int, 4> shares{};
    int stretch = 0;
    int left = free;
    for (std::size_t i = 0; i < 4; ++i) {
        if (pinned[i]) {
            shares[i] = least[i];
            left -= least[i];
        } else {
            stretch += kColumnStretch[i];
        }
    }
    // The last unpinned column takes what rounding leaves, so the row is filled.
    int given = 0;
    int last = -1;
    for (std::size_t i = 0; i < 4; ++i) {
        if (pinned[i]) continue;
        shares[i] = left * kColumnStretch[i] / stretch;
        given += shares[i];
        last = static_cast<int>(i);
    }
    if (last >= 0) shares[static_cast<std::size_t>(last)] += left - given;
    return shares;
}

} // namespace

Columns columnsAt(int width, const ColumnWidths& widths, ActionsPlace place)
{
    Columns columns;
    const int free = std::max(width - fixedWidth(widths, place),
                              std::accumulate(widths.least.begin(), widths.least.end(), 0));
    const std::array<int, 4> shares = shareByStretch(free, widths.least);
    int x = kCellMargins.left();
    columns.when = {x, widths.when};
    x += widths.when + kCellSpacing;
    for (std::size_t i = 0; i < 4; ++i) {
        columns.texts[i] = {x, shares[i]};
        x += shares[i] + kCellSpacing;
    }
    if (hasActionsColumn(widths, place)) columns.actions = {x, widths.actions};
    return columns;
}

std::size_t actionSlot(JobAction action)
{
    switch (action) {
    case JobAction::Look: return 0;
    case JobAction::Ask: return 1;
    case JobAction::Replace:
    case JobAction::Repeat: return 2;
    case JobAction::Keep: return 3;
    }
    return 0;
}

int actionsColumnWidth(const SlotWidths& slots, ActionsPlace place)
{
    switch (place) {
    case ActionsPlace::Row: {
        const int end = slotOffset(slots, kActionSlots); // with the spacing after the last
        return end > 0 ? end - kButtonSpacing : 0;
    }
    case ActionsPlace::Column: return *std::max_element(slots.begin(), slots.end());
    case ActionsPlace::Below: return 0;
    }
    return 0;
}

int slotOffset(const SlotWidths& slots, std::size_t slot)
{
    int offset = 0;
    for (std::size_t i = 0; i < slot; ++i) {
        if (slots[i] > 0) offset += slots[i] + kButtonSpacing;
    }
    return offset;
}

int leastRowWidth(const ColumnWidths& widths, ActionsPlace place)
{
    return fixedWidth(widths, place) + std::accumulate(widths.least.begin(), widths.least.end(), 0);
}

} // namespace kamuro::ui
