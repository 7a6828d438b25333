#pragma once
// SHA-256 over bytes given piece by piece, by the system's own means
// (libsodium on POSIX, CNG on Windows), so a file of any size is digested
// without being held whole.

#include <memory>
#include <string>
#include <string_view>

namespace kamuro::host {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The digest of everything given, as 64 lower-case hexadecimal digits.
    // Call once, last.
    std::string hexDigest();

private:
    struct State;
    std::unique_ptr<State> m_state;
};


} // namespace kamuro::host
