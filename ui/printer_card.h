#pragma once
// One configured printer in the printers view: its name, how it is reached
// and rendered for, a warning when the system's spooler does not know it,
// the test buttons and the outcome of the last test.

#include <string>
#include <vector>

#include <QFrame>

#include "engine/workshop_config.h"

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

class PrinterCard : public QFrame {
    Q_OBJECT
public:
    PrinterCard(const PrinterEntry& printer, const std::vector<std::string>& systemPrinters, QWidget* parent = nullptr);

    const PrinterEntry& printer() const { return m_printer; }
    // The outcome of the last test, muted and small; hidden when empty.
    void setStatus(const QString& text);

Q_SIGNALS:
    void testPrintAsked();
    void previewAsked();

private:
    PrinterEntry m_printer;
    QLabel* m_status;
};

} // namespace kamuro::ui
