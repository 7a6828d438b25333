#include "host/transfer_deadline.h"

#include <algorithm>
#include <limits>

#include "host/stop_request.h"

namespace kamuro::host {

std::chrono::milliseconds transferAllowance(std::size_t bytes, const TransferLimits& limits)
{
    using Rep = std::chrono::milliseconds::rep;
    // Ten years is beyond any transfer and far from overflowing a time point.
    constexpr Rep kCeiling = Rep(10) * 365 * 24 * 3600 * 1000;
    const std::size_t stepBytes = std::max<std::size_t>(limits.stepBytes, 1);
    const std::size_t steps = bytes / stepBytes + (bytes % stepBytes != 0 ? 1 : 0);
    const Rep perStep = std::max<Rep>(limits.perStep.count(), 0);
    const Rep base = std::clamp<Rep>(limits.base.count(), 0, kCeiling);
    if (perStep != 0 && steps > static_cast<std::size_t>((kCeiling - base) / perStep))
        return std::chrono::milliseconds(kCeiling);
    return std::chrono::milliseconds(base + static_cast<Rep>(steps) * perStep);
}

TransferDeadline::TransferDeadline(std::size_t bytes, const TransferLimits& limits, Clock::time_point start)
    : m_end(start + transferAllowance(bytes, limits)), m_lastTaken(start), m_stall(limits.stall),
      m_allowance(transferAllowance(bytes, limits))
{
}

void TransferDeadline::took(std::size_t bytes, Clock::time_point now)
{
    if (bytes == 0) return;
    m_taken += bytes;
    m_lastTaken = now;
}

std::optional<Overdue> TransferDeadline::overdue(Clock::time_point now) const
{
    if (now - m_lastTaken >= m_stall) return Overdue::Stalled;
    if (now >= m_end) return Overdue::TooSlow;
    return std::nullopt;
}

std::chrono::milliseconds TransferDeadline::nextWait(Clock::time_point now) const
{
    const Clock::time_point nearer = std::min(m_lastTaken + m_stall, m_end);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearer - now);
    return std::clamp(left, std::chrono::milliseconds(0), kStopCheckInterval);
}

} // namespace kamuro::host
