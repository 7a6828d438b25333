#include "ui/printers_view.h"

#include <exception>
#include <optional>

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "engine/engine.h"
#include "engine/engine_link.h"
#include "engine/test_label.h"
#include "ui/dialog_box.h"
#include "ui/printer_card.h"
#include "ui/printer_file_preview.h"
#include "ui/task_outcome.h"
#include "ui/theme.h"

namespace kamuro::ui {

namespace {

const char* const kEmpty = "Принтеров ещё нет — добавьте в KAMURO.";
const char* const kPrinting = "Печатаю…";

QString hintText(const std::string& labelSize)
{
    QString size = QString::fromStdString(labelSize);
    if (int x = size.indexOf(u'x'); x >= 0) size.replace(x, 1, QStringLiteral("×"));
    return QStringLiteral("Принтеры этого компьютера настраиваются в KAMURO: <b>Цех → Настройки → Компьютеры "
                          "цеха</b> (язык принтера, плотность 203/300 dpi, тёмность, отступы). Размер наклейки — "
                          "<b>%1 мм</b> (настройки цеха).")
        .arg(size.toHtmlEscaped());
}

QString systemLine(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names) list << QString::fromStdString(name);
    return systemName() + QStringLiteral(" видит принтеры: ") +
           (list.isEmpty() ? QStringLiteral("—") : list.join(QStringLiteral(", ")));
}

// A host that finds no print service running begins its failure with these
// words, on every system.
const char* const kPrintServiceDown = "the print service";
const char* const kServiceNotRunning = "Служба печати не запущена — принтеры не видны";
const char* const kServiceFailed = "Служба печати не ответила — принтеры не видны: ";

// The spooler's printer names; a failure counts as none, and says why in
// the worker's words (the host's own text kept for support).
struct SystemPrinters {
    std::vector<std::string> names;
    QString failure;
};

QString spoolerFailureText(const QString& error)
{
    if (error.startsWith(QString::fromLatin1(kPrintServiceDown)))
        return QString::fromUtf8(kServiceNotRunning) + QStringLiteral(" (") + error + QStringLiteral(")");
    return QString::fromUtf8(kServiceFailed) + error;
}

SystemPrinters spoolerAnswer(const Outcome<std::vector<std::string>>& asked)
{
    if (asked.ok()) return {*asked.value, QString()};
    return {{}, spoolerFailureText(asked.failure)};
}

// The outcome of one test print, as its status text; none when there was
// no label to test with.
std::optional<QString> testStatus(const Outcome<std::string>& printed)
{
    if (printed.ok()) return QStringLiteral("✓ ") + QString::fromStdString(*printed.value);
    if (threw<NoTestLabel>(printed)) return std::nullopt;
    return QStringLiteral("✗ ") + printed.failure;
}

QLabel* paragraph(const char* name, const char* kind)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    setStyleProperty(label, "kind", QString::fromLatin1(kind));
    return label;
}

} // namespace

PrintersView::PrintersView(EngineLink& link, QWidget* parent) : TabView(parent), m_engine(link.engine())
{
    setObjectName(QStringLiteral("printersView"));
    m_hint = paragraph("printersHint", "hint");
    m_hint->setTextFormat(Qt::RichText);
    m_empty = paragraph("printersEmpty", "empty");
    m_empty->setText(QString::fromUtf8(kEmpty));
    m_empty->setTextFormat(Qt::PlainText);
    m_systemLine = paragraph("systemPrinters", "hint");
    m_systemLine->setTextFormat(Qt::PlainText);
    m_spoolerFailure = paragraph("spoolerFailure", "warning");
    m_spoolerFailure->setTextFormat(Qt::PlainText);
    m_spoolerFailure->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(m_hint);
    layout->addWidget(m_empty);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(12);
    layout->addLayout(m_cards);
    layout->addWidget(m_spoolerFailure);
    layout->addWidget(m_systemLine);
    layout->addStretch(1);

    m_systemLine->setText(systemLine(m_systemPrinters));
    m_stateTimer.setInterval(kStateRefreshMs);
    connect(&m_stateTimer, &QTimer::timeout, this, &PrintersView::refreshStates);
    link.follow(this, [this](const EngineState& state) { redraw(state); });
}

std::string PrintersView::labelSize() const { return m_labelSize; }

void PrintersView::entered()
{
    const int showing = ++m_showing;
    m_inTab = true;
    followStates();
    using Names = std::vector<std::string>;
    QCoro::connect(outcomeOf(m_engine.host().printers()), this, [this, showing](const Outcome<Names>& asked) {
        if (showing != m_showing) return; // the tab was left meanwhile
        SystemPrinters answer = spoolerAnswer(asked);
        m_systemPrinters = std::move(answer.names);
        m_systemLine->setText(systemLine(m_systemPrinters));
        showSpoolerFailure(answer.failure);
        rebuildCards();
    });
}

