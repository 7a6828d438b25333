#pragma once
// Every job result a device reported in a poll's "done", in arrival order.
// A device reports a result again until the portal acknowledges it, so the
// same job id may appear many times; the latest reception per id is what the
// portal believes.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "tools/portal_sim/wire.h"

namespace kamuro::portal_sim {

class ResultsLog {
public:
    // Records each element of `done` (a list; other values record nothing)
    // and returns the ids to acknowledge: those of the elements that carry a
    // text id, in their order, when `acknowledge` is set; otherwise none.
    std::vector<std::string> receive(const std::string& device, const Json& done, bool acknowledge,
                                     const std::string& receivedAt);

    // {"log": [...], "latest": {jobId: record}}, restricted to one device when
    // `device` is not empty. Each record: {"seq", "device", "receivedAt",
    // "acked", "result"} with the result as received.
    Json toJson(const std::string& device) const;

    void clear();

private:
    struct Received {
        long seq = 0;
        std::string device;
        std::string receivedAt;
        bool acked = false;
        Json result;
    };

    static Json recordJson(const Received& record);

    std::deque<Received> m_log;
    long m_seq = 0;
};

} // namespace kamuro::portal_sim
