#include "host/heap.h"

#include <malloc.h>

namespace kamuro::host {

void tuneHeapForLongRuns()
{
    // The Windows heap's low-fragmentation front end needs no choice here.
}

void returnFreedHeap()
{
    // The C runtime's heap gives its unused committed pages back.
    _heapmin();
}

} // namespace kamuro::host
