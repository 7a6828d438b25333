#include "engine/poll_watch.h"

#include <algorithm>

#include "engine/limits.h"

namespace kamuro {

struct PollWatch::State {
    AbortSignal request;
    AbortSignal statusOrEnd; // ends the wait for the status
    AbortSignal end;         // ends the watch
    std::function<std::size_t()> received;
    bool statusIn = false;
    bool expired = false;
};

namespace {

// Shares the state with the watch object; `end` guards every look at it
// that matters after the request is over.
QCoro::Task<> watch(PollWatch::SleepFn sleep, PollWatch::ClockFn now, std::shared_ptr<PollWatch::State> state,
                    std::int64_t deadlineMs)
{
    const std::int64_t start = now();
    AbortSignal statusOrEnd = state->statusOrEnd;
    co_await sleep(deadlineMs, statusOrEnd);
    if (state->end.aborted()) co_return;
    if (!state->statusIn) {
        state->request.abort(); // a cancellation: the next poll follows at once
        co_return;
    }
    std::size_t seen = state->received();
    std::int64_t lastProgress = now();
    AbortSignal end = state->end;
    for (;;) {
        const std::int64_t at = now();
        const std::int64_t untilEnd = start + deadlineMs + kBodyMarginMs - at;
        const std::int64_t untilIdle = lastProgress + kBodyIdleMs - at;
        if (untilEnd <= 0 || untilIdle <= 0) {
            state->expired = true;
            state->request.abort();
            co_return;
        }
        // Nested min: GCC 12 miscompiles initializer lists in coroutines.
        const std::int64_t step = std::min(std::min(untilEnd, untilIdle), kBodyCheckMs);
        co_await sleep(step, end);
        if (end.aborted()) co_return;
        const std::size_t received = state->received();
        if (received != seen) {
            seen = received;
            lastProgress = now();
        }
    }
}

} // namespace

PollWatch::PollWatch(SleepFn sleep, ClockFn now, AbortSignal request, int waitSeconds)
    : m_state(std::make_shared<State>())
{
    m_state->request = std::move(request);
    watch(std::move(sleep), std::move(now), m_state, waitSeconds * 1000LL + kPollDeadlineExtraMs);
}

void PollWatch::statusArrived(std::function<std::size_t()> received)
{
    m_state->received = std::move(received);
    m_state->statusIn = true;
    m_state->statusOrEnd.abort();
}

void PollWatch::finish()
{
    if (m_state->end.aborted()) return;
    m_state->end.abort();
    m_state->statusOrEnd.abort();
    m_state->received = nullptr; // what it reads may be gone
}

bool PollWatch::expired() const { return m_state->expired; }

} // namespace kamuro
