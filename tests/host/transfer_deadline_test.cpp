// The arithmetic of a transfer's deadlines, on made-up instants of the
// steady clock: the allowance by size, which deadline passes first, and
// waits that never outlast the stop check interval.

#include "host/transfer_deadline.h"

#include "host/stop_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kamuro::host {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(TransferAllowance, ThirtySecondsAndOneSecondPerSixtyFourKiBBegun)
{
    struct Case {
        const char* name;
        std::size_t bytes;
        milliseconds allowance;
    };
    constexpr std::size_t kKiB = 1024;
    const Case kCases[] = {
        {"nothing", 0, seconds(30)},
        {"one byte begins a step", 1, seconds(31)},
        {"one whole step", 64 * kKiB, seconds(31)},
        {"one byte into the second", 64 * kKiB + 1, seconds(32)},
        {"a 1 MiB job", 1024 * kKiB, seconds(46)},
        {"the largest job the engine makes (96 MiB)", 96 * 1024 * kKiB, seconds(30 + 1536)},
        // Beyond any transfer: capped at ten years, never wrapping round.
        {"every byte there is", std::numeric_limits<std::size_t>::max(), seconds(std::int64_t(10) * 365 * 24 * 3600)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transferAllowance(c.bytes, TransferLimits{}), c.allowance);
    }
}

TEST(TransferDeadline, TheStallCountsFromTheLastBytesTakenAndTheWholeFromTheStart)
{
    using Clock = TransferDeadline::Clock;
    const Clock::time_point start{};
    TransferDeadline deadline(128 * 1024, TransferLimits{}, start); // 32 s for the whole
    struct Step {
        const char* name;
        milliseconds at;  // since the start
        std::size_t took; // bytes taken at that instant
        std::optional<Overdue> overdue;
    };
    const Step kSteps[] = {
        {"at once", milliseconds(0), 0, std::nullopt},
        {"just before the stall", milliseconds(29'999), 0, std::nullopt},
        {"bytes taken in time", milliseconds(29'999), 1, std::nullopt},
        {"a stall counts from them", milliseconds(31'000), 0, std::nullopt},
        {"the whole is late", milliseconds(32'000), 0, Overdue::TooSlow},
        {"nothing taken for 30 s", milliseconds(59'999), 0, Overdue::Stalled},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        deadline.took(step.took, start + step.at);
        EXPECT_EQ(deadline.overdue(start + step.at), step.overdue);
    }
    EXPECT_EQ(deadline.taken(), 1u);
}

TEST(TransferDeadline, AWaitEndsAtTheNearerDeadlineAndWithinTheStopCheckInterval)
{
    using Clock = TransferDeadline::Clock;
    const Clock::time_point start{};
    const TransferDeadline deadline(0, TransferLimits{milliseconds(1000), milliseconds(500)}, start);
    struct Case {
        milliseconds at;
        milliseconds wait;
    };
    const Case kCases[] = {
        {milliseconds(0), kStopCheckInterval},
        {milliseconds(350), milliseconds(150)},
        {milliseconds(500), milliseconds(0)},
        {milliseconds(900), milliseconds(0)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.at.count());
        EXPECT_EQ(deadline.nextWait(start + c.at), c.wait);
    }
}

} // namespace
} // namespace kamuro::host
