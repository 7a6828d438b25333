#include "tools/portal_sim/demo.h"

#include "core/failure.h"
#include "tools/portal_sim/demo_content.h"

namespace kamuro::portal_sim {

Demo::Demo(Portal& portal, std::filesystem::path dir, EventPrinter& printer, std::vector<DemoPrinter> networkPrinters)
    : m_portal(portal), m_dir(std::move(dir)), m_networkPrinters(std::move(networkPrinters)), m_printer(printer)
{
}

void Demo::prepare(const std::string& serverUrl)
{
    for (const auto& folder : demoFolders(m_dir)) std::filesystem::create_directories(folder);
    m_portal.setDefaults(Json{{"workspace", demoWorkspace()}});
    std::lock_guard lock(m_mutex);
    m_serverUrl = serverUrl;
}

void Demo::onEvent(const PortalEvent& event)
{
    if (event.kind == PortalEvent::Kind::Paired) welcome(event.device);
}

void Demo::welcome(const std::string& deviceId)
{
    // Called before the pairing answer leaves, so the device's first poll
    // already finds its workshop and its jobs.
    if (configure(deviceId)) queueJobs(deviceId);
}

bool Demo::configure(const std::string& deviceId)
{
    try {
        m_portal.updateDevice(deviceId, Json{{"config", demoConfig(m_dir, m_networkPrinters)}});
    } catch (const AdminError& refusal) {
        // The device went away (revoke, reset) before the demo reached it.
        m_printer.line("demo: " + deviceId + " not configured: " + refusal.what());
        return false;
    }
    std::string network;
    for (std::size_t i = 0; i < m_networkPrinters.size(); ++i)
        network += ", \"net-" + std::to_string(i + 1) + "\" (127.0.0.1:" + std::to_string(m_networkPrinters[i].port) +
                   ")";
    m_printer.line("demo: " + deviceId + " gets printers \"labels\" (" + (m_dir / "labels").string() + "), \"pdf\" (" +
                   (m_dir / "pdf").string() + ")" + network + ", machine \"cnc\" (" + (m_dir / "cnc").string() +
                   "), station \"saw\"");
    return true;
}

void Demo::queueJobs(const std::string& deviceId)
{
    std::string serverUrl;
    {
        std::lock_guard lock(m_mutex);
        serverUrl = m_serverUrl;
    }
    try {
        for (const Json& job : demoJobs(serverUrl)) {
            const Json added = m_portal.addJob(deviceId, job);
            m_printer.line("demo: queued " + added.at("id").get<std::string>() + " \"" +
                           job.at("title").get<std::string>() + "\"");
        }
    } catch (const Failure& failure) {
        m_printer.line(std::string("demo: the labels could not be laid out: ") + failure.what());
    } catch (const AdminError& refusal) {
        m_printer.line("demo: " + deviceId + " not given its jobs: " + refusal.what());
    }
}

} // namespace kamuro::portal_sim
