#include "ui/journal_status.h"

#include <QDir>

#include "core/text.h"

namespace kamuro::ui {

namespace {

constexpr std::size_t kSupportExtraLimit = 200; // UTF-16 code units

bool unresolvedConflict(const JournalEntry& entry)
{
    return entry.conflicts && !entry.conflicts->empty() && !entry.kept.value_or(false);
}

bool hasConflicts(const JournalEntry& entry) { return entry.conflicts && !entry.conflicts->empty(); }

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A settled conflict was either replaced or kept. Both only set `kept`;
// keeping also ends the detail with this sentence, and nothing else does.
constexpr std::string_view kKeptSuffix = " — оставлен файл цеха, наш не записан.";

bool keptTheirs(const JournalEntry& entry) { return entry.detail.ends_with(kKeptSuffix); }

// The folder and the name joined as this system writes paths: the separator
// of the system (a folder typed with "/" on Windows shows "\"), and none
// added after a folder that already ends in one, as the host joins them
// when it writes the file.
QString shownPath(const FileConflict& conflict)
{
    QString folder = QDir::toNativeSeparators(fromUtf8(trimText(conflict.dir)));
    if (!folder.isEmpty() && !folder.endsWith(QDir::separator())) folder += QDir::separator();
    return folder + fromUtf8(conflict.name);
}

} // namespace

JournalStatus journalStatus(const JournalEntry& entry)
{
    if (entry.status == JobStatus::Working) return {"выполняется…", "accent"};
    if (entry.uncertain.value_or(false)) return {"не знаю, напечатано ли", "warn"};
    if (unresolvedConflict(entry)) return {"файл уже есть — решите", "warn"};
    if (hasConflicts(entry))
        return keptTheirs(entry) ? JournalStatus{"оставлен файл цеха", "ok"}
                                 : JournalStatus{"решено заменить нашим", "ok"};
    if (entry.status == JobStatus::Failed) return {"ошибка", "danger"};
    if (entry.kind == JobKind::Labels) return {"напечатано", "ok"};
    return {"в папке", "ok"};
}

std::vector<JobAction> jobActions(const JournalEntry& entry, bool printable)
{
    std::vector<JobAction> actions;
    if (entry.kind == JobKind::Labels && printable) actions.push_back(JobAction::Look);
    const bool failed = entry.status == JobStatus::Failed;
    if (failed) actions.push_back(JobAction::Ask);
    if (unresolvedConflict(entry)) {
        actions.push_back(JobAction::Replace);
        actions.push_back(JobAction::Keep);
    } else if ((entry.uncertain.value_or(false) || failed) && !hasConflicts(entry)) {
        actions.push_back(JobAction::Repeat);
    }
    return actions;
}

QString actionText(JobAction action, const JournalEntry& entry)
{
    switch (action) {
    case JobAction::Look: return QStringLiteral("Посмотреть");
    case JobAction::Ask: return QStringLiteral("Спросить нас");
    case JobAction::Replace: return QStringLiteral("Заменить");
    case JobAction::Keep: return QStringLiteral("Оставить их файл");
    case JobAction::Repeat:
        return entry.kind == JobKind::Labels ? QStringLiteral("Напечатать ещё раз") : QStringLiteral("Ещё раз");
    }
    return QString();
}

QString supportExtra(const JournalEntry& entry)
{
    const std::string text = "«" + entry.title.value_or("") + "» → " + entry.targetName + ": " + entry.detail;
    return fromUtf8(utf16Prefix(text, kSupportExtraLimit));
}

QString replaceQuestion(const JournalEntry& entry)
{
    QString text = QStringLiteral("Заменить файл(ы) цеха нашими?\n");
    for (const FileConflict& conflict : entry.conflicts.value_or(std::vector<FileConflict>{})) {
        text += shownPath(conflict) + u'\n';
    }
    return text + QStringLiteral("\nИх файл будет перезаписан.");
}

} // namespace kamuro::ui
