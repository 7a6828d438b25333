#pragma once
// The stand-in portal: pairing codes, devices, jobs, results, scans and the
// logs, behind one lock. The device side takes a request as received and
// gives the reply to send; the admin side takes and gives JSON. Nothing here
// knows about sockets, so the whole protocol is testable without a server.
//
// Threads: every member may be called from any thread. A long poll and a
// hang block their caller (a server thread) while holding nothing; shutdown()
// ends both at once.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/portal_sim/clock.h"
#include "tools/portal_sim/device_table.h"
#include "tools/portal_sim/forced_answers.h"
#include "tools/portal_sim/limits.h"
#include "tools/portal_sim/pairing_codes.h"
#include "tools/portal_sim/request_log.h"
#include "tools/portal_sim/results_log.h"
#include "tools/portal_sim/scan_desk.h"
#include "tools/portal_sim/wire.h"

namespace kamuro::portal_sim {

struct PortalOptions {
    std::string base = "/kamuro/app/"; // path prefix of the device endpoints
    Clock clock = systemNow;
    std::chrono::seconds maxWait = kDefaultMaxWait;     // cap of a poll's "wait"
    std::chrono::seconds hangLimit = kDefaultHangLimit; // a forced hang ends by then
};

// What happened, for the console of a demo. Delivered after the portal's
// lock is released, so a listener may call back into the portal.
struct PortalEvent {
    enum class Kind {
        Paired,    // data: the device's admin view
        Results,   // data: the "done" list of one poll
        Delivered, // data: the jobs handed out in one poll answer
        Scanned,   // data: {"scan": record, "status", "answer"}
    };
    Kind kind = Kind::Paired;
    std::string device;
    Json data;
};
using PortalListener = std::function<void(const PortalEvent&)>;

// A refused admin request: the HTTP status and the "error" code to answer.
class AdminError : public std::runtime_error {
public:
    AdminError(int status, const std::string& code) : std::runtime_error(code), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

class Portal {
public:
    explicit Portal(PortalOptions options = {});

    const std::string& base() const { return m_options.base; }
    // Replaces the listener; set it before requests arrive.
    void setListener(PortalListener listener);

    // ---- device side (portal.cpp) ----

    // Records the request, then answers it: a forced answer when one is
    // queued for the endpoint, else the endpoint's normal handling. A poll
    // may block up to its wait (capped by maxWait).
    Reply handle(Endpoint endpoint, const Incoming& request);

    // Answers a request to a path that is no endpoint: 404 {"error":
    // "not_found"}, recorded like the others unless it is under /admin/.
    Reply notFound(const Incoming& request);

    // Blocks the caller of a forced hang until shutdown(), clearForced(),
    // reset(), hangLimit, or `clientGone` (asked a few times a second)
    // returns true.
    void holdHang(const std::function<bool()>& clientGone);

    // Ends every held poll and hang now and every later one at once.
    void shutdown();

    // ---- admin side (portal_admin.cpp); each throws AdminError ----

    Json health() const;
    // {"code"?, "ttlSeconds"?} -> {"code", "expiresAt"}
    Json createCode(const Json& body);
    Json codes() const;
    Json devices() const;
    Json device(const std::string& id) const;
    // {"name"?, "config"?, "supportWa"?, "workspace"?, "ackResults"?}
    Json updateDevice(const std::string& id, const Json& body);
    Json revokeDevice(const std::string& id);
    Json defaults() const;
    // {"config"?, "supportWa"?, "workspace"?}
    Json setDefaults(const Json& body);
    // A PortalJob; -> {"id"}
    Json addJob(const std::string& deviceId, const Json& job);
    Json jobs(const std::string& deviceId) const;
    Json results(const std::string& deviceFilter) const;
    Json scans() const;
    Json requests(const std::string& pathPart, long since) const;
    Json force(const Json& body);
    Json forced() const;
    Json clearForced();
    Json table() const;
    Json addPart(const Json& body);
    Json addBox(const Json& body);
    // Forgets devices, codes, jobs, results, scans, logs and forced answers;
    // keeps the defaults and the scan table.
    Json reset();

private:
    using Events = std::vector<PortalEvent>;
    using Lock = std::unique_lock<std::mutex>;

    Reply dispatch(Lock& lock, Endpoint endpoint, const Incoming& request, Events& events);
    Reply pair(const Incoming& request, Events& events);
    Reply poll(Lock& lock, const Incoming& request, Events& events);
    Reply repeat(const Incoming& request);
    Reply scan(const Incoming& request, Events& events);

    void noteReport(Device& device, const Json& body);
    Json receiveResults(Device& device, const Json& body, Events& events);
    void requeueUnreported(Device& device);
    void waitForJobs(Lock& lock, Device& device, std::chrono::seconds wait);
    Json pollAnswer(Device& device, Json acked, Events& events);
    std::chrono::seconds requestedWait(const Json& body) const;
    void logScan(const Device* device, const Json& scan, const Reply& reply, Events* events);
    void queueJob(Device& device, Json job);
    void publish(Lock& lock, Events& events);
    std::shared_ptr<Device> knownDevice(const std::string& id) const;
    std::string now() const;

    PortalOptions m_options;
    PortalListener m_listener;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed; // a job queued, a device revoked, a release
    bool m_stopping = false;
    long m_hangRelease = 0; // bumped to end the current hangs
    int m_hanging = 0;

    PairingCodes m_codes;
    DeviceDefaults m_defaults;
    DeviceTable m_devices;
    ResultsLog m_results;
    ScanDesk m_desk;
    std::deque<Json> m_scans;
    long m_scanSeq = 0;
    ForcedAnswers m_forced;
    RequestLog m_requests;
    long m_jobCounter = 0;    // "job-N" ids
    long m_repeatCounter = 0; // "ID-rN" ids
};

} // namespace kamuro::portal_sim
