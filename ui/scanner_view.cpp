#include "ui/scanner_view.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "core/stations.h"
#include "ui/task_outcome.h"
#include "ui/theme.h"
#include "ui/view_parts.h"

namespace kamuro::ui {

namespace {

namespace text {
const char* const kNoStation =
    "Участок для сканов у этого компьютера не выбран. В KAMURO: Цех → Настройки → Компьютеры цеха → "
    "«Сканы с этого компьютера».";
const char* const kStation =
    "Участок: <b>%1</b>. Сканер USB печатает код сюда и нажимает Enter — деталь засчитывается на этом участке.";
const char* const kPlaceholder = "Сканируйте этикетку…";
const char* const kResults = "Результаты сканов";
} // namespace text

constexpr int kFieldWidth = 520;

// `scan` fails only when the offline queue cannot be written; that is shown
// as a bad line with the failure's message, so the worker knows to scan
// again.
ScanResult scanAnswer(const std::string& code, const Outcome<ScanResult>& scanned)
{
    if (scanned.ok()) return *scanned.value;
    ScanResult result;
    result.raw = code;
    result.text = scanned.failure.toStdString();
    return result;
}

void showResult(QLabel* line, const ScanResult& result)
{
    line->setText(monospaceHtml(QString::fromStdString(result.raw)) + QStringLiteral(" — ") +
                  QString::fromStdString(result.text).toHtmlEscaped());
    setStyleProperty(line, "bad", !result.ok);
}

QLabel* resultLine(const ScanResult& result)
{
    auto* line = viewText(QString());
    line->setTextFormat(Qt::RichText);
    line->setObjectName(QStringLiteral("scanResult"));
    showResult(line, result);
    return line;
}

// Focus moved on by the keyboard: the user means to be elsewhere.
bool movedByKeyboard(const QEvent* event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

} // namespace

ScannerView::ScannerView(EngineLink& link, QWidget* parent) : TabView(parent), m_engine(link.engine())
{
    setObjectName(QStringLiteral("scannerView"));
    m_noStation = viewText(QString::fromUtf8(text::kNoStation), "empty");
    m_noStation->setObjectName(QStringLiteral("noStation"));

    m_stationLine = viewText(QString());
    m_stationLine->setObjectName(QStringLiteral("stationLine"));
    m_stationLine->setTextFormat(Qt::RichText);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("scanField"));
    m_field->setPlaceholderText(QString::fromUtf8(text::kPlaceholder));
    m_field->setAccessibleName(QString::fromUtf8(text::kPlaceholder));
    m_field->setMaximumWidth(kFieldWidth);
    m_field->installEventFilter(this);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("scanResults"));
    m_list->setAccessibleName(QString::fromUtf8(text::kResults));
    m_lines = new QVBoxLayout(m_list);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(0);
    m_list->setVisible(false);

    m_station = new QWidget;
    auto* station = new QVBoxLayout(m_station);
    station->setContentsMargins(0, 0, 0, 0);
    station->setSpacing(12);
    station->addWidget(m_stationLine);
    station->addWidget(m_field);
    station->addWidget(m_list);

    auto* layout = viewColumn(this);
    layout->addWidget(m_noStation);
    layout->addWidget(m_station);
    layout->addStretch(1);

    m_refocus.setSingleShot(true);
    m_refocus.setInterval(kRefocusMs);
    connect(&m_refocus, &QTimer::timeout, this, &ScannerView::refocus);
    connect(m_field, &QLineEdit::returnPressed, this, &ScannerView::takeField);
    link.follow(this, [this](const EngineState& state) { setState(state); });
}

const char* const ScannerView::kSendingText = "отправляю…";

std::deque<ScanResult> ScannerView::results() const
{
    std::deque<ScanResult> results;
    for (const Line& line : m_shown) results.push_back(line.result);
    return results;
}

bool ScannerView::sending() const
{
    return std::any_of(m_shown.begin(), m_shown.end(), [](const Line& line) { return line.pending; });
}

void ScannerView::setState(const EngineState& state)
{
    const auto name = state.config.station ? stationName(*state.config.station) : std::nullopt;
    m_noStation->setVisible(!name);
    m_station->setVisible(name.has_value());
    if (name) {
        const QString shown = QString::fromUtf8(name->data(), qsizetype(name->size()));
        m_stationLine->setText(QString::fromUtf8(text::kStation).arg(shown.toHtmlEscaped()));
    }
}

void ScannerView::entered()
{
    m_active = true;
    showWaiting();
    m_field->setFocus();
}

void ScannerView::showWaiting()
{
    const std::vector<ScanRecord> waiting = m_engine.scans();
    const std::size_t shown = std::min(waiting.size(), std::size_t(kShownResults));
    // Oldest first, each on top of the one before; ticket 0 takes no answer.
    for (auto scan = waiting.end() - std::ptrdiff_t(shown); scan != waiting.end(); ++scan) {
        addLine(Line{0, ScanResult{scan->raw, scan->at, true, kScanQueuedText, true}, false});
    }
}

void ScannerView::left()
{
    m_active = false;
    m_refocus.stop();
    m_field->clear();
    clearLines();
}

bool ScannerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::FocusOut) fieldLostFocus(event);
    return TabView::eventFilter(watched, event);
}

// The scanner's keystrokes must land in the field, so a focus lost to a
// click or to another window is taken back; a move by Tab, Shift+Tab or a
// shortcut is the user's own and is left alone, or the keyboard could never
// leave the field.
void ScannerView::fieldLostFocus(const QEvent* event)
{
    if (!m_active || movedByKeyboard(event)) return;
    m_focusTakenBy = QApplication::focusWidget();
    m_refocus.start();
}

void ScannerView::refocus()
{
    if (!m_active || !m_field->isVisible() || !window()->isActiveWindow()) return;
    // Moved on again since (a Tab from where the click left it): leave it.
    if (QApplication::focusWidget() != m_focusTakenBy) return;
    m_field->setFocus();
}

// Emptied at once, before anything is awaited: the scanner's next code may
// already be on its way. The engine stores the scan before it sends it.
void ScannerView::takeField()
{
    const QString code = m_field->text().trimmed();
    m_field->clear();
    if (code.isEmpty()) return;
    const std::uint64_t ticket = m_nextTicket++;
    const std::string raw = code.toStdString();
    addLine(Line{ticket, ScanResult{raw, {}, true, kSendingText, false}});
    QCoro::connect(outcomeOf(m_engine.scan(raw)), this, [this, ticket, raw](const Outcome<ScanResult>& scanned) {
        answerLine(ticket, scanAnswer(raw, scanned));
    });
}

void ScannerView::addLine(Line line)
{
    line.label = resultLine(line.result);
    m_lines->insertWidget(0, line.label);
    m_shown.push_front(std::move(line));
    while (m_shown.size() > std::size_t(kShownResults)) {
        delete m_shown.back().label;
        m_shown.pop_back();
    }
    m_list->setVisible(true);
}

// A line pushed out of the list, or forgotten with the tab, is not shown again.
void ScannerView::answerLine(std::uint64_t ticket, const ScanResult& result)
{
    const auto found = std::find_if(m_shown.begin(), m_shown.end(),
                                    [ticket](const Line& line) { return line.ticket == ticket; });
    if (found == m_shown.end()) return;
    found->result = result;
    found->pending = false;
    showResult(found->label, result);
}

void ScannerView::clearLines()
{
    for (Line& line : m_shown) delete line.label;
    m_shown.clear();
    m_list->setVisible(false);
}

} // namespace kamuro::ui
