#pragma once
// One configured printer in the printers view: its name, how it is reached
// and rendered for, a warning when the system's spooler does not know it,
// its state as the printer last told it, the test buttons and the outcome
// of the last test.

#include <optional>
#include <string>
#include <vector>

#include <QFrame>

#include "engine/workshop_config.h"
#include "printer/printer_status.h"

class QLabel;
class QPushButton;

namespace kamuro::ui {

// The name of this system in the printer texts ("Windows", or "Linux"
// where the spooler is CUPS).
QString systemName();

// "принтер Windows: Zebra · ZPL · 203 dpi · тёмность 8 · скорость 3 · …"
QString printerLine(const PrinterEntry& printer);
// "Windows не видит принтер «…». Есть: …", or "" when the spooler lists the
// printer, lists nothing, or the printer is not a spooler printer.
QString missingPrinterWarning(const PrinterEntry& printer, const std::vector<std::string>& systemPrinters);

// The theme's tone for a printer's state: "ok" for ready or printing,
// "danger" when a job would not come out, "warn" for anything else held
// (not answering, unknown, overheated, buffer full).
const char* stateTone(const PrinterStatus& status);

class PrinterCard : public QFrame {
    Q_OBJECT
public:
    PrinterCard(const PrinterEntry& printer, const std::vector<std::string>& systemPrinters, QWidget* parent = nullptr);

    const PrinterEntry& printer() const { return m_printer; }
    // The outcome of the last test, muted and small; hidden when empty.
    void setStatus(const QString& text);
    // The printer's state in words, toned; none is a connection that has no
    // state (a folder, a PDF): "—" and why. Hidden until the first read.
    void setState(const std::optional<PrinterStatus>& status);

Q_SIGNALS:
    void testPrintAsked();
    void previewAsked();

private:
    PrinterEntry m_printer;
    QLabel* m_state;
    QLabel* m_stateNote;
    QLabel* m_status;
};

} // namespace kamuro::ui
