#include "tools/portal_sim/event_printer.h"

namespace kamuro::portal_sim {

namespace {

// Texts may hold anything a device sent, invalid UTF-8 included.
std::string compact(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string text(const Json& json, const char* key)
{
    if (!json.is_object()) return {};
    const Json value = json.value(key, Json());
    if (value.is_string()) return value.get<std::string>();
    return value.is_null() ? std::string() : compact(value);
}

std::string pairedLine(const PortalEvent& event)
{
    return "paired: " + event.device + " \"" + text(event.data, "name") + "\" (" + text(event.data, "os") + ", " +
           text(event.data, "version") + ")";
}

std::string resultLine(const std::string& device, const Json& result)
{
    const bool ok = result.is_object() && result.value("ok", Json()) == true;
    const bool uncertain = result.is_object() && result.value("uncertain", Json()) == true;
    return "result from " + device + ": " + text(result, "id") + (ok ? " done" : " failed") +
           (uncertain ? " (uncertain)" : "") + " — " + text(result, "detail");
}

std::string deliveredLine(const std::string& device, const Json& job)
{
    return "job sent to " + device + ": " + text(job, "id") + " " + text(job, "kind") + " → " + text(job, "target") +
           " \"" + text(job, "title") + "\"";
}

std::string scannedLine(const PortalEvent& event)
{
    return "scan from " + event.device + ": \"" + text(event.data.value("scan", Json()), "raw") + "\" → " +
           text(event.data, "status") + " " + compact(event.data.value("answer", Json()));
}

} // namespace

std::vector<std::string> eventLines(const PortalEvent& event)
{
    std::vector<std::string> lines;
    switch (event.kind) {
    case PortalEvent::Kind::Paired: lines.push_back(pairedLine(event)); break;
    case PortalEvent::Kind::Results:
        for (const Json& result : event.data) lines.push_back(resultLine(event.device, result));
        break;
    case PortalEvent::Kind::Delivered:
        for (const Json& job : event.data) lines.push_back(deliveredLine(event.device, job));
        break;
    case PortalEvent::Kind::Scanned: lines.push_back(scannedLine(event)); break;
    }
    return lines;
}

void EventPrinter::print(const PortalEvent& event)
{
    for (const std::string& text : eventLines(event)) line(text);
}

void EventPrinter::line(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_out << text << std::endl;
}

} // namespace kamuro::portal_sim
