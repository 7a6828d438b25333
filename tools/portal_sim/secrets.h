#pragma once
// Random pairing codes and device keys, and the device credential.

#include <optional>
#include <string>
#include <string_view>

namespace kamuro::portal_sim {

// `count` random decimal digits.
std::string randomDigits(int count);
// A device key: 32 random bytes as 64 lower-case hexadecimal digits.
std::string randomKey();

// Equal texts, compared in time that depends only on their lengths, so a
// wrong key does not reveal how much of it was right.
bool sameSecret(std::string_view a, std::string_view b);

struct Credential {
    std::string deviceId;
    std::string key;
};

// "Device <id>.<key>" (the scheme word in any case) -> id and key, split at
// the first full stop; none for any other shape.
std::optional<Credential> parseCredential(std::string_view authorization);

} // namespace kamuro::portal_sim
