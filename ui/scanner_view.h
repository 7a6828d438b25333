#pragma once
// The "Сканер" tab: a USB barcode scanner types each code into the scan
// field and ends it with Enter; every code goes to the engine as a scan of
// this PC's station, and the answers are listed newest first.
//
// A scanner types far faster than the portal answers, so the field is
// emptied the moment Enter arrives and the code is handed to the engine at
// once, which stores it before sending it: the view holds no code of its
// own. Its line shows at once, saying it is being sent, and takes the
// answer when it comes. The field keeps the keyboard focus while the tab and
// the window are active, except when the user moves on with the keyboard.

#include <cstdint>
#include <deque>

#include <QPointer>
#include <QTimer>

#include "engine/engine.h"
#include "engine/engine_link.h"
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
    // What a line says until its answer comes.
    static const char* const kSendingText;

    // Follows `link`, which must outlive the view.
    explicit ScannerView(EngineLink& link, QWidget* parent = nullptr);

    // Lists the scans still waiting in the engine's queue (made offline, or
    // before the portal refused the credential) as waiting, newest on top.
    void entered() override;
    // Forgets the typed text and the listed results; scans already handed
    // over still complete in the engine, their lines are not shown.
    void left() override;

    // The lines shown, newest first; one still being sent has its code, its
    // time unknown and kSendingText.
    std::deque<ScanResult> results() const;
    // Whether any line shown still waits for its answer.
    bool sending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Line {
        std::uint64_t ticket; // which Enter made it
        ScanResult result;
        bool pending = true;
        QLabel* label = nullptr;
    };

    void setState(const EngineState& state);
    void takeField();
    void addLine(Line line);
    void showWaiting();
    void answerLine(std::uint64_t ticket, const ScanResult& result);
    void clearLines();
    void fieldLostFocus(const QEvent* event);
    void refocus();

    Engine& m_engine;
    QLabel* m_noStation;
    QWidget* m_station;
    QLabel* m_stationLine;
    QLineEdit* m_field;
    QWidget* m_list;
    QVBoxLayout* m_lines;
    QTimer m_refocus;
    // Where the focus went when the field lost it: the refocus leaves a
    // focus that has moved on since.
    QPointer<QWidget> m_focusTakenBy;

    bool m_active = false;
    std::uint64_t m_nextTicket = 1;
    std::deque<Line> m_shown; // newest first
};

} // namespace kamuro::ui
