#pragma once
// The "Сканер" tab: a USB barcode scanner types each code into the scan
// field and ends it with Enter; every code goes to the engine as a scan of
// this PC's station, and the answers are listed newest first.
//
// A scanner types far faster than the portal answers, so the field is
// emptied the moment Enter arrives and the codes wait in a queue: one scan
// is in flight at a time, in the order the codes were typed, and none is
// dropped or merged with the next. The field keeps the keyboard focus while
// the tab and the window are active, so no keystroke lands elsewhere.

#include <cstdint>
#include <deque>
#include <functional>

#include <QTimer>

#include "engine/engine.h"
#include "ui/tab_view.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace kamuro::ui {

class ScannerView : public TabView {
    Q_OBJECT
public:
    // At most this many results are listed.
    static constexpr int kShownResults = 50;
    // The field takes the focus back this long after losing it.
    static constexpr int kRefocusMs = 300;

    explicit ScannerView(Engine& engine, QWidget* parent = nullptr);
    ~ScannerView() override;

    void entered() override;
    // Forgets the typed text and the listed results; scans already handed
    // over still complete in the engine, their lines are not shown.
    void left() override;

    const std::deque<ScanResult>& results() const { return m_results; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setState(const EngineState& state);
    void takeField();
    void sendNext();
    void addResult(const ScanResult& result);
    void redrawResults();
    void refocus();

    struct Pending {
        std::string text;
        std::uint64_t visit;  // which showing of the tab typed it
    };

    Engine& m_engine;
    QLabel* m_noStation;
    QWidget* m_station;
    QLabel* m_stationLine;
    QLineEdit* m_field;
    QWidget* m_list;
    QVBoxLayout* m_lines;
    QTimer m_refocus;

    bool m_active = false;
    std::uint64_t m_visit = 0;
    std::deque<Pending> m_pending;
    bool m_sending = false;
    std::deque<ScanResult> m_results;  // newest first
    std::function<void()> m_unsubscribe;
};

} // namespace kamuro::ui
