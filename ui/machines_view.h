#pragma once
// The "Станки" tab: the machines the portal set up for this PC, one card
// each with its folder and file types, and a check that the folder exists
// and takes files. The cards follow the engine's publications; the check
// results stay while the tab is shown and are forgotten when it is left.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/engine_link.h"
#include "ui/tab_view.h"

class QLabel;
class QVBoxLayout;

namespace kamuro::ui {

class MachinesView : public TabView {
    Q_OBJECT
public:
    // Follows `link`, which must outlive the view.
    explicit MachinesView(EngineLink& link, QWidget* parent = nullptr);

    void left() override;

    // The status line a folder check gives.
    static QString checkText(const DirCheck& check);

private:
    void setState(const EngineState& state);
    void rebuildCards();
    void check(const MachineEntry& machine);
    void showStatus(const std::string& machineId);

    Engine& m_engine;
    QLabel* m_hint;
    QLabel* m_empty;
    QWidget* m_cards;
    QVBoxLayout* m_cardRows;

    std::vector<MachineEntry> m_machines;               // as the cards show them
    std::multimap<std::string, QLabel*> m_statusLabels; // machine id -> its cards' status lines
    std::map<std::string, QString> m_status;            // machine id -> last check's text
    std::uint64_t m_visit = 0;                          // bumped when the tab is left
};

} // namespace kamuro::ui
