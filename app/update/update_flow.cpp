#include "app/update/update_flow.h"

#include <exception>
#include <string>

#include "async/abort_signal.h"
#include "async/timer_sleep.h"
#include "core/time_text.h"
#include "engine/failure_text.h"

namespace kamuro::update {

namespace {

ui::UpdateReport checkedReport(std::int64_t nowMs, const std::optional<OfferedUpdate>& offered)
{
    ui::UpdateReport report;
    report.checking = false;
    report.checkedAt.emplace(isoTime(nowMs));
    report.available.emplace(offered ? std::optional<std::string>(offered->version) : std::nullopt);
    return report;
}

ui::UpdateReport failedReport(const std::string& message)
{
    ui::UpdateReport report;
    report.checking = false;
    report.installing = false;
    // The updater's texts are its own (English): the window shows them
    // after a sentence the worker understands.
    report.error = explainedFailure(message, Peer::UpdateServer);
    return report;
}

std::string messageOf(const std::exception& failure)
{
    const std::string message = failure.what();
    return message.empty() ? "the update failed" : message;
}

// Steps 3 to 5: check, report, wait for idle, install, restart. Throws what
// any step throws.
QCoro::Task<> checkAndInstall(std::function<bool()> isIdle, std::function<void(const ui::UpdateReport&)> report,
                              UpdateDeps deps, bool install)
{
    const std::optional<OfferedUpdate> offered = co_await deps.check();
    report(checkedReport(deps.nowMs(), offered));
    if (!offered || !install) co_return;
    while (!isIdle()) co_await deps.sleep(kIdlePollMs);
    ui::UpdateReport installing;
    installing.installing = true;
    report(installing);
    const OfferedUpdate update = *offered;
    co_await deps.downloadAndInstall(update);
    deps.relaunch();
}

} // namespace

UpdateDeps updateDepsOf(SelfUpdater& updater, bool native)
{
    UpdateDeps deps;
    deps.native = native;
    deps.check = [&updater] { return updater.check(); };
    deps.downloadAndInstall = [&updater](OfferedUpdate update) {
        return updater.downloadAndInstall(std::move(update));
    };
    deps.relaunch = [&updater] { updater.relaunch(); };
    deps.sleep = [](std::int64_t ms) { return timerSleep(ms, AbortSignal()); };
    deps.nowMs = systemNowMs;
    return deps;
}

QCoro::Task<> runUpdateCheck(std::function<bool()> isIdle, std::function<void(const ui::UpdateReport&)> report,
                             UpdateDeps deps, bool install)
{
    if (!deps.native) {
        ui::UpdateReport nothing;
        nothing.available.emplace(std::nullopt);
        nothing.checkedAt.emplace(isoTime(deps.nowMs()));
        report(nothing);
        co_return;
    }
    ui::UpdateReport starting;
    starting.checking = true;
    starting.error = std::string();
    report(starting);
    std::optional<std::string> failure;
    try {
        co_await checkAndInstall(isIdle, report, deps, install);
    } catch (const std::exception& error) {
        failure = messageOf(error);
    } catch (...) {
        failure = "the update failed";
    }
    if (failure) report(failedReport(*failure));
}

} // namespace kamuro::update
