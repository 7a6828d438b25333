#pragma once
// The process-wide stop request. Stopping is for the whole program (a
// stop signal, "Выйти", the update's exit), so one flag serves every host
// service: whatever waits on the machine — a printer reading slowly, a print
// server, a file being hashed — looks at it between short waits and ends
// with kStopped instead of holding the exit.

#include <atomic>
#include <chrono>

namespace kamuro::host {

// The failure text of a host call cut short by the stop request; the job it
// served is settled at the next start, as after a crash.
inline constexpr const char* kStopped = "Остановлено: программа закрывается";

// The longest single wait a service makes before it looks at the request
// again: a stop is seen within this time.
inline constexpr std::chrono::milliseconds kStopCheckInterval{200};

inline std::atomic<bool>& stopFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

inline void requestStop() { stopFlag().store(true, std::memory_order_relaxed); }
inline bool stopRequested() { return stopFlag().load(std::memory_order_relaxed); }
// Tests that stop a service in-process start the next case afresh.
inline void clearStopRequest() { stopFlag().store(false, std::memory_order_relaxed); }

} // namespace kamuro::host
