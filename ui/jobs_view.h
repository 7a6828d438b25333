#pragma once
// The "Задания" tab: the engine's journal as a table, newest first, with
// what a worker can do about each job: look at the printed labels, print or
// write it again, settle a clash with the workshop's own machine files, ask
// support. Redrawn from every publication; its own state (the open labels
// dialog, a pending confirmation, the outcome of the last action) lives
// while the tab is shown and is forgotten when the tab is left.

#include <string>

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include "ui/journal_status.h"
#include "ui/tab_view.h"

class QLabel;
class QMessageBox;

namespace kamuro {
class Engine;
class EngineLink;
struct EngineState;
struct JournalEntry;
} // namespace kamuro

namespace kamuro::ui {

class DialogBox;
class JournalTable;

class JobsView : public TabView {
    Q_OBJECT
public:
    // Follows `link` (which must outlive the view) at once.
    explicit JobsView(EngineLink& link, QWidget* parent = nullptr);

    void left() override;

    // The outcome of the last repeat, replace or keep; empty when none.
    QString hint() const;
    // The labels dialog while it is open, else null.
    DialogBox* dialog() const;
    JournalTable* table() const { return m_table; }

private:
    void redraw(const EngineState& state);
    void choose(JobAction action, const std::string& jobId);
    void look(const JournalEntry& entry);
    void confirmReplace(const JournalEntry& entry);
    // Runs an engine operation: the last hint goes at once, and the
    // operation's outcome becomes the new one, unless the tab was left
    // meanwhile.
    void report(QCoro::Task<> operation, const QString& success);
    void setHint(const QString& text);

    Engine& m_engine;
    QLabel* m_empty;
    QLabel* m_hint;
    JournalTable* m_table;
    QPointer<DialogBox> m_dialog;
    QPointer<QMessageBox> m_confirm;
    unsigned m_visit = 0; // counts the times the tab was left
};

} // namespace kamuro::ui
