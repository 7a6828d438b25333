#include "app/update/update_timers.h"

namespace kamuro::shell {

UpdateTimers::UpdateTimers(update::UpdateDeps deps, std::function<bool()> isIdle,
                           std::function<void(const ui::UpdateReport&)> report, std::chrono::milliseconds first,
                           std::chrono::milliseconds every)
    : m_deps(std::move(deps)), m_isIdle(std::move(isIdle)), m_report(std::move(report))
{
    m_first.setSingleShot(true);
    QObject::connect(&m_first, &QTimer::timeout, [this] { checkNow(); });
    QObject::connect(&m_every, &QTimer::timeout, [this] { checkNow(); });
    // Coarse timers: a check a few seconds late costs nothing, and the idle
    // program is woken less.
    m_every.setTimerType(Qt::VeryCoarseTimer);
    m_first.start(first);
    m_every.start(every);
}

void UpdateTimers::checkNow()
{
    // Runs on its own; the flow never throws, and several runs may overlap
    // (the first that installs ends the program).
    update::runUpdateCheck(m_isIdle, m_report, m_deps);
}

} // namespace kamuro::shell
