#pragma once
// A poll answer read from its text in one pass. Its jobs and its
// acknowledgements can be long lists (a burst of jobs is tens of megabytes;
// a hostile answer tens of millions of tiny values): their elements are
// taken one at a time as the parser completes them, so they are never all
// held as nodes; the rest of the answer is small and bounded.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/job_ids.h"
#include "engine/records.h"

namespace kamuro {

struct PollAnswer {
    // The answer without its jobs; its "acked" lists only ids the reader
    // asked to keep.
    Json rest;
    // Each job with a usable id as its own compact text, in order: a job is
    // parsed again only when its turn comes.
    std::vector<std::string> jobs;
    AnswerJobIds ids; // the ids of those jobs
};

struct PollAnswerReader {
    // Whether an acknowledged id (as text) is worth keeping: only queued
    // results can leave the queue.
    std::function<bool(const std::string&)> keepAck;
    // Told of each job without a usable id, which is not kept.
    std::function<void(const Json&)> unusableJob;
    // Whether to give up reading (the program is stopping); none reads on.
    std::function<bool()> stopped;
};

// None when the text is not JSON, nests too deep, holds more values than
// its size allows (jsonElementBudget), or when one job holds more than
// kMaxValuesPerJob or the rest more than kMaxValuesBesideJobs values, or an
// object more than kMaxMembersPerObject members; and when `stopped` said so
// before the end.
std::optional<PollAnswer> readPollAnswer(std::string text, const PollAnswerReader& reader);

} // namespace kamuro
