#include "tools/portal_sim/wire.h"

#include <algorithm>
#include <cctype>

#include "core/json_depth.h"

namespace kamuro::portal_sim {

namespace {

constexpr std::pair<Endpoint, std::string_view> kEndpointNames[] = {
    {Endpoint::Pair, "pair"},
    {Endpoint::Poll, "poll"},
    {Endpoint::Repeat, "repeat"},
    {Endpoint::Scan, "scan"},
};

bool sameWithoutCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string_view endpointName(Endpoint endpoint)
{
    for (const auto& [value, name] : kEndpointNames) {
        if (value == endpoint) return name;
    }
    return {};
}

std::optional<Endpoint> endpointFromName(std::string_view name)
{
    for (const auto& [value, known] : kEndpointNames) {
        if (known == name) return value;
    }
    return std::nullopt;
}

Reply jsonReply(int status, const Json& body)
{
    // Invalid UTF-8 in an echoed text must not turn an answer into an exception.
    return Reply{ReplyMode::Answer, status, body.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

Reply errorReply(int status, std::string_view code) { return jsonReply(status, Json{{"error", code}}); }

std::string headerValue(const Headers& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        if (sameWithoutCase(key, name)) return value;
    }
    return {};
}

std::optional<Json> parseJson(std::string_view text)
{
    Json value = parseJsonWithin<Json>(text);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool escape = text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                            hexValue(text[i + 2]) >= 0;
        if (escape) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string repeatJobId(std::string_view target, std::string_view base)
{
    const std::string_view path = target.substr(0, target.find('?'));
    const std::string prefix = std::string(base) + "api/device/jobs/";
    constexpr std::string_view suffix = "/repeat";
    if (path.size() <= prefix.size() + suffix.size()) return {};
    if (!path.starts_with(prefix) || !path.ends_with(suffix)) return {};
    return percentDecode(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
}

} // namespace kamuro::portal_sim
