#pragma once
// The time limits of one poll request, kept on the engine's own sleep and
// monotonic clock. Until the answer's status arrives, the poll's deadline (its wait
// plus 15 s) cancels the request: a portal may hold a long poll open and say
// nothing, which is no failure. Once the status is in, the body must keep
// coming, some bytes at least every 30 s, and be complete 60 s after that
// same deadline; otherwise the request is cut and the poll fails as if the
// connection had been lost, so a portal that drips its answer byte by byte
// cannot hold the agent for as long as it likes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "async/abort_signal.h"

namespace kamuro {

class PollWatch {
public:
    using SleepFn = std::function<QCoro::Task<>(std::int64_t ms, AbortSignal wake)>;
    using ClockFn = std::function<std::int64_t()>; // monotonic milliseconds

    // Starts watching `request` for a poll of `waitSeconds`. The watch runs
    // on its own and ends with finish() (or the destructor).
    PollWatch(SleepFn sleep, ClockFn now, AbortSignal request, int waitSeconds);
    ~PollWatch() { finish(); }
    PollWatch(const PollWatch&) = delete;
    PollWatch& operator=(const PollWatch&) = delete;

    // The status has arrived; `received` tells how many body bytes are in so
    // far. It is not called after finish().
    void statusArrived(std::function<std::size_t()> received);
    // The request is over, one way or another.
    void finish();
    // Whether the body was cut off for stalling or dragging on.
    bool expired() const;

    struct State; // shared with the watching coroutine

private:
    std::shared_ptr<State> m_state;
};

} // namespace kamuro
