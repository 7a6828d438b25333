// One poll answer body as the portal sends it, taken apart as the poll takes
// it apart before anything is carried out: the body parsed within the JSON
// limits, each job written back to text and parsed again when its turn
// comes, its id checked and the job record read, acknowledgements read as
// ids, the workspace read. No engine, no event loop: a fast companion of
// poll_answer, which runs whole polls and so about a hundred inputs a
// second. Properties:
// - what the bounded parser takes is what the JSON library parses, and it
//   refuses what the library refuses;
// - a job's text parses back to the job;
// - a job with a usable id becomes a record with an id, its kind and target
//   as sent when they are texts, and an object as payload.

#include <string>

#include "core/json_depth.h"
#include "engine/portal_job.h"
#include "engine/records.h"
#include "fuzz/support/fuzz_check.h"

namespace {

using namespace kamuro;

// The text member `key` of `job`, when it is a text.
std::optional<std::string> textMember(const Json& job, const char* key)
{
    const auto found = job.find(key);
    if (found == job.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

void checkJob(const Json& job)
{
    const std::string text = compactJson(job);
    const Json again = parseLargeJsonWithin<Json>(text);
    FUZZ_CHECK(!again.is_discarded() && again == job, "a job does not parse back from its text: " + text);
    if (!hasUsableJobId(again)) return;
    const std::optional<std::string> kind = textMember(job, "kind");
    const std::optional<std::string> target = textMember(job, "target");
    const PortalJob record = portalJobFromJson(again);
    FUZZ_CHECK(!record.id.empty(), "a usable id made an empty one: " + text);
    FUZZ_CHECK(!kind || record.kind.text() == *kind, record.kind.text());
    FUZZ_CHECK(!target || record.target == *target, record.target);
    FUZZ_CHECK(record.payload.is_object(), record.payload.dump());
}

void checkAnswer(const Json& answer)
{
    if (!answer.is_object()) return;
    if (const auto jobs = answer.find("jobs"); jobs != answer.end() && jobs->is_array())
        for (const Json& job : *jobs) checkJob(job);
    if (const auto acked = answer.find("acked"); acked != answer.end() && acked->is_array())
        for (const Json& id : *acked) idText(id);
    if (const auto workspace = answer.find("workspace"); workspace != answer.end() && workspace->is_object())
        workspaceFromJson(*workspace);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string body(fuzz::asText(data, size));
    const Json answer = parseLargeJsonWithin<Json>(body);
    const Json library = Json::parse(body, nullptr, false);
    if (library.is_discarded()) {
        FUZZ_CHECK(answer.is_discarded(), "a body the JSON library refuses was taken: " + body);
        return 0;
    }
    // Only nesting beyond the limit, or the limits of what a poll may
    // bring, refuse a body the library reads.
    if (answer.is_discarded()) return 0;
    FUZZ_CHECK(answer == library, "the bounded parser read another value: " + body);
    checkAnswer(answer);
    return 0;
}
