#include "ui/scanner_view.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "render/stations.h"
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

// Not a member: the view may be gone when the engine answers. `scan` fails
// only when the offline queue cannot be written; that is shown as a bad
// line with the failure's message, so the worker knows to scan again.
QCoro::Task<ScanResult> scanCode(Engine& engine, std::string code)
{
    const std::string action = "done";
    try {
        ScanResult result = co_await engine.scan(code, action);
        co_return result;
    } catch (const std::exception& failure) {
        ScanResult result;
        result.raw = code;
        result.text = failure.what();
        co_return result;
    }
}

QLabel* resultLine(const ScanResult& result)
{
    auto* line = viewText(monospaceHtml(QString::fromStdString(result.raw)) + QStringLiteral(" — ") +
                          QString::fromStdString(result.text).toHtmlEscaped());
    line->setTextFormat(Qt::RichText);
    line->setObjectName(QStringLiteral("scanResult"));
    setStyleProperty(line, "bad", !result.ok);
    return line;
}

} // namespace

ScannerView::ScannerView(Engine& engine, QWidget* parent) : TabView(parent), m_engine(engine)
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
    m_unsubscribe = engine.on([this](const EngineState& state) { setState(state); });
}

ScannerView::~ScannerView() { m_unsubscribe(); }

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
    m_field->setFocus();
}

void ScannerView::left()
{
    m_active = false;
    ++m_visit;
    m_refocus.stop();
    m_field->clear();
    m_results.clear();
    redrawResults();
}

bool ScannerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::FocusOut && m_active) m_refocus.start();
    return TabView::eventFilter(watched, event);
}

void ScannerView::refocus()
{
    if (m_active && m_field->isVisible() && window()->isActiveWindow()) m_field->setFocus();
}

// Emptied at once, before anything is awaited: the scanner's next code may
// already be on its way.
void ScannerView::takeField()
{
    const QString code = m_field->text().trimmed();
    m_field->clear();
    if (code.isEmpty()) return;
    m_pending.push_back(Pending{code.toStdString(), m_visit});
    sendNext();
}

void ScannerView::sendNext()
{
    if (m_sending || m_pending.empty()) return;
    m_sending = true;
    const Pending next = m_pending.front();
    m_pending.pop_front();
    QCoro::connect(scanCode(m_engine, next.text), this, [this, visit = next.visit](const ScanResult& result) {
        m_sending = false;
        if (visit == m_visit) addResult(result);
        sendNext();
    });
}

void ScannerView::addResult(const ScanResult& result)
{
    m_results.push_front(result);
    while (m_results.size() > std::size_t(kShownResults)) m_results.pop_back();
    redrawResults();
    if (m_active) m_field->setFocus();
}

void ScannerView::redrawResults()
{
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ScanResult& result : m_results) m_lines->addWidget(resultLine(result));
    m_list->setVisible(!m_results.empty());
}

} // namespace kamuro::ui
