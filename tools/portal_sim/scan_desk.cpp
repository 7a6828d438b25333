#include "tools/portal_sim/scan_desk.h"

#include "core/stations.h"
#include "tools/portal_sim/sample_order.h"

namespace kamuro::portal_sim {

namespace {

std::string textField(const Json& json, const char* key)
{
    if (!json.is_object()) return {};
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The configuration's station when it is one of the eight codes, else "".
std::string stationOf(const Json& config)
{
    const std::string station = textField(config, "station");
    return stationName(station) ? station : std::string();
}

// Whole millimetres travel as integers: 720, not 720.0.
Json millimetres(double value)
{
    const auto whole = static_cast<long long>(value);
    return static_cast<double>(whole) == value ? Json(whole) : Json(value);
}

PartEntry sampleEntry(const SamplePart& part)
{
    const Json info{{"name", part.name}, {"L", millimetres(part.L)}, {"W", millimetres(part.W)}};
    return PartEntry{part.code, part.pos, info, Json{{"number", kSampleOrderNumber}},
                     static_cast<int>(sampleParts().size())};
}

Json partJson(const PartEntry& part)
{
    return Json{
        {"raw", part.raw}, {"pos", part.pos}, {"info", part.info}, {"order", part.order}, {"total", part.total}};
}

} // namespace

std::optional<PartEntry> partFromJson(const Json& json)
{
    const std::string raw = textField(json, "raw");
    if (raw.empty()) return std::nullopt;
    return PartEntry{raw, json.value("pos", Json()), json.value("info", Json()), json.value("order", Json()),
                     json.value("total", Json())};
}

std::optional<BoxEntry> boxFromJson(const Json& json)
{
    const std::string raw = textField(json, "raw");
    const std::string code = textField(json, "code");
    if (raw.empty() || code.empty()) return std::nullopt;
    return BoxEntry{raw, code};
}

ScanDesk::ScanDesk()
{
    for (const SamplePart& part : sampleParts()) m_parts.push_back(sampleEntry(part));
    for (const SampleBox& box : sampleBoxes()) m_boxes.push_back(BoxEntry{box.raw, box.code});
}

ScanVerdict ScanDesk::judge(const Json& scan, const Json& config)
{
    if (!scan.is_object() || !scan.value("raw", Json()).is_string()) return {400, Json{{"error", "unreadable"}}};
    const std::string clientId = textField(scan, "clientId");
    if (!clientId.empty() && m_acceptedClientIds.count(clientId)) return {200, Json{{"duplicate", true}}};

    const std::string station = stationOf(config);
    if (station.empty()) return {409, Json{{"error", "no_station"}}};

    const std::string raw = textField(scan, "raw");
    ScanVerdict verdict;
    if (const BoxEntry* box = findBox(raw)) {
        verdict = {200, Json{{"box", Json{{"code", box->code}}}}};
    } else if (const PartEntry* part = findPart(raw)) {
        verdict = countPart(*part, station);
    } else {
        return {404, Json{{"error", "no_part"}}};
    }
    if (!clientId.empty()) m_acceptedClientIds.insert(clientId);
    return verdict;
}

void ScanDesk::putPart(PartEntry part)
{
    for (PartEntry& known : m_parts) {
        if (known.raw == part.raw) {
            known = std::move(part);
            return;
        }
    }
    m_parts.push_back(std::move(part));
}

void ScanDesk::putBox(BoxEntry box)
{
    for (BoxEntry& known : m_boxes) {
        if (known.raw == box.raw) {
            known = std::move(box);
            return;
        }
    }
    m_boxes.push_back(std::move(box));
}

Json ScanDesk::tableJson() const
{
    Json parts = Json::array();
    for (const PartEntry& part : m_parts) parts.push_back(partJson(part));
    Json boxes = Json::array();
    for (const BoxEntry& box : m_boxes) boxes.push_back(Json{{"raw", box.raw}, {"code", box.code}});
    return Json{{"parts", parts}, {"boxes", boxes}};
}

void ScanDesk::clearCounts()
{
    m_acceptedClientIds.clear();
    m_counted.clear();
}

const PartEntry* ScanDesk::findPart(const std::string& raw) const
{
    for (const PartEntry& part : m_parts) {
        if (part.raw == raw) return &part;
    }
    return nullptr;
}

const BoxEntry* ScanDesk::findBox(const std::string& raw) const
{
    for (const BoxEntry& box : m_boxes) {
        if (box.raw == raw) return &box;
    }
    return nullptr;
}

ScanVerdict ScanDesk::countPart(const PartEntry& part, const std::string& station)
{
    const bool first = m_counted.insert({station, part.raw}).second;
    Json body{{"part", Json{{"pos", part.pos}, {"info", part.info}}}, {"order", part.order}, {"total", part.total}};
    if (!first) body["warn"] = "repeat";
    return {200, body};
}

} // namespace kamuro::portal_sim
