#include "ui/jobs_view.h"

#include <algorithm>

#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include "engine/engine_link.h"
#include "ui/dialog_box.h"
#include "ui/journal_table.h"
#include "ui/printer_file_preview.h"
#include "ui/task_outcome.h"
#include "ui/theme.h"

namespace kamuro::ui {

namespace {

namespace text {
const char* const kEmpty =
    "Заданий ещё не было. Этикетки и файлы отправляются из KAMURO: заказ в «Цехе» → «На принтер цеха» или «На станок».";
const char* const kRepeated = "Задание повторено — придёт через секунду";
const char* const kReplacing = "Заменяем — задание придёт через секунду";
} // namespace text

constexpr int kDefaultDpi = 203;

const JournalEntry* findEntry(const EngineState& state, const std::string& jobId)
{
    const auto found = std::find_if(state.journal.begin(), state.journal.end(),
                                    [&](const JournalEntry& entry) { return entry.id == jobId; });
    return found == state.journal.end() ? nullptr : &*found;
}

} // namespace

JobsView::JobsView(EngineLink& link, QWidget* parent)
    : TabView(parent), m_engine(link.engine()), m_empty(new QLabel(QString::fromUtf8(text::kEmpty))),
      m_hint(new QLabel),
      m_table(new JournalTable(link, [this](JobAction action, const std::string& id) { choose(action, id); }))
{
    setObjectName(QStringLiteral("jobsView"));
    m_empty->setObjectName(QStringLiteral("jobsEmpty"));
    m_empty->setWordWrap(true);
    setStyleProperty(m_empty, "kind", QStringLiteral("empty"));
    m_hint->setObjectName(QStringLiteral("jobsHint"));
    m_hint->setWordWrap(true);
    m_hint->hide();
    setStyleProperty(m_hint, "kind", QStringLiteral("hint"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(m_empty);
    layout->addWidget(m_hint);
    layout->addWidget(m_table);
    layout->addStretch(1);

    link.follow(this, [this](const EngineState& state) { redraw(state); });
}

void JobsView::left()
{
    ++m_visit;
    setHint(QString());
    if (m_dialog) m_dialog->dismiss();
    if (m_confirm) m_confirm->reject();
}

QString JobsView::hint() const { return m_hint->text(); }

DialogBox* JobsView::dialog() const { return m_dialog && !m_dialog->isHidden() ? m_dialog.data() : nullptr; }

void JobsView::redraw(const EngineState& state)
{
    const bool empty = state.journal.empty();
    m_empty->setVisible(empty);
    m_hint->setVisible(!empty && !m_hint->text().isEmpty());
    m_table->setVisible(!empty);
    m_table->setJournal(state.journal, m_engine.prints());
}

void JobsView::choose(JobAction action, const std::string& jobId)
{
    const JournalEntry* entry = findEntry(m_engine.state(), jobId);
    if (!entry) return;
    switch (action) {
    case JobAction::Look: look(*entry); break;
    case JobAction::Replace: confirmReplace(*entry); break;
    case JobAction::Keep: report(m_engine.keep(jobId), QString()); break;
    case JobAction::Repeat: report(m_engine.repeat(jobId), QString::fromUtf8(text::kRepeated)); break;
    case JobAction::Ask: break; // the support button opens the chat itself
    }
}

void JobsView::look(const JournalEntry& entry)
{
    std::optional<std::string> bytes = m_engine.printed(entry.id);
    if (!bytes) return;
    if (m_dialog) m_dialog->dismiss();
    auto* box = new DialogBox(window(), QString::fromStdString(entry.title.value_or("")));
    box->setObjectName(QStringLiteral("jobsDialog"));
    auto* preview = new PrinterFilePreview;
    preview->setBytes(std::move(*bytes), entry.dpi.value_or(kDefaultDpi));
    box->setContent(preview);
    connect(box, &DialogBox::closed, box, &QObject::deleteLater);
    m_dialog = box;
    box->open();
}

void JobsView::confirmReplace(const JournalEntry& entry)
{
    if (m_confirm) return; // one question at a time
    // Window-modal and answered through a signal: the view keeps redrawing
    // while the question waits, and no event loop runs inside this call.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("KAMURO Цех"), replaceQuestion(entry),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("replaceQuestion"));
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const std::string jobId = entry.id;
    connect(box, &QMessageBox::finished, this, [this, box, jobId](int) {
        if (box->standardButton(box->clickedButton()) != QMessageBox::Yes) return;
        report(m_engine.replace(jobId), QString::fromUtf8(text::kReplacing));
    });
    m_confirm = box;
    box->open();
}

void JobsView::report(QCoro::Task<> operation, const QString& success)
{
    // The outcome of an earlier action says nothing about this one.
    setHint(QString());
    const unsigned visit = m_visit;
    // The hint an operation leaves: `success`, or the message it failed with.
    QCoro::connect(outcomeOf(std::move(operation)), this, [this, visit, success](const Outcome<void>& outcome) {
        if (visit == m_visit) setHint(outcome.ok() ? success : outcome.failure);
    });
}

void JobsView::setHint(const QString& text)
{
    m_hint->setText(text);
    m_hint->setVisible(!text.isEmpty() && m_table->isVisibleTo(this));
}

} // namespace kamuro::ui
