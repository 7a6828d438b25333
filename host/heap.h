#pragma once
// Memory the program freed, handed back to the system. The C library keeps
// freed memory for the next allocation; after the big frees of a closed
// printer file or a pruned list it can keep tens of megabytes resident
// that the program will not use again soon.

namespace kamuro::host {

// Gives the freed parts of the heap back to the system; costs about a
// millisecond on a heap of some hundred megabytes. Safe on any thread.
void returnFreedHeap();

} // namespace kamuro::host
