#pragma once
// A deadline for one request, kept on the engine's own sleep: when the time
// is up before finish(), the request's signal is aborted and expired()
// tells the caller it was the deadline that cut it, not kick, stop or
// unlink. The watch lives apart from its owner (a shared state), so it may
// end after the request's frame is gone.

#include <cstdint>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "async/abort_signal.h"

namespace kamuro {

class RequestDeadline {
public:
    using SleepFn = std::function<QCoro::Task<>(std::int64_t ms, AbortSignal wake)>;

    // Starts the watch on `request`; `ms` from now it aborts it.
    RequestDeadline(const SleepFn& sleep, AbortSignal request, std::int64_t ms);
    ~RequestDeadline() { finish(); }
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;

    // The request is over; the watch ends without touching it.
    void finish();
    bool expired() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kamuro
