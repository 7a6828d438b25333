#pragma once
// The "Принтеры" tab: the printers the portal configured for this PC, each
// with a test label to print or preview, and the printers the system's
// spooler offers (asked once each time the tab is shown). Redrawn at every
// engine publication; the spooler's list and the test outcomes are
// forgotten when the tab is left.

#include <map>
#include <string>
#include <vector>

#include <QPointer>

#include "engine/workshop_config.h"
#include "ui/dialog_box.h"
#include "ui/tab_view.h"

class QLabel;
class QVBoxLayout;

namespace kamuro {
class Engine;
class EngineLink;
struct EngineState;
} // namespace kamuro

namespace kamuro::ui {

class PrinterCard;

class PrintersView : public TabView {
    Q_OBJECT
public:
    // Follows `link`, which must outlive the view.
    PrintersView(EngineLink& link, QWidget* parent = nullptr);

    void entered() override;
    void left() override;

    const std::vector<std::string>& systemPrinters() const { return m_systemPrinters; }
    // The label size the test label is made at: the workspace's, else "58x40".
    std::string labelSize() const;

    // The test label printed on `printer` through the engine; its outcome
    // becomes the card's status.
    void testPrint(const PrinterEntry& printer);
    // The test label's printer file for `printer`, previewed in a dialog box.
    void preview(const PrinterEntry& printer);
    // The preview's dialog box while it is open, else null.
    DialogBox* dialog() const;

private:
    void redraw(const EngineState& state);
    void rebuildCards();
    void setStatus(const std::string& printerId, const QString& text);
    // Why the system's printers are not known; "" hides the line.
    void showSpoolerFailure(const QString& text);

    Engine& m_engine;
    QLabel* m_hint;
    QLabel* m_empty;
    QVBoxLayout* m_cards;
    QLabel* m_systemLine;
    QLabel* m_spoolerFailure;
    std::vector<PrinterEntry> m_printers;
    std::vector<PrinterCard*> m_cardWidgets;
    std::string m_labelSize;
    std::vector<std::string> m_systemPrinters;
    std::map<std::string, QString> m_status; // printer id -> last test's outcome
    QPointer<DialogBox> m_dialog;            // the open preview; closed when the tab is left
    int m_showing = 0;                       // which showing of the tab answers belong to
};

} // namespace kamuro::ui
