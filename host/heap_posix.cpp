#include "host/heap.h"

// Any C library header defines __GLIBC__ on glibc; without one the test
// below is always false and nothing is ever handed back.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kamuro::host {

void returnFreedHeap()
{
#if defined(__GLIBC__)
    // glibc returns only the top of its main heap by itself; malloc_trim
    // releases the free pages inside every arena as well.
    malloc_trim(0);
#endif
}

} // namespace kamuro::host
