// Freed memory handed back: pages the C library keeps after a big free
// inside its heap (the top pinned by a block still in use, so it cannot
// shrink by itself) leave the process's resident set.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

#include "host/heap.h"

// Any C library header defines __GLIBC__ on glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kamuro::host {
namespace {

// AddressSanitizer brings an allocator of its own, which the C library's
// heap settings and trimming do not reach.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif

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
    if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator is not the C library's heap";
    // Blocks below the size the C library maps on their own: they live in
    // the heap, as a printer file's pieces and a journal's strings do.
    constexpr std::size_t kBlock = 16 * 1024;
    constexpr std::size_t kBlocks = 4096; // 64 MiB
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

#if defined(__GLIBC__)
// After a 10 MB block was freed, a 512 KiB one still gets a mapping of its
// own (glibc alone would take it from the heap from then on), so freeing
// it gives it back whole instead of leaving a hole in the heap. Run in a
// fresh copy of this program: free room another test left in the heap
// would take such a block before any mapping is considered.
TEST(Heap, BigBlocksKeepTheirOwnMappingAfterABiggerOneWasFreed)
{
    if (kOwnAllocator) GTEST_SKIP() << "the sanitizer's allocator is not the C library's heap";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto placements = [] {
        tuneHeapForLongRuns();
        struct Case {
            const char* why;
            std::size_t bytes;
            bool ownMapping;
        };
        const Case kCases[] = {
            {"a 10 MB file's bytes", 10u * 1024 * 1024, true},
            {"512 KiB after it", 512u * 1024, true},
            {"256 KiB: the threshold", 256u * 1024, true},
            {"64 KiB: in the heap", 64u * 1024, false},
        };
        int wrong = 0;
        for (const Case& c : kCases) {
            const std::size_t before = mallinfo2().hblkhd;
            std::unique_ptr<char[]> block(new char[c.bytes]);
            block[0] = 1;
            if ((mallinfo2().hblkhd >= before + c.bytes) != c.ownMapping) {
                std::fprintf(stderr, "%s: %s\n", c.why, c.ownMapping ? "taken from the heap" : "mapped");
                ++wrong;
            }
        }
        std::_Exit(wrong);
    };
    EXPECT_EXIT(placements(), ::testing::ExitedWithCode(0), "");
}
#endif

} // namespace
} // namespace kamuro::host
