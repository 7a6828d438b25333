#include "host/heap.h"

// Any C library header defines __GLIBC__ on glibc; without one the test
// below is always false and nothing is ever handed back.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kamuro::host {

void tuneHeapForLongRuns()
{
#if defined(__GLIBC__)
    // glibc raises its threshold to the largest mapped block freed so far;
    // after one 10 MB file every block below that size came from the heap,
    // and the heap stayed fragmented when they were freed. A fixed
    // threshold keeps the rule.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // By default up to eight heaps per core, one per thread that allocates
    // (file reads, label images, the host thread): memory freed in one is
    // kept there, out of reach of the others.
    mallopt(M_ARENA_MAX, 2);
#endif
}

void returnFreedHeap()
{
#if defined(__GLIBC__)
    // glibc returns only the top of its main heap by itself; malloc_trim
    // releases the free pages inside every arena as well.
    malloc_trim(0);
#endif
}

} // namespace kamuro::host
