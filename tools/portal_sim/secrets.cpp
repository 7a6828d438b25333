#include "tools/portal_sim/secrets.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "core/hex.h"

namespace kamuro::portal_sim {

namespace {

// std::random_device reads the system's random source (getrandom on Linux);
// a fresh one per call keeps this safe to use from every server thread.
unsigned randomBelow(unsigned bound)
{
    std::random_device source;
    return std::uniform_int_distribution<unsigned>(0, bound - 1)(source);
}

} // namespace

std::string randomDigits(int count)
{
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + randomBelow(10));
    return digits;
}

std::string randomKey()
{
    std::string key;
    for (int i = 0; i < 64; ++i) key += kHexDigits[randomBelow(16)];
    return key;
}

bool sameSecret(std::string_view a, std::string_view b)
{
    // Walk the longer text completely; every byte counts in `difference`.
    const std::size_t length = std::max(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

std::optional<Credential> parseCredential(std::string_view authorization)
{
    constexpr std::string_view scheme = "device ";
    if (authorization.size() <= scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(authorization[i])) != scheme[i]) return std::nullopt;
    }
    const std::string_view credential = authorization.substr(scheme.size());
    const std::size_t stop = credential.find('.');
    if (stop == std::string_view::npos || stop == 0 || stop + 1 == credential.size()) return std::nullopt;
    return Credential{std::string(credential.substr(0, stop)), std::string(credential.substr(stop + 1))};
}

} // namespace kamuro::portal_sim
