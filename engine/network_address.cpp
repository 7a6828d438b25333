#include "engine/network_address.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace kamuro {

namespace {

// The leading decimal number of a text, as a port: optional white space,
// an optional sign, digits; none when there are no digits.
std::optional<long long> leadingNumber(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    bool digits = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        digits = true;
        if (value < 1000000000LL) value = value * 10 + (text[at] - '0');
    }
    if (!digits) return std::nullopt;
    return negative ? -value : value;
}

} // namespace

NetworkAddress networkAddress(const std::string& target)
{
    NetworkAddress address;
    const auto colon = target.find(':');
    address.host = target.substr(0, colon);
    if (colon == std::string::npos) return address;
    const auto next = target.find(':', colon + 1);
    const auto port = leadingNumber(target.substr(colon + 1, next == std::string::npos ? next : next - colon - 1));
    if (port && *port != 0) address.port = static_cast<int>(std::clamp<long long>(*port, -1000000000LL, 1000000000LL));
    return address;
}

} // namespace kamuro
