#pragma once
// Time texts as the engine stores and sends them: ISO 8601 in UTC with
// milliseconds and a trailing Z, always 24 characters
// ("2026-12-13T21:23:24.123Z").

#include <cstdint>
#include <string>

namespace kamuro {

// `ms` counts milliseconds since 1970-01-01T00:00:00Z; years 0 ... 9999.
std::string isoTime(std::int64_t ms);

// Milliseconds since 1970-01-01 UTC by the system clock.
std::int64_t systemNowMs();

} // namespace kamuro
