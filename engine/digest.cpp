#include "engine/digest.h"

#include <sodium.h>

#include "core/hex.h"

namespace kamuro {

std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return lowerHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

} // namespace kamuro
