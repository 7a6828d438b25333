// SHA-256 against the FIPS 180 examples, given whole and piece by piece.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/sha256.h"

namespace kamuro {
namespace {

struct Case {
    const char* name;
    std::string message;
    const char* digest;
};

const Case kCases[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"a million 'a'", std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

// Feeds `message` in pieces whose sizes cycle through odd lengths around the
// 64-byte block, so that pieces end inside, at and across block borders.
std::string digestInPieces(std::string_view message)
{
    static constexpr std::size_t kSizes[] = {1, 3, 63, 7, 65, 129, 997};
    Sha256 digest;
    for (std::size_t i = 0; !message.empty(); ++i) {
        const std::size_t size = std::min(message.size(), kSizes[i % std::size(kSizes)]);
        digest.update(message.substr(0, size));
        message.remove_prefix(size);
    }
    return digest.hexDigest();
}

TEST(Sha256, FollowsTheFips180Examples)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sha256Hex(c.message), c.digest);
        EXPECT_EQ(digestInPieces(c.message), c.digest);
    }
}

} // namespace
} // namespace kamuro
