#include "tools/portal_sim/jobs.h"

namespace kamuro::portal_sim {

namespace {

constexpr const char* kWireOrder[] = {"id", "kind", "target", "title", "by", "at", "payload"};

bool isWireKey(const std::string& key)
{
    for (const char* known : kWireOrder) {
        if (key == known) return true;
    }
    return false;
}

} // namespace

Json makeJob(const Json& given, const std::string& id, const std::string& at)
{
    Json job = Json::object();
    for (const char* key : kWireOrder) {
        if (given.contains(key)) {
            job[key] = given.at(key);
        } else if (std::string(key) == "id") {
            job[key] = id;
        } else if (std::string(key) == "at") {
            job[key] = at;
        }
    }
    for (const auto& [key, value] : given.items()) {
        if (!isWireKey(key)) job[key] = value;
    }
    return job;
}

Json repeatedJob(const Json& original, const std::string& newId, const std::string& at)
{
    Json job = original;
    job["id"] = newId;
    job["at"] = at;
    return job;
}

std::string jobId(const Json& job)
{
    const auto found = job.find("id");
    return found != job.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace kamuro::portal_sim
