#pragma once
// The process-wide stop request. Stopping is for the whole program (a stop
// signal, "Выйти", the update's exit), so one flag serves every layer: the
// host services look at it between short waits, and long work on the main
// thread (reading a huge answer) looks at it between pieces. A stop signal's
// handler sets it at once (a lock-free atomic store is async-signal-safe),
// so even work that holds the event loop sees the stop.

#include <atomic>

namespace kamuro {

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

inline std::atomic<bool>& stopFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

inline void requestStop() { stopFlag().store(true, std::memory_order_relaxed); }
inline bool stopRequested() { return stopFlag().load(std::memory_order_relaxed); }
// Tests that stop in-process start the next case afresh.
inline void clearStopRequest() { stopFlag().store(false, std::memory_order_relaxed); }

} // namespace kamuro
