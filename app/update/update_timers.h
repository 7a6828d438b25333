#pragma once
// When the program looks for an update by itself: once 15 seconds after
// start, and every 6 hours from start, whether or not the PC is paired and
// whether or not the window is shown.

#include <chrono>
#include <functional>

#include <QTimer>

#include "app/update/update_flow.h"

namespace kamuro::shell {

inline constexpr std::chrono::milliseconds kFirstUpdateCheck{15'000};
inline constexpr std::chrono::milliseconds kUpdateCheckEvery{21'600'000};

class UpdateTimers {
public:
    // Each check runs the update flow with `deps`, the engine's idle test and
    // the window's report sink; all three must outlive this object.
    UpdateTimers(update::UpdateDeps deps, std::function<bool()> isIdle,
                 std::function<void(const ui::UpdateReport&)> report,
                 std::chrono::milliseconds first = kFirstUpdateCheck,
                 std::chrono::milliseconds every = kUpdateCheckEvery);

    // One run of the flow now (the about view's button).
    void checkNow();

private:
    update::UpdateDeps m_deps;
    std::function<bool()> m_isIdle;
    std::function<void(const ui::UpdateReport&)> m_report;
    QTimer m_first;
    QTimer m_every;
};

} // namespace kamuro::shell
