#pragma once
// Items made on a few threads and taken in order on the calling one: how a
// printer file draws its labels side by side and still writes them one
// after another.

#include <cstddef>
#include <functional>
#include <string>

namespace kamuro {

// Makes items 0 ... count - 1 with make(i) on up to `threads` threads (the
// calling one included) and hands each to take(item) on the calling thread,
// in order, as soon as its turn has come and it is made; at most a few items
// wait at a time. An exception from make(i) is thrown here when item i's
// turn comes (the same one a loop over make would throw first), once the
// other threads have stopped. `make` must be safe to call from several
// threads at once.
void makeInOrder(std::size_t count, int threads, const std::function<std::string(std::size_t)>& make,
                 const std::function<void(std::string&&)>& take);

// Threads for drawing a printer file's labels on this machine: its cores,
// at most four.
int labelThreads();

} // namespace kamuro
