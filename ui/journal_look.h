#pragma once
// The fonts and colours the jobs table paints its texts with. The table
// reads them from the style sheet (its own font and colour properties) and
// hands them to its rows, so both schemes paint with their own roles.

#include <QColor>
#include <QFont>

namespace kamuro::ui {

struct JournalLook {
    QFont text;   // the cells
    QFont status; // the status: semibold
    QFont small;  // the detail under the status: 12 px
    QFont head;   // the heads: 12 px, semibold
    QColor ink;
    QColor muted; // heads and details
    QColor accent;
    QColor warn;
    QColor danger;
    QColor ok;

    // The colour of a status tone: "accent", "warn", "danger" or "ok".
    QColor tone(const char* name) const
    {
        const QLatin1StringView tone(name);
        if (tone == QLatin1StringView("accent")) return accent;
        if (tone == QLatin1StringView("warn")) return warn;
        if (tone == QLatin1StringView("danger")) return danger;
        return ok;
    }

    bool operator==(const JournalLook&) const = default;
};

} // namespace kamuro::ui
