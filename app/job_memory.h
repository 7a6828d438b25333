#pragma once
// A job's work (its printer file, PDF fonts, the answers it parsed) is freed
// when it ends, but the C library keeps the freed pages for itself: over
// hundreds of jobs the resident size grew far above a fresh start's with the
// same journal. After each job the freed heap is handed back to the system.

namespace kamuro {
class Engine;
}

namespace kamuro::shell {

// From now on, each time the engine's `working` goes back to none the freed
// memory is released soon (ui/freed_memory.h; jobs in a row join one
// release). `engine` must outlive the program's event loop.
void releaseMemoryAfterJobs(Engine& engine);

} // namespace kamuro::shell
