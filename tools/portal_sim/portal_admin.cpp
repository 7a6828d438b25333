// The admin side of the portal: JSON in, JSON out, for tests and demos.

#include "tools/portal_sim/portal.h"

#include <set>

#include "tools/portal_sim/jobs.h"

namespace kamuro::portal_sim {

namespace {

void requireObject(const Json& body, const char* code = "bad_request")
{
    if (!body.is_object()) throw AdminError(400, code);
}

// Every key of `body` must be one of `known`.
void requireKnownKeys(const Json& body, const std::set<std::string>& known)
{
    for (const auto& [key, value] : body.items()) {
        if (!known.count(key)) throw AdminError(400, "unknown_field");
    }
}

void requireType(const Json& body, const char* key, bool (Json::*isType)() const noexcept)
{
    if (body.contains(key) && !(body.at(key).*isType)()) throw AdminError(400, std::string("bad_") + key);
}

std::chrono::seconds lifetimeOf(const Json& body)
{
    const Json ttl = body.value("ttlSeconds", Json(std::chrono::seconds(kCodeLifetime).count()));
    if (!ttl.is_number_integer() || ttl.get<long long>() < 1) throw AdminError(400, "bad_ttlSeconds");
    return std::chrono::seconds(ttl.get<long long>());
}

// The shared fields of a device and the defaults: config, supportWa, workspace.
template <class Target>
void applySettings(Target& target, const Json& body)
{
    if (body.contains("config")) target.config = body.at("config");
    if (body.contains("supportWa")) target.supportWa = body.at("supportWa").get<std::string>();
    if (body.contains("workspace")) target.workspace = body.at("workspace");
}

Json defaultsJson(const DeviceDefaults& defaults)
{
    return Json{{"config", defaults.config}, {"supportWa", defaults.supportWa}, {"workspace", defaults.workspace}};
}

} // namespace

Json Portal::health() const
{
    Lock lock(m_mutex);
    return Json{{"ok", true}, {"base", m_options.base}, {"now", now()}};
}

Json Portal::createCode(const Json& body)
{
    requireObject(body);
    requireKnownKeys(body, {"code", "ttlSeconds"});
    requireType(body, "code", &Json::is_string);
    const auto lifetime = lifetimeOf(body);
    const auto code = body.contains("code") ? std::optional(body.at("code").get<std::string>()) : std::nullopt;
    Lock lock(m_mutex);
    const TimePoint issuedAt = m_options.clock();
    try {
        const std::string issued = m_codes.issue(code, issuedAt, lifetime);
        return Json{{"code", issued}, {"expiresAt", timeText(issuedAt + lifetime)}};
    } catch (const std::invalid_argument&) {
        throw AdminError(400, "bad_code");
    }
}

Json Portal::codes() const
{
    Lock lock(m_mutex);
    return Json{{"codes", m_codes.live(m_options.clock())}};
}

Json Portal::devices() const
{
    Lock lock(m_mutex);
    Json list = Json::array();
    for (const auto& device : m_devices.all()) list.push_back(deviceJson(*device));
    return Json{{"devices", list}};
}

Json Portal::device(const std::string& id) const
{
    Lock lock(m_mutex);
    return deviceJson(*knownDevice(id));
}

Json Portal::updateDevice(const std::string& id, const Json& body)
{
    requireObject(body);
    requireKnownKeys(body, {"name", "config", "supportWa", "workspace", "ackResults"});
    requireType(body, "name", &Json::is_string);
    requireType(body, "supportWa", &Json::is_string);
    requireType(body, "ackResults", &Json::is_boolean);
    Lock lock(m_mutex);
    const auto device = knownDevice(id);
    applySettings(*device, body);
    if (body.contains("name")) device->name = body.at("name").get<std::string>();
    if (body.contains("ackResults")) device->ackResults = body.at("ackResults").get<bool>();
    return deviceJson(*device);
}

Json Portal::revokeDevice(const std::string& id)
{
    Lock lock(m_mutex);
    const auto device = knownDevice(id);
    device->revoked = true;
    m_changed.notify_all(); // a held poll of the device ends now, unauthorized
    return deviceJson(*device);
}

Json Portal::defaults() const
{
    Lock lock(m_mutex);
    return defaultsJson(m_defaults);
}

Json Portal::setDefaults(const Json& body)
{
    requireObject(body);
    requireKnownKeys(body, {"config", "supportWa", "workspace"});
    requireType(body, "supportWa", &Json::is_string);
    Lock lock(m_mutex);
    applySettings(m_defaults, body);
    return defaultsJson(m_defaults);
}

Json Portal::addJob(const std::string& deviceId, const Json& job)
{
    requireObject(job, "bad_job");
    if (job.contains("id") && jobId(job).empty()) throw AdminError(400, "bad_job");
    Lock lock(m_mutex);
    const auto device = knownDevice(deviceId);
    const std::string generated = jobId(job).empty() ? "job-" + std::to_string(++m_jobCounter) : std::string();
    Json made = makeJob(job, generated, now());
    const std::string id = jobId(made);
    queueJob(*device, std::move(made));
    return Json{{"id", id}};
}

Json Portal::jobs(const std::string& deviceId) const
{
    Lock lock(m_mutex);
    const auto device = knownDevice(deviceId);
    Json queued = Json::array();
    for (const Json& job : device->queued) queued.push_back(job);
    return Json{{"queued", queued}, {"delivered", Json(device->delivered)}};
}

Json Portal::results(const std::string& deviceFilter) const
{
    Lock lock(m_mutex);
    return m_results.toJson(deviceFilter);
}

Json Portal::scans() const
{
    Lock lock(m_mutex);
    Json list = Json::array();
    for (const Json& entry : m_scans) list.push_back(entry);
    return Json{{"scans", list}};
}

Json Portal::requests(const std::string& pathPart, long since) const
{
    Lock lock(m_mutex);
    return Json{{"requests", m_requests.list(pathPart, since)}};
}

Json Portal::force(const Json& body)
{
    ForcedRequest request;
    try {
        request = forcedFromJson(body);
    } catch (const std::invalid_argument& fault) {
        throw AdminError(400, std::string("bad_") + fault.what());
    }
    {
        Lock lock(m_mutex);
        m_forced.add(request.endpoint, request.answer, request.times);
    }
    return forced();
}

Json Portal::forced() const
{
    Lock lock(m_mutex);
    return Json{{"pending", m_forced.pendingJson()}, {"hanging", m_hanging}};
}

Json Portal::clearForced()
{
    {
        Lock lock(m_mutex);
        m_forced.clear();
        ++m_hangRelease;
        m_changed.notify_all();
    }
    return forced();
}

Json Portal::table() const
{
    Lock lock(m_mutex);
    return m_desk.tableJson();
}

Json Portal::addPart(const Json& body)
{
    auto part = partFromJson(body);
    if (!part) throw AdminError(400, "bad_part");
    Lock lock(m_mutex);
    m_desk.putPart(std::move(*part));
    return m_desk.tableJson();
}

Json Portal::addBox(const Json& body)
{
    auto box = boxFromJson(body);
    if (!box) throw AdminError(400, "bad_box");
    Lock lock(m_mutex);
    m_desk.putBox(std::move(*box));
    return m_desk.tableJson();
}

Json Portal::reset()
{
    Lock lock(m_mutex);
    m_devices.clear();
    m_codes.clear();
    m_results.clear();
    m_desk.clearCounts();
    m_scans.clear();
    m_forced.clear();
    m_requests.clear();
    ++m_hangRelease;
    m_changed.notify_all(); // held polls end, unauthorized; hangs end
    return Json{{"ok", true}};
}

} // namespace kamuro::portal_sim
