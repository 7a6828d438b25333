#pragma once
// The job ids of one poll answer, looked at before any of its jobs is
// carried out. A job is known by its id as text (the journal, the result
// queue, the kept printer files, the portal's acknowledgements), so two jobs
// whose ids read as one text cannot be told apart: 7 and "7" in one answer,
// or numbers the parser could only round (2^64 and 2^64 + 1 are one double,
// -0.0 reads as "0"). Such jobs are refused, each of them, rather than one
// carried out and the others taken for it.

#include <string>
#include <unordered_map>

#include "engine/records.h"

namespace kamuro {

// The result of a refused job, in the journal and to the portal.
inline constexpr const char* kAmbiguousJobIdText =
    "Номер задания нельзя отличить от номера другого задания — задание не выполнено";

// Whether a job id as received stands for itself: a text, or a whole
// number written without fraction or exponent that fits 64 bits (the
// parser keeps those exactly). Any other number was rounded on the way.
bool isExactJobId(const Json& id);

class AnswerJobIds {
public:
    // One job's id as received; ids that are neither texts nor numbers are
    // not counted (such a job is never carried out).
    void add(const Json& id);
    // Whether the job with this id (as text) is to be refused.
    bool ambiguous(const std::string& idText) const;

private:
    std::unordered_map<std::string, bool> m_apart; // id text -> still told apart from every other
};

} // namespace kamuro
