#pragma once
// Memory the program freed, handed back to the system. The C library keeps
// freed memory for the next allocation; after the big frees of a closed
// printer file or a pruned list it can keep tens of megabytes resident
// that the program will not use again soon.

namespace kamuro::host {

// How the C library keeps memory, chosen for a program that runs for
// weeks: big blocks (from 256 KiB: a printer file, its images, a long
// answer's body) in mappings of their own, given back whole when freed;
// and two heaps for all threads instead of one per worker thread, each
// keeping its own freed memory. Call once at start, before other threads.
void tuneHeapForLongRuns();

// Gives the freed parts of the heap back to the system; costs about a
// millisecond on a heap of some hundred megabytes. Safe on any thread.
void returnFreedHeap();

} // namespace kamuro::host
