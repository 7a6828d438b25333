#include "tools/portal_sim/results_log.h"

#include "tools/portal_sim/jobs.h"
#include "tools/portal_sim/limits.h"

namespace kamuro::portal_sim {

std::vector<std::string> ResultsLog::receive(const std::string& device, const Json& done, bool acknowledge,
                                             const std::string& receivedAt)
{
    std::vector<std::string> acked;
    if (!done.is_array()) return acked;
    for (const Json& result : done) {
        const std::string id = result.is_object() ? jobId(result) : std::string();
        const bool ack = acknowledge && !id.empty();
        if (ack) acked.push_back(id);
        m_log.push_back(Received{++m_seq, device, receivedAt, ack, result});
        if (m_log.size() > kMaxLoggedResults) m_log.pop_front();
    }
    return acked;
}

Json ResultsLog::toJson(const std::string& device) const
{
    Json log = Json::array();
    Json latest = Json::object();
    for (const Received& record : m_log) {
        if (!device.empty() && record.device != device) continue;
        log.push_back(recordJson(record));
        const std::string id = record.result.is_object() ? jobId(record.result) : std::string();
        if (!id.empty()) latest[id] = recordJson(record);
    }
    return Json{{"log", log}, {"latest", latest}};
}

void ResultsLog::clear() { m_log.clear(); }

Json ResultsLog::recordJson(const Received& record)
{
    Json json;
    json["seq"] = record.seq;
    json["device"] = record.device;
    json["receivedAt"] = record.receivedAt;
    json["acked"] = record.acked;
    json["result"] = record.result;
    return json;
}

} // namespace kamuro::portal_sim
