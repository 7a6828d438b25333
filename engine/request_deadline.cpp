#include "engine/request_deadline.h"

namespace kamuro {

struct RequestDeadline::State {
    AbortSignal request;
    AbortSignal end; // wakes the sleep once the request is over
    bool expired = false;
};

namespace {

QCoro::Task<> watch(RequestDeadline::SleepFn sleep, std::shared_ptr<RequestDeadline::State> state, std::int64_t ms)
{
    AbortSignal end = state->end;
    co_await sleep(ms, end);
    if (end.aborted()) co_return;
    state->expired = true;
    state->request.abort();
}

} // namespace

RequestDeadline::RequestDeadline(const SleepFn& sleep, AbortSignal request, std::int64_t ms)
    : m_state(std::make_shared<State>())
{
    m_state->request = std::move(request);
    watch(sleep, m_state, ms);
}

void RequestDeadline::finish() { m_state->end.abort(); }

bool RequestDeadline::expired() const { return m_state->expired; }

} // namespace kamuro
