#pragma once
// A job as the portal delivers it in a poll answer.

#include <optional>
#include <string>

#include "engine/records.h"

namespace kamuro {

struct PortalJob {
    std::string id;         // used as a text (file names, the repeat path)
    OpenEnum<JobKind> kind; // another kind is kept as its text
    std::string target;     // a printer id or a machine id
    std::optional<std::string> title;
    std::optional<std::string> by;
    std::optional<std::string> at; // when the portal sent it
    Json payload = Json::object(); // labels: layouts, copies, test; files: files
    // Why the job is refused as it arrives: recorded and reported as its
    // failure, and nothing of it is carried out.
    std::optional<std::string> refusal;
};

// Takes what it can: members of the wrong type count as missing; an id that
// is a number is used in its text form (idText). The payload is moved out.
PortalJob portalJobFromJson(Json value);

// Whether a job as received has an id its result can be reported under: a
// text that is not empty, or a number. Any other job is not carried out, as
// the portal could never match its result.
bool hasUsableJobId(const Json& job);

} // namespace kamuro
