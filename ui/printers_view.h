#pragma once
// The "Принтеры" tab: the printers the portal configured for this PC, each
// with a test label to print or preview, and the printers the system's
// spooler offers (asked once each time the tab is shown). Each card shows
// its printer's state, read when the tab is shown, every few seconds while
// it is shown in a visible window, and after a test label. Redrawn at every
// engine publication; the spooler's list, the states and the test outcomes
// are forgotten when the tab is left.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QPointer>
#include <QTimer>

#include "engine/workshop_config.h"
#include "printer/printer_status.h"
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

    // How often the states are read again while the tab is shown.
    static constexpr int kStateRefreshMs = 5000;
    // Reads every printer's state whose last read has ended, while the tab
    // is shown in a visible window; nothing otherwise. The timer calls it.
    void refreshStates();
    const QTimer& stateTimer() const { return m_stateTimer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool polling() const { return m_inTab && isVisible() && !window()->isMinimized(); }
    // Starts reading at once and every kStateRefreshMs while polling, stops otherwise.
    void followStates();
    void readState(const std::string& printerId);
    void setState(const std::string& printerId, const std::optional<PrinterStatus>& status);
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
    bool m_inTab = false;                    // between entered() and left()
    QTimer m_stateTimer;
    std::map<std::string, std::optional<PrinterStatus>> m_states; // printer id -> its last read state
    // Printers whose state is being read, kept across showings so that a
    // printer is never asked twice at once.
    std::set<std::string> m_reading;
};

} // namespace kamuro::ui
