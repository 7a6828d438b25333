#pragma once
// The update check the window runs after start, every six hours and on the
// user's request: check, report, wait for the engine to be idle, install,
// restart. It never writes the window's UpdateStatus; it reports partial
// records, which the window merges in.

#include <cstdint>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/update/self_updater.h"
#include "ui/update_status.h"

namespace kamuro::update {

// How long the flow waits before it asks the engine again whether it is idle.
inline constexpr std::int64_t kIdlePollMs = 2000;

// What the flow needs, injectable for tests. updateDepsOf wires the real
// self-updater, the event-loop timer and the system clock.
struct UpdateDeps {
    bool native = true; // false with the simulated host: nothing is checked
    std::function<QCoro::Task<std::optional<OfferedUpdate>>()> check;
    std::function<QCoro::Task<>(OfferedUpdate)> downloadAndInstall;
    std::function<void()> relaunch;
    std::function<QCoro::Task<>(std::int64_t ms)> sleep;
    std::function<std::int64_t()> nowMs; // milliseconds since 1970 UTC
};

// `updater` must outlive every run of the flow.
UpdateDeps updateDepsOf(SelfUpdater& updater, bool native);

// One run of the flow. `isIdle` answers whether the engine handles no job;
// `report` receives the partial records. Every failure ends up in a report
// (checking and installing false, error = its message); this never throws.
QCoro::Task<> runUpdateCheck(std::function<bool()> isIdle, std::function<void(const ui::UpdateReport&)> report,
                             UpdateDeps deps, bool install = true);

} // namespace kamuro::update
