#include "app/update/minisign.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include <sodium.h>

#include "app/update/update_error.h"
#include "core/base64.h"
#include "core/hex.h"

namespace kamuro::update {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

void initSodium()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) throw UpdateError("the signature library cannot be started");
    });
}

// Lines without their "\r\n" or "\n"; a final line end adds no empty line.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The text a Base64 form stands for, or none when it is not Base64 of a
// minisign file (which starts with the untrusted comment).
std::optional<std::string> decodedFile(std::string_view text)
{
    try {
        std::string decoded = base64Decode(trimmed(text));
        if (startsWith(decoded, kUntrusted)) return decoded;
    } catch (const Base64Error&) {
    }
    return std::nullopt;
}

template <std::size_t N>
void copyBytes(std::array<std::uint8_t, N>& out, std::string_view bytes)
{
    std::memcpy(out.data(), bytes.data(), N);
}

// The Base64 line decoded and checked for its length; `fail` names the fault.
template <typename Fail>
std::string decodedLine(std::string_view line, std::size_t size, const char* what, Fail fail)
{
    std::string bytes;
    try {
        bytes = base64Decode(trimmed(line));
    } catch (const Base64Error& error) {
        fail(std::string("the ") + what + " is not Base64 (" + error.what() + ")");
    }
    if (bytes.size() != size)
        fail(std::string("the ") + what + " has " + std::to_string(bytes.size()) + " bytes, not " +
             std::to_string(size));
    return bytes;
}

[[noreturn]] void badKey(const std::string& fault)
{
    throw UpdateError("the update public key is not valid: " + fault);
}

[[noreturn]] void badSignature(const std::string& fault)
{
    throw UpdateError("the installer signature is not valid: " + fault);
}

MinisignPublicKey keyOfLine(std::string_view line)
{
    const std::string bytes = decodedLine(line, kKeyBytes, "key line", badKey);
    if (bytes.substr(0, 2) != "Ed") badKey("the algorithm is not Ed25519");
    MinisignPublicKey key;
    copyBytes(key.keyId, std::string_view(bytes).substr(2, 8));
    copyBytes(key.key, std::string_view(bytes).substr(10, 32));
    return key;
}

MinisignSignature signatureOfFile(std::string_view text)
{
    const std::vector<std::string_view> lines = linesOf(text);
    if (lines.size() < 4) badSignature("it has " + std::to_string(lines.size()) + " lines, not 4");
    if (!startsWith(lines[0], kUntrusted)) badSignature("the first line is not an untrusted comment");
    if (!startsWith(lines[2], kTrusted)) badSignature("the third line is not a trusted comment");
    const std::string head = decodedLine(lines[1], kSignatureBytes, "signature line", badSignature);
    const std::string global = decodedLine(lines[3], 64, "global signature line", badSignature);
    MinisignSignature signature;
    signature.algorithm = head.substr(0, 2);
    if (signature.algorithm != "Ed" && signature.algorithm != "ED") badSignature("the algorithm is neither Ed nor ED");
    copyBytes(signature.keyId, std::string_view(head).substr(2, 8));
    copyBytes(signature.signature, std::string_view(head).substr(10, 64));
    signature.trustedComment = std::string(lines[2].substr(kTrusted.size()));
    copyBytes(signature.globalSignature, global);
    return signature;
}

bool verifies(const std::array<std::uint8_t, 64>& signature, std::string_view message,
              const std::array<std::uint8_t, 32>& key)
{
    return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

std::string blake2b512(std::string_view bytes)
{
    std::string hash(64, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
    return hash;
}

} // namespace

std::string keyIdText(const std::array<std::uint8_t, 8>& keyId)
{
    std::string text;
    for (auto byte = keyId.rbegin(); byte != keyId.rend(); ++byte) appendUpperHexDigits(text, *byte, 2);
    return text;
}

MinisignPublicKey parseMinisignPublicKey(std::string_view text)
{
    if (std::optional<std::string> file = decodedFile(text)) return parseMinisignPublicKey(*file);
    const std::vector<std::string_view> lines = linesOf(trimmed(text));
    if (lines.empty()) badKey("it is empty");
    if (!startsWith(lines[0], kUntrusted)) return keyOfLine(lines[0]);
    if (lines.size() < 2) badKey("the key line is missing");
    return keyOfLine(lines[1]);
}

MinisignSignature parseMinisignSignature(std::string_view text)
{
    if (startsWith(text, kUntrusted)) return signatureOfFile(text);
    if (std::optional<std::string> file = decodedFile(text)) return signatureOfFile(*file);
    badSignature("it is neither a minisign signature nor the Base64 of one");
}

void verifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature, std::string_view bytes)
{
    initSodium();
    if (signature.keyId != key.keyId)
        throw UpdateError("the installer is signed with another key (key id " + keyIdText(signature.keyId) +
                          ", expected " + keyIdText(key.keyId) + ")");
    const std::string hash = signature.algorithm == "ED" ? blake2b512(bytes) : std::string();
    if (!verifies(signature.signature, signature.algorithm == "ED" ? std::string_view(hash) : bytes, key.key))
        throw UpdateError("the installer's signature does not verify");
    std::string signedComment(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
    signedComment += signature.trustedComment;
    if (!verifies(signature.globalSignature, signedComment, key.key))
        throw UpdateError("the installer signature's trusted comment does not verify");
}

} // namespace kamuro::update
