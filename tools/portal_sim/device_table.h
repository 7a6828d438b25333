#pragma once
// The paired devices: identity, key, what the admin set for each, what each
// last reported, and its jobs (queued for the next poll, and delivered ones
// kept for repeat).

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/portal_sim/clock.h"
#include "tools/portal_sim/wire.h"

namespace kamuro::portal_sim {

// What a newly paired device starts with.
struct DeviceDefaults {
    Json config;           // raw workshop configuration; null: none
    std::string supportWa; // "" : not sent
    Json workspace;        // {"name", "codeTemplate", "labelSize"}; null: not sent
};

struct Device {
    std::string id;
    std::string key;
    std::string name;
    Json config;
    std::string supportWa;
    Json workspace;
    bool revoked = false;
    bool ackResults = true; // false: results are recorded but never acknowledged

    // As the device last reported them (pairing, then every poll).
    std::string host, os, version;
    Json printers = Json::array();
    std::string pairedAt, lastPollAt;

    std::deque<Json> queued;      // jobs for the next poll answer, in order
    std::vector<Json> delivered;  // every job handed out, oldest first
    std::vector<Json> unreported; // handed out, no result received yet
    int heldPolls = 0;            // long polls waiting for a job right now
};

// The admin view of a device: everything but the key and the job lists.
Json deviceJson(const Device& device);

class DeviceTable {
public:
    // A new device named after `host` ("Компьютер N" when empty) with a
    // fresh key, starting from `defaults`.
    std::shared_ptr<Device> add(const std::string& host, const DeviceDefaults& defaults, TimePoint now);

    std::shared_ptr<Device> find(std::string_view id) const;

    // The device named by an "authorization" value, when the key matches and
    // the device is not revoked; otherwise null.
    std::shared_ptr<Device> authenticate(std::string_view authorization) const;

    const std::vector<std::shared_ptr<Device>>& all() const { return m_devices; }

    // Forgets every device. They are marked revoked first, so a request that
    // still holds one (a long poll) ends as unauthorized. Ids are never reused.
    void clear();

private:
    std::vector<std::shared_ptr<Device>> m_devices; // in pairing order
    int m_counter = 0;
};

} // namespace kamuro::portal_sim
