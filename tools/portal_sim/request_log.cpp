#include "tools/portal_sim/request_log.h"

#include <algorithm>
#include <cctype>

#include "tools/portal_sim/limits.h"

namespace kamuro::portal_sim {

namespace {

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Json headersJson(const Headers& headers)
{
    Json json = Json::object();
    for (const auto& [name, value] : headers) {
        const std::string key = lowerCase(name);
        json[key] = json.contains(key) ? json[key].get<std::string>() + ", " + value : value;
    }
    return json;
}

} // namespace

void RequestLog::add(const Incoming& request, const std::string& at)
{
    m_entries.push_back(Entry{++m_seq, at, request});
    if (m_entries.size() > kMaxLoggedRequests) m_entries.pop_front();
}

Json RequestLog::list(const std::string& pathPart, long since) const
{
    Json list = Json::array();
    for (const Entry& entry : m_entries) {
        if (entry.seq <= since) continue;
        if (!pathPart.empty() && entry.request.path.find(pathPart) == std::string::npos) continue;
        list.push_back(entryJson(entry));
    }
    return list;
}

void RequestLog::clear() { m_entries.clear(); }

Json RequestLog::entryJson(const Entry& entry)
{
    const Incoming& request = entry.request;
    Json json;
    json["seq"] = entry.seq;
    json["at"] = entry.at;
    json["remote"] = request.remote + ":" + std::to_string(request.remotePort);
    json["method"] = request.method;
    json["path"] = request.path;
    json["target"] = request.target;
    json["headers"] = headersJson(request.headers);
    json["body"] = request.body;
    if (auto body = parseJson(request.body)) json["json"] = *body;
    return json;
}

} // namespace kamuro::portal_sim