void PrintersView::left()
{
    ++m_showing;
    m_inTab = false;
    followStates();
    m_states.clear();
    if (m_dialog) m_dialog->dismiss();
    m_systemPrinters.clear();
    m_status.clear();
    m_systemLine->setText(systemLine(m_systemPrinters));
    showSpoolerFailure(QString());
    rebuildCards();
}

void PrintersView::showEvent(QShowEvent* event)
{
    TabView::showEvent(event);
    if (!m_stateTimer.isActive()) followStates();
}

// Stops at any hide, a minimised window's too (it stays "visible").
void PrintersView::hideEvent(QHideEvent* event)
{
    TabView::hideEvent(event);
    m_stateTimer.stop();
}

void PrintersView::followStates()
{
    if (!polling()) {
        m_stateTimer.stop();
        return;
    }
    m_stateTimer.start();
    refreshStates();
}

void PrintersView::refreshStates()
{
    for (const PrinterEntry& printer : m_printers) readState(printer.id);
}

void PrintersView::readState(const std::string& printerId)
{
    if (!polling()) return;
    if (!m_reading.insert(printerId).second) return; // the last read has not ended
    const int showing = m_showing;
    QCoro::connect(outcomeOf(m_engine.printerStatus(printerId)), this,
                   [this, showing, printerId](const Outcome<std::optional<PrinterStatus>>& read) {
                       m_reading.erase(printerId);
                       // A printer gone from the configuration, or a stop, leaves the card as it was.
                       if (showing == m_showing && read.ok()) setState(printerId, *read.value);
                   });
}

void PrintersView::setState(const std::string& printerId, const std::optional<PrinterStatus>& status)
{
    m_states[printerId] = status;
    for (PrinterCard* card : m_cardWidgets)
        if (card->printer().id == printerId) card->setState(status);
}

void PrintersView::showSpoolerFailure(const QString& text)
{
    m_spoolerFailure->setText(text);
    m_spoolerFailure->setVisible(!text.isEmpty());
}

void PrintersView::redraw(const EngineState& state)
{
    const std::string size = testLabelSize(state);
    if (size != m_labelSize || m_hint->text().isEmpty()) {
        m_labelSize = size;
        m_hint->setText(hintText(m_labelSize));
    }
    // Cards are made again only when the printers change, so a publication
    // neither takes the focus from a button nor loses a test's status.
    if (state.config.printers != m_printers || m_cardWidgets.size() != m_printers.size()) {
        m_printers = state.config.printers;
        rebuildCards();
    }
}

void PrintersView::rebuildCards()
{
    for (PrinterCard* card : m_cardWidgets) delete card;
    m_cardWidgets.clear();
    for (const PrinterEntry& printer : m_printers) {
        auto* card = new PrinterCard(printer, m_systemPrinters);
        if (auto found = m_status.find(printer.id); found != m_status.end()) card->setStatus(found->second);
        if (auto found = m_states.find(printer.id); found != m_states.end()) card->setState(found->second);
        connect(card, &PrinterCard::testPrintAsked, this, [this, card] { testPrint(card->printer()); });
        connect(card, &PrinterCard::previewAsked, this, [this, card] { preview(card->printer()); });
        m_cards->addWidget(card);
        m_cardWidgets.push_back(card);
    }
    m_empty->setVisible(m_printers.empty());
}

void PrintersView::setStatus(const std::string& printerId, const QString& text)
{
    m_status[printerId] = text;
    for (PrinterCard* card : m_cardWidgets)
        if (card->printer().id == printerId) card->setStatus(text);
}

void PrintersView::testPrint(const PrinterEntry& printer)
{
    const std::string id = printer.id;
    const auto shown = m_status.find(id);
    const QString before = shown != m_status.end() ? shown->second : QString();
    setStatus(id, QString::fromUtf8(kPrinting));
    const int showing = m_showing;
    QCoro::connect(outcomeOf(m_engine.printTestLabel(id)), this,
                   [this, showing, id, before](const Outcome<std::string>& printed) {
                       // Without a label there was nothing to test: the card shows what it did.
                       if (showing != m_showing) return;
                       setStatus(id, testStatus(printed).value_or(before));
                       readState(id); // what the label left the printer in, unless hidden meanwhile
                   });
}

void PrintersView::preview(const PrinterEntry& printer)
{
    std::string bytes;
    try {
        bytes = m_engine.testLabelPreview(printer.id);
    } catch (const std::exception&) {
        return; // a preview that cannot be made shows nothing
    }
    if (m_dialog) m_dialog->dismiss();
    auto* box = new DialogBox(window(), QString::fromUtf8(kTestLabelTitle) + QStringLiteral(" — ") +
                                            QString::fromStdString(printer.name));
    m_dialog = box;
    auto* content = new PrinterFilePreview;
    content->setBytes(std::move(bytes), printer.profile.dpi);
    box->setContent(content);
    connect(box, &DialogBox::closed, box, &QObject::deleteLater);
    box->open();
}

DialogBox* PrintersView::dialog() const { return m_dialog && !m_dialog->isHidden() ? m_dialog.data() : nullptr; }

} // namespace kamuro::ui
