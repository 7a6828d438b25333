// Freed memory handed back: pages the C library keeps after a big free
// inside its heap (the top pinned by a block still in use, so it cannot
// shrink by itself) leave the process's resident set.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

#include "host/heap.h"

namespace kamuro::host {
namespace {

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

TEST(Heap, FreedPagesInsideTheHeapGoBackToTheSystem)
{
    // Blocks below the size the C library maps on their own: they live in
    // the heap, as a printer file's pieces and a journal's strings do.
    constexpr std::size_t kBlock = 16 * 1024;
    constexpr std::size_t kBlocks = 4096;  // 64 MiB
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        blocks.emplace_back(new char[kBlock]);
        for (std::size_t at = 0; at < kBlock; at += 4096) blocks.back()[at] = 1;
    }
    const std::unique_ptr<char[]> pin(new char[64]);
    pin[0] = 1;
    blocks.clear();
    const long before = residentKiB();

    returnFreedHeap();

    EXPECT_LT(residentKiB(), before - 32 * 1024) << "resident before: " << before << " KiB";
}

} // namespace
} // namespace kamuro::host
