// SHA-256 with the Windows CNG primitives (bcrypt).

#include "host/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "core/hex.h"
#include "host/host_error.h"

namespace kamuro::host {

namespace {

void check(NTSTATUS status, const char* what)
{
    // CNG fails only on a broken system; the text names the call.
    if (status < 0) throw HostError(std::string(what) + " failed");
}

} // namespace

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::vector<UCHAR> object;

    ~State()
    {
        if (hash) ::BCryptDestroyHash(hash);
        if (algorithm) ::BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    check(::BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0),
          "BCryptOpenAlgorithmProvider");
    DWORD objectSize = 0;
    ULONG written = 0;
    check(::BCryptGetProperty(m_state->algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectSize),
                              sizeof objectSize, &written, 0),
          "BCryptGetProperty");
    m_state->object.resize(objectSize);
    check(::BCryptCreateHash(m_state->algorithm, &m_state->hash, m_state->object.data(), objectSize, nullptr, 0, 0),
          "BCryptCreateHash");
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes)
{
    // BCryptHashData takes at most 4 GiB at a time.
    constexpr std::size_t kPiece = 1u << 30;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::string_view piece = bytes.substr(at, kPiece);
        check(::BCryptHashData(m_state->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data())),
                               static_cast<ULONG>(piece.size()), 0),
              "BCryptHashData");
    }
}

std::string Sha256::hexDigest()
{
    UCHAR digest[32];
    check(::BCryptFinishHash(m_state->hash, digest, sizeof digest, 0), "BCryptFinishHash");
    return lowerHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

} // namespace kamuro::host
