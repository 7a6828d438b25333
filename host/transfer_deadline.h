#pragma once
// The deadlines of one transfer to a device that may read slowly or not at
// all (a network printer, a print server): no progress for `stall`, or the
// whole not done within an allowance set from its size. Pure arithmetic on
// the steady clock (a wall clock set back must not extend a wait); each
// transport does its own waiting and names the failure in its own words.
//
// The allowance: `base` plus `perStep` for every `stepBytes` begun. With the
// fixed values (30 s + 1 s per 64 KiB) the slowest pace a transfer may keep
// is 64 KiB/s, below what any label printer takes (a thermal printer reads
// 100 KiB/s and more), while a printer that takes 64 KiB every 15 s fails a
// 1 MiB job after 46 s instead of holding it for minutes.

#include <chrono>
#include <cstddef>
#include <optional>

namespace kamuro::host {

struct TransferLimits {
    std::chrono::milliseconds stall{30'000};  // longest time without a byte taken
    std::chrono::milliseconds base{30'000};   // the whole transfer: this...
    std::chrono::milliseconds perStep{1'000}; // ...plus this...
    std::size_t stepBytes = 64 * 1024;        // ...for every this many bytes begun
};

// The time the whole of `bytes` may take; saturates instead of overflowing.
std::chrono::milliseconds transferAllowance(std::size_t bytes, const TransferLimits& limits);

// Which deadline passed.
enum class Overdue {
    Stalled, // nothing taken for `stall`
    TooSlow, // the allowance for the whole is used up
};

class TransferDeadline {
public:
    using Clock = std::chrono::steady_clock;

    TransferDeadline(std::size_t bytes, const TransferLimits& limits, Clock::time_point start = Clock::now());

    // The device took `bytes` more.
    void took(std::size_t bytes, Clock::time_point now = Clock::now());
    std::size_t taken() const { return m_taken; }
    std::chrono::milliseconds allowance() const { return m_allowance; }
    std::chrono::milliseconds stall() const { return m_stall; }

    // The deadline that has passed at `now`, if any (the stall first).
    std::optional<Overdue> overdue(Clock::time_point now = Clock::now()) const;
    // How long the next wait may be: up to the nearer deadline, and never
    // longer than the stop check interval, so a stop request is seen in time.
    std::chrono::milliseconds nextWait(Clock::time_point now = Clock::now()) const;

private:
    Clock::time_point m_end;       // the whole must be done by then
    Clock::time_point m_lastTaken; // the start, or when the device last took bytes
    std::chrono::milliseconds m_stall;
    std::chrono::milliseconds m_allowance;
    std::size_t m_taken = 0;
};

} // namespace kamuro::host
