#pragma once
// A cancellation handle shared by whoever may cut a wait short and whoever
// waits: `abort()` runs every registered callback once; a callback added
// after the abort runs at once. Copies share one state. Main thread only.

#include <functional>
#include <memory>
#include <vector>

namespace kamuro {

class AbortSignal {
public:
    AbortSignal() : m_state(std::make_shared<State>()) {}

    void abort()
    {
        if (m_state->aborted) return;
        m_state->aborted = true;
        // Callbacks may add or drop others; run the ones present now.
        auto callbacks = std::move(m_state->callbacks);
        m_state->callbacks.clear();
        for (auto& callback : callbacks) {
            if (callback) callback();
        }
    }

    bool aborted() const { return m_state->aborted; }

    // Registers `callback`; it must not outlive what it captures beyond the
    // wait it serves, so waiters call `forget` with the returned number.
    std::size_t onAbort(std::function<void()> callback)
    {
        if (m_state->aborted) {
            callback();
            return 0;
        }
        m_state->callbacks.push_back(std::move(callback));
        return m_state->callbacks.size();
    }

    void forget(std::size_t ticket)
    {
        if (ticket > 0 && ticket <= m_state->callbacks.size()) m_state->callbacks[ticket - 1] = nullptr;
    }

    bool operator==(const AbortSignal& other) const { return m_state == other.m_state; }

private:
    struct State {
        bool aborted = false;
        std::vector<std::function<void()>> callbacks;
    };
    std::shared_ptr<State> m_state;
};

} // namespace kamuro
