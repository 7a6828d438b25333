#pragma once
// Jobs as the portal hands them out: the fields in their wire order (id,
// kind, target, title, by, at, payload), then any other keys as the admin
// gave them. Kinds and payloads are not checked, so that a test can send the
// agent a job it must refuse.

#include <string>

#include "tools/portal_sim/wire.h"

namespace kamuro::portal_sim {

// `given` (a JSON object) with `id` and `at` filled in when it lacks them.
Json makeJob(const Json& given, const std::string& id, const std::string& at);

// The job `original` sent again: the same job under `newId`, sent at `at`.
Json repeatedJob(const Json& original, const std::string& newId, const std::string& at);

// The id of a job (a text), or "" when it has none.
std::string jobId(const Json& job);

} // namespace kamuro::portal_sim
