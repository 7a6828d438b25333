#pragma once
// Answers the admin forces on the next requests of an endpoint, to show the
// agent a failing portal: any status and body, a body that is not JSON, a
// request that is never answered, or a dropped connection. A forced answer
// replaces the whole normal handling, the credential check included.

#include <deque>
#include <map>
#include <optional>
#include <string>

#include "tools/portal_sim/wire.h"

namespace kamuro::portal_sim {

struct ForcedAnswer {
    ReplyMode mode = ReplyMode::Answer;
    int status = 500;
    std::string body; // sent as it is
};

// The admin JSON form: {"endpoint", "action": "answer"|"hang"|"close",
// "status", "body" (any JSON) or "rawBody" (a text sent as it is), "times"}.
// Throws std::invalid_argument naming the faulty field.
struct ForcedRequest {
    Endpoint endpoint = Endpoint::Poll;
    ForcedAnswer answer;
    int times = 1;
};
ForcedRequest forcedFromJson(const Json& json);

class ForcedAnswers {
public:
    // Queues `times` uses of `answer` behind those already queued.
    void add(Endpoint endpoint, const ForcedAnswer& answer, int times);
    // Takes the next forced answer of the endpoint, if any.
    std::optional<ForcedAnswer> take(Endpoint endpoint);
    // [{"endpoint", "action", "status", "body", "times"}] in queue order.
    Json pendingJson() const;
    void clear();

private:
    struct Pending {
        ForcedAnswer answer;
        int times = 0;
    };
    std::map<Endpoint, std::deque<Pending>> m_pending;
};

} // namespace kamuro::portal_sim
