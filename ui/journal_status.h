#pragma once
// What the jobs view says about one journal entry: its status text with the
// colour role it is shown in, and which actions it offers. Pure rules over
// the entry, so the table and its tests read them from one place.

#include <vector>

#include <QString>

#include "engine/records.h"

namespace kamuro::ui {

struct JournalStatus {
    const char* text; // UTF-8
    const char* tone; // the palette role: "accent", "warn", "danger" or "ok"
};

// The first matching row wins: working, unsure, an unresolved conflict, a
// settled one (what was chosen: replace or keep), failed, then done
// ("напечатано" for labels, "в папке" for files).
JournalStatus journalStatus(const JournalEntry& entry);

enum class JobAction { Look, Ask, Replace, Keep, Repeat };

// The entry's buttons, in the order they are shown. `printable`: the
// engine keeps a printer file for the entry. Ask is listed for every failed
// entry; the support button itself hides while no support number is known.
std::vector<JobAction> jobActions(const JournalEntry& entry, bool printable);

// The text of an action's button for this entry.
QString actionText(JobAction action, const JournalEntry& entry);

// The support chat's extra text for a failed entry: "«title» → target:
// detail", cut to 200 UTF-16 code units.
QString supportExtra(const JournalEntry& entry);

// "Заменить файл(ы) цеха нашими?", the conflicting paths one per line (each
// folder and name joined with this system's separator), an empty line,
// "Их файл будет перезаписан.".
QString replaceQuestion(const JournalEntry& entry);

} // namespace kamuro::ui
