#include "tools/portal_sim/forced_answers.h"

#include <stdexcept>

#include "tools/portal_sim/limits.h"

namespace kamuro::portal_sim {

namespace {

constexpr std::pair<ReplyMode, const char*> kActions[] = {
    {ReplyMode::Answer, "answer"},
    {ReplyMode::Hang, "hang"},
    {ReplyMode::Close, "close"},
};

ReplyMode actionFromJson(const Json& json)
{
    const Json action = json.value("action", Json("answer"));
    for (const auto& [mode, name] : kActions) {
        if (action == name) return mode;
    }
    throw std::invalid_argument("action");
}

const char* actionName(ReplyMode mode)
{
    for (const auto& [known, name] : kActions) {
        if (known == mode) return name;
    }
    return "answer";
}

int intField(const Json& json, const char* key, int fallback, int low, int high)
{
    const Json value = json.value(key, Json(fallback));
    if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
        throw std::invalid_argument(key);
    return value.get<int>();
}

std::string bodyFromJson(const Json& json)
{
    if (json.contains("rawBody")) {
        if (!json.at("rawBody").is_string()) throw std::invalid_argument("rawBody");
        return json.at("rawBody").get<std::string>();
    }
    return json.value("body", Json{{"error", "forced"}}).dump();
}

} // namespace

ForcedRequest forcedFromJson(const Json& json)
{
    if (!json.is_object()) throw std::invalid_argument("body");
    const Json name = json.value("endpoint", Json());
    const auto endpoint = name.is_string() ? endpointFromName(name.get<std::string>()) : std::nullopt;
    if (!endpoint) throw std::invalid_argument("endpoint");
    ForcedRequest request;
    request.endpoint = *endpoint;
    request.answer.mode = actionFromJson(json);
    request.answer.status = intField(json, "status", 500, 100, 599);
    request.answer.body = bodyFromJson(json);
    request.times = intField(json, "times", 1, 1, kMaxForcedTimes);
    return request;
}

void ForcedAnswers::add(Endpoint endpoint, const ForcedAnswer& answer, int times)
{
    m_pending[endpoint].push_back(Pending{answer, times});
}

std::optional<ForcedAnswer> ForcedAnswers::take(Endpoint endpoint)
{
    auto& queue = m_pending[endpoint];
    if (queue.empty()) return std::nullopt;
    const ForcedAnswer answer = queue.front().answer;
    if (--queue.front().times == 0) queue.pop_front();
    return answer;
}

Json ForcedAnswers::pendingJson() const
{
    Json pending = Json::array();
    for (const auto& [endpoint, queue] : m_pending) {
        for (const Pending& entry : queue) {
            Json json;
            json["endpoint"] = endpointName(endpoint);
            json["action"] = actionName(entry.answer.mode);
            json["status"] = entry.answer.status;
            json["body"] = entry.answer.body;
            json["times"] = entry.times;
            pending.push_back(json);
        }
    }
    return pending;
}

void ForcedAnswers::clear() { m_pending.clear(); }

} // namespace kamuro::portal_sim
