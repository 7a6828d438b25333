#pragma once
// A job's work (its printer file, PDF fonts, the answers it parsed) is freed
// when it ends, but the C library keeps the freed pages for itself: over
// hundreds of jobs the resident size grew far above a fresh start's with the
// same journal. After each job the freed heap is handed back to the system.

#include <functional>

namespace kamuro {
class EngineLink;
}

namespace kamuro::shell {

// From now on, each time the engine's `working` goes back to none,
// `release` runs: the window's joins jobs in a row into one release a
// moment later (ui/freed_memory.h), the agent's hands the heap back at once.
// `link` must outlive the program's event loop.
void releaseMemoryAfterJobs(EngineLink& link, std::function<void()> release);

} // namespace kamuro::shell
