#include "engine/poll_answer.h"

#include "core/json_depth.h"
#include "engine/limits.h"
#include "engine/portal_job.h"

namespace kamuro {

std::optional<PollAnswer> readPollAnswer(std::string text, const PollAnswerReader& reader)
{
    PollAnswer answer;
    Json acked = Json::array();
    bool ackedListed = false;
    const auto takeJob = [&](Json&& job) {
        if (!hasUsableJobId(job)) {
            reader.unusableJob(job);
            return;
        }
        answer.ids.add(*job.find("id"));
        answer.jobs.push_back(compactJson(job));
    };
    const auto takeAck = [&](Json&& id) {
        ackedListed = true;
        if (reader.keepAck(idText(id))) acked.push_back(std::move(id));
    };
    const std::size_t budget = jsonElementBudget(text.size());
    answer.rest = parseLargeJsonWithin<Json>(std::move(text), budget, [&](JsonBuilder<Json>& builder) {
        builder.split("jobs", kMaxValuesPerJob, takeJob);
        builder.split("acked", kMaxValuesBesideJobs, takeAck);
        builder.keepAtMost(kMaxValuesBesideJobs);
        builder.membersAtMost(kMaxMembersPerObject);
        if (reader.stopped) builder.stopWhen(reader.stopped);
    });
    if (answer.rest.is_discarded()) return std::nullopt;
    if (!answer.rest.is_object()) answer.rest = Json::object();
    // Listed ids none of which is queued read as an empty list, as they
    // change nothing either way.
    if (ackedListed) answer.rest["acked"] = std::move(acked);
    return answer;
}

} // namespace kamuro
