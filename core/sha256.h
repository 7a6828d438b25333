#pragma once
// SHA-256, the digest machine files are compared by: over bytes given piece
// by piece (a file of any size is digested without being held whole), or
// over bytes at hand. Always 64 lower-case hexadecimal digits.

#include <memory>
#include <string>
#include <string_view>

namespace kamuro {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest of everything given. Call once, last.
    std::string hexDigest();

private:
    // libsodium's state, kept out of this header so that users of core need
    // not see libsodium.
    struct State;
    std::unique_ptr<State> m_state;
};

// The digest of `bytes`.
std::string sha256Hex(std::string_view bytes);

} // namespace kamuro
