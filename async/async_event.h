#pragma once
// A one-shot event a coroutine can await: `fire()` (idempotent) lets the
// waiter go on. The waiter is resumed from the event loop, never from inside
// `fire()`, so whoever fires (a timer, kick, stop) finishes its own work
// first. Copies share one state. Main thread only.

#include <coroutine>
#include <memory>

#include <QCoreApplication>
#include <QMetaObject>

namespace kamuro {

class AsyncEvent {
public:
    struct State {
        bool fired = false;
        std::coroutine_handle<> waiter;
    };

    AsyncEvent() : m_state(std::make_shared<State>()) {}

    void fire()
    {
        if (m_state->fired) return;
        m_state->fired = true;
        if (auto waiter = std::exchange(m_state->waiter, nullptr)) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }
    }

    bool fired() const { return m_state->fired; }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter) noexcept;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
    std::shared_ptr<State> m_state;
};

inline bool AsyncEvent::Awaiter::await_ready() const noexcept { return state->fired; }
inline void AsyncEvent::Awaiter::await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }

} // namespace kamuro
