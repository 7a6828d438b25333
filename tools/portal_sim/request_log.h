#pragma once
// Every request that came in on the device side (and any other path outside
// /admin/), with headers and body, so a test can check exactly what the
// agent sent.

#include <cstddef>
#include <deque>
#include <string>

#include "tools/portal_sim/wire.h"

namespace kamuro::portal_sim {

class RequestLog {
public:
    void add(const Incoming& request, const std::string& at);

    // [{"seq", "at", "remote", "method", "path", "target", "headers",
    //   "body", "json"}], oldest first: only requests whose path contains
    // `pathPart` (all when empty) and whose seq is greater than `since`.
    // "headers" maps lower-case names to values (repeated ones joined by
    // ", "); "json" is the body parsed, present only when it is JSON.
    Json list(const std::string& pathPart, long since) const;

    void clear();

private:
    struct Entry {
        long seq = 0;
        std::string at;
        Incoming request;
    };

    static Json entryJson(const Entry& entry);

    std::deque<Entry> m_entries;
    long m_seq = 0;
};

} // namespace kamuro::portal_sim
