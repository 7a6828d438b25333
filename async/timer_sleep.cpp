#include "async/timer_sleep.h"

#include <algorithm>
#include <memory>

#include <QTimer>

#include "async/async_event.h"

namespace kamuro {

QCoro::Task<> timerSleep(std::int64_t ms, AbortSignal wake)
{
    AsyncEvent done;
    // The timer is owned here and stopped when the wait ends either way, so
    // a woken delay leaves no timer behind.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer, &QTimer::timeout, [done]() mutable { done.fire(); });
    timer.start(static_cast<int>(std::clamp<std::int64_t>(ms, 0, 24LL * 3600 * 1000)));
    const auto ticket = wake.onAbort([done]() mutable { done.fire(); });
    co_await done;
    wake.forget(ticket);
    timer.stop();
}

} // namespace kamuro
