#pragma once
// minisign signatures (Ed25519, libsodium), as the maker signs installers.
//
// Public-key file: "untrusted comment: ..." then Base64 of
//   "Ed" | key id (8 bytes) | Ed25519 public key (32 bytes).
// Signature file: "untrusted comment: ..." then Base64 of
//   algorithm (2 bytes) | key id (8) | signature (64),
// then "trusted comment: TEXT" and the Base64 of the global signature (64),
// which signs signature | TEXT, so the trusted comment cannot be changed.
// Algorithm "Ed" signs the file itself; "ED" signs its BLAKE2b-512 hash.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kamuro::update {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    std::string algorithm; // "Ed" or "ED"
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment; // the text after "trusted comment: "
    std::array<std::uint8_t, 64> globalSignature{};
};

// Reads a public key from the .pub file's text, from the Base64 of that text
// (the 152-character form built into the program) or from the key line
// alone. Throws UpdateError "the update public key is not valid: {fault}".
MinisignPublicKey parseMinisignPublicKey(std::string_view text);

// Reads a signature from the .minisig file's text or from its Base64.
// Throws UpdateError "the installer signature is not valid: {fault}".
MinisignSignature parseMinisignSignature(std::string_view text);

// Checks that `signature` is `key`'s signature of `bytes`, trusted comment
// included. Throws UpdateError naming what does not match.
void verifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view bytes);

// The key id as minisign shows it: 16 upper-case hex digits, the 8 bytes
// read as a little-endian number ("2AD04109D75F05D8").
std::string keyIdText(const std::array<std::uint8_t, 8>& keyId);

} // namespace kamuro::update
