#pragma once
// The "О программе" tab: the version and the computer, the connection,
// support, updates, starting with the system (on the real machine only) and
// unpairing in two steps. The computer's information is asked of the host
// each time the tab is shown; until it answers, what the engine learnt at
// start is shown.

#include <cstdint>

#include "engine/engine.h"
#include "engine/engine_link.h"
#include "ui/about_actions.h"
#include "ui/tab_view.h"
#include "ui/update_status.h"

class QLabel;

namespace kamuro::ui {

class AutostartCard;
class Card;
class SupportButton;
class UnpairCard;
class UpdatesCard;

class AboutView : public TabView {
    Q_OBJECT
public:
    // Follows `link`, which must outlive the view.
    AboutView(EngineLink& link, AboutActions actions, QWidget* parent = nullptr);

    void setUpdateStatus(const UpdateStatus& status);

    void entered() override;
    // Forgets the unpairing's first step.
    void left() override;

private:
    void setState(const EngineState& state);
    void setInfo(const HostInfo& info);
    void redraw();
    Card* buildSupportCard(EngineLink& link);

    Engine& m_engine;
    HostInfo m_info;
    std::uint64_t m_asked = 0; // the newest request for the host's information
    QLabel* m_version;
    QLabel* m_connection;
    QLabel* m_supportHint;
    SupportButton* m_support;
    UpdatesCard* m_updates;
    AutostartCard* m_autostart = nullptr; // on the real machine only
    UnpairCard* m_unpair;
};

} // namespace kamuro::ui
