#include "tools/portal_sim/device_table.h"

#include "tools/portal_sim/secrets.h"

namespace kamuro::portal_sim {

Json deviceJson(const Device& device)
{
    Json json;
    json["id"] = device.id;
    json["name"] = device.name;
    json["revoked"] = device.revoked;
    json["host"] = device.host;
    json["os"] = device.os;
    json["version"] = device.version;
    json["printers"] = device.printers;
    json["pairedAt"] = device.pairedAt;
    json["lastPollAt"] = device.lastPollAt;
    json["config"] = device.config;
    json["supportWa"] = device.supportWa;
    json["workspace"] = device.workspace;
    json["ackResults"] = device.ackResults;
    json["queued"] = device.queued.size();
    json["delivered"] = device.delivered.size();
    json["heldPolls"] = device.heldPolls;
    return json;
}

std::shared_ptr<Device> DeviceTable::add(const std::string& host, const DeviceDefaults& defaults, TimePoint now)
{
    auto device = std::make_shared<Device>();
    ++m_counter;
    device->id = "dev-" + std::to_string(m_counter);
    device->key = randomKey();
    device->name = host.empty() ? "Компьютер " + std::to_string(m_counter) : host;
    device->config = defaults.config;
    device->supportWa = defaults.supportWa;
    device->workspace = defaults.workspace;
    device->host = host;
    device->pairedAt = timeText(now);
    m_devices.push_back(device);
    return device;
}

std::shared_ptr<Device> DeviceTable::find(std::string_view id) const
{
    for (const auto& device : m_devices) {
        if (device->id == id) return device;
    }
    return nullptr;
}

std::shared_ptr<Device> DeviceTable::authenticate(std::string_view authorization) const
{
    const auto credential = parseCredential(authorization);
    if (!credential) return nullptr;
    auto device = find(credential->deviceId);
    if (!device || device->revoked || !sameSecret(device->key, credential->key)) return nullptr;
    return device;
}

void DeviceTable::clear()
{
    for (const auto& device : m_devices) device->revoked = true;
    m_devices.clear();
}

} // namespace kamuro::portal_sim
