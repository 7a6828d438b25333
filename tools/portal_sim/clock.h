#pragma once
// The portal's sense of time: pairing-code expiry, the throttling window and
// the times it writes into jobs and logs. Replaceable so that tests move time
// by hand instead of waiting. Waits on the wire (long poll, hang) use the
// steady clock and are not affected.

#include <chrono>
#include <functional>
#include <string>

namespace kamuro::portal_sim {

using TimePoint = std::chrono::system_clock::time_point;
using Clock = std::function<TimePoint()>;

TimePoint systemNow();

// ISO 8601 in UTC with milliseconds and a trailing Z: "2024-05-01T09:30:00.000Z".
std::string timeText(TimePoint time);

} // namespace kamuro::portal_sim
