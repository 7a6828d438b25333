// The device side of the portal: pairing, the long poll, repeat and scan.

#include "tools/portal_sim/portal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "tools/portal_sim/jobs.h"

namespace kamuro::portal_sim {

namespace {

Reply unauthorized() { return errorReply(401, "unauthorized"); }

std::string textField(const Json& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Json bodyOrNull(const Incoming& request) { return parseJson(request.body).value_or(Json()); }

} // namespace

Portal::Portal(PortalOptions options) : m_options(std::move(options))
{
    m_defaults.workspace = Json{
        {"name", "Цех (стенд)"}, {"codeTemplate", "{order:4}x{part:3}x{qty}"}, {"labelSize", "58x40"}};
}

void Portal::setListener(PortalListener listener)
{
    Lock lock(m_mutex);
    m_listener = std::move(listener);
}

Reply Portal::handle(Endpoint endpoint, const Incoming& request)
{
    Events events;
    Lock lock(m_mutex);
    m_requests.add(request, now());
    Reply reply;
    if (auto forced = m_forced.take(endpoint)) {
        reply = Reply{forced->mode, forced->status, forced->body};
        if (endpoint == Endpoint::Scan) logScan(nullptr, bodyOrNull(request), reply, nullptr);
    } else {
        reply = dispatch(lock, endpoint, request, events);
    }
    publish(lock, events);
    return reply;
}

Reply Portal::notFound(const Incoming& request)
{
    if (!request.path.starts_with("/admin/")) {
        Lock lock(m_mutex);
        m_requests.add(request, now());
    }
    return errorReply(404, "not_found");
}

void Portal::holdHang(const std::function<bool()>& clientGone)
{
    using namespace std::chrono;
    Lock lock(m_mutex);
    const long release = m_hangRelease;
    const auto deadline = steady_clock::now() + m_options.hangLimit;
    ++m_hanging;
    // The client's going away has no event of its own: look a few times a second.
    while (!m_stopping && release == m_hangRelease && steady_clock::now() < deadline) {
        lock.unlock();
        const bool gone = clientGone();
        lock.lock();
        if (gone) break;
        m_changed.wait_for(lock, milliseconds(200));
    }
    --m_hanging;
}

void Portal::shutdown()
{
    Lock lock(m_mutex);
    m_stopping = true;
    m_changed.notify_all();
}

Reply Portal::dispatch(Lock& lock, Endpoint endpoint, const Incoming& request, Events& events)
{
    switch (endpoint) {
    case Endpoint::Pair: return pair(request, events);
    case Endpoint::Poll: return poll(lock, request, events);
    case Endpoint::Repeat: return repeat(request);
    case Endpoint::Scan: return scan(request, events);
    }
    return errorReply(404, "not_found");
}

Reply Portal::pair(const Incoming& request, Events& events)
{
    const Json body = bodyOrNull(request);
    if (!body.is_object()) return errorReply(400, "bad_request");
    switch (m_codes.redeem(textField(body, "code"), request.remote, m_options.clock())) {
    case PairCheck::TooManyTries: return errorReply(429, "too_many_tries");
    case PairCheck::BadCode: return errorReply(400, "bad_code");
    case PairCheck::Ok: break;
    }
    const auto device = m_devices.add(textField(body, "host"), m_defaults, m_options.clock());
    noteReport(*device, body);
    events.push_back({PortalEvent::Kind::Paired, device->id, deviceJson(*device)});

    Json answer;
    answer["device"] = Json{{"id", device->id}, {"name", device->name}};
    answer["key"] = device->key;
    answer["workspace"] = device->workspace.is_null() ? Json::object() : device->workspace;
    return jsonReply(200, answer);
}

Reply Portal::poll(Lock& lock, const Incoming& request, Events& events)
{
    const auto device = m_devices.authenticate(headerValue(request.headers, "authorization"));
    if (!device) return unauthorized();
    const Json body = bodyOrNull(request);
    if (!body.is_object()) return errorReply(400, "bad_request");
    noteReport(*device, body);
    device->lastPollAt = now();
    Json acked = receiveResults(*device, body, events);
    requeueUnreported(*device);
    publish(lock, events); // results reach the console before a long wait
    waitForJobs(lock, *device, requestedWait(body));
    if (device->revoked) return unauthorized();
    return jsonReply(200, pollAnswer(*device, std::move(acked), events));
}

Reply Portal::repeat(const Incoming& request)
{
    const auto device = m_devices.authenticate(headerValue(request.headers, "authorization"));
    if (!device) return unauthorized();
    const std::string id = repeatJobId(request.target, m_options.base);
    const auto original = std::find_if(device->delivered.rbegin(), device->delivered.rend(),
                                       [&](const Json& job) { return !id.empty() && jobId(job) == id; });
    if (original == device->delivered.rend()) return errorReply(404, "no_job");
    const std::string newId = id + "-r" + std::to_string(++m_repeatCounter);
    queueJob(*device, repeatedJob(*original, newId, now()));
    return jsonReply(200, Json{{"id", newId}});
}

Reply Portal::scan(const Incoming& request, Events& events)
{
    const auto device = m_devices.authenticate(headerValue(request.headers, "authorization"));
    const Json record = bodyOrNull(request);
    Reply reply = unauthorized();
    if (device) {
        const ScanVerdict verdict = m_desk.judge(record, device->config);
        reply = jsonReply(verdict.status, verdict.body);
    }
    logScan(device.get(), record, reply, &events);
    return reply;
}

void Portal::noteReport(Device& device, const Json& body)
{
    struct Field {
        const char* key;
        std::string Device::*member;
    };
    static constexpr Field kTexts[] = {{"host", &Device::host}, {"os", &Device::os}, {"version", &Device::version}};
    for (const Field& field : kTexts) {
        const auto found = body.find(field.key);
        if (found != body.end() && found->is_string()) device.*field.member = found->get<std::string>();
    }
    const auto printers = body.find("printers");
    if (printers != body.end() && printers->is_array()) device.printers = *printers;
}

Json Portal::receiveResults(Device& device, const Json& body, Events& events)
{
    const Json done = body.value("done", Json());
    if (done.is_array()) {
        // By a set: a batch of thousands of jobs meets 200 results a poll.
        std::unordered_set<std::string> reported;
        for (const Json& result : done) {
            if (result.is_object() && !jobId(result).empty()) reported.insert(jobId(result));
        }
        std::erase_if(device.unreported, [&](const Json& job) { return reported.count(jobId(job)) > 0; });
    }
    const std::vector<std::string> acked = m_results.receive(device.id, done, device.ackResults, now());
    if (done.is_array() && !done.empty()) events.push_back({PortalEvent::Kind::Results, device.id, done});
    return Json(acked);
}

// A device polls again only after it has carried out every job of the last
// answer, and reports each result with that poll. A job handed out without a
// result since was lost on the way (an answer sent into a request the device
// had given up) or cut off by a crash: it goes out again, in its order, and
// the device's journal makes sure it is never carried out twice.
void Portal::requeueUnreported(Device& device)
{
    if (device.unreported.empty()) return;
    device.queued.insert(device.queued.begin(), device.unreported.begin(), device.unreported.end());
    device.unreported.clear();
}

void Portal::waitForJobs(Lock& lock, Device& device, std::chrono::seconds wait)
{
    if (!device.queued.empty() || wait.count() == 0) return;
    ++device.heldPolls;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    m_changed.wait_until(lock, deadline, [&] { return m_stopping || device.revoked || !device.queued.empty(); });
    --device.heldPolls;
}

Json Portal::pollAnswer(Device& device, Json acked, Events& events)
{
    Json answer;
    answer["acked"] = std::move(acked);
    Json about{{"name", device.name}};
    if (!device.config.is_null()) about["config"] = device.config;
    answer["device"] = about;
    if (!device.supportWa.empty()) answer["supportWa"] = device.supportWa;
    if (!device.workspace.is_null()) answer["workspace"] = device.workspace;

    // Handed out; sent again only when no result has come by the next poll
    // (requeueUnreported) or on a repeat.
    Json jobs = Json::array();
    std::unordered_set<std::string> delivered;
    for (const Json& earlier : device.delivered) delivered.insert(jobId(earlier));
    for (; !device.queued.empty(); device.queued.pop_front()) {
        const Json& job = device.queued.front();
        jobs.push_back(job);
        if (delivered.insert(jobId(job)).second) device.delivered.push_back(job);
        device.unreported.push_back(job);
    }
    if (device.delivered.size() > kMaxDeliveredJobs) {
        device.delivered.erase(device.delivered.begin(),
                               device.delivered.end() - static_cast<std::ptrdiff_t>(kMaxDeliveredJobs));
    }
    if (!jobs.empty()) events.push_back({PortalEvent::Kind::Delivered, device.id, jobs});
    answer["jobs"] = jobs;
    return answer;
}

std::chrono::seconds Portal::requestedWait(const Json& body) const
{
    const Json wait = body.value("wait", Json());
    if (!wait.is_number()) return std::chrono::seconds(0);
    const double seconds = std::clamp(std::floor(wait.get<double>()), 0.0, double(m_options.maxWait.count()));
    return std::chrono::seconds(static_cast<long long>(seconds));
}

void Portal::logScan(const Device* device, const Json& scan, const Reply& reply, Events* events)
{
    Json entry;
    entry["seq"] = ++m_scanSeq;
    entry["at"] = now();
    entry["device"] = device ? Json(device->id) : Json();
    entry["scan"] = scan;
    entry["status"] = reply.mode == ReplyMode::Answer ? reply.status : 0;
    entry["answer"] = parseJson(reply.body).value_or(Json(reply.body));
    if (!events) entry["forced"] = true;
    m_scans.push_back(entry);
    if (m_scans.size() > kMaxLoggedScans) m_scans.pop_front();
    if (events && device) {
        events->push_back({PortalEvent::Kind::Scanned, device->id,
                           Json{{"scan", scan}, {"status", reply.status}, {"answer", entry["answer"]}}});
    }
}

void Portal::queueJob(Device& device, Json job)
{
    device.queued.push_back(std::move(job));
    m_changed.notify_all();
}

void Portal::publish(Lock& lock, Events& events)
{
    if (events.empty()) return;
    Events out;
    out.swap(events);
    const PortalListener listener = m_listener;
    if (!listener) return;
    lock.unlock();
    for (const PortalEvent& event : out) listener(event);
    lock.lock();
}

std::shared_ptr<Device> Portal::knownDevice(const std::string& id) const
{
    auto device = m_devices.find(id);
    if (!device) throw AdminError(404, "no_device");
    return device;
}

std::string Portal::now() const { return timeText(m_options.clock()); }

} // namespace kamuro::portal_sim
