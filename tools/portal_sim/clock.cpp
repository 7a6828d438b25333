#include "tools/portal_sim/clock.h"

#include <cstdio>
#include <ctime>

namespace kamuro::portal_sim {

TimePoint systemNow() { return std::chrono::system_clock::now(); }

std::string timeText(TimePoint time)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    // Floor division, so times before 1970 keep a millisecond part in 0...999.
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    long long millis = ms % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64]; // wide enough for any int fields, as -Wformat-truncation checks
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

} // namespace kamuro::portal_sim
