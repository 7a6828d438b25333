#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/base64.h"

#if defined(__SANITIZE_ADDRESS__)
#define KAMURO_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAMURO_SANITIZED_BUILD 1
#endif
#endif

namespace kamuro {
namespace {

std::string decodeFailure(const std::string& text)
{
    try {
        base64Decode(text);
    } catch (const Base64Error& e) {
        return e.what();
    }
    return "(decoded)";
}

TEST(Base64, FollowsTheRfc4648TestVectors)
{
    struct Case {
        const char* bytes;
        const char* text;
    };
    // RFC 4648 section 10.
    const Case kCases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes);
    }
}

TEST(Base64, UsesTheStandardAlphabetForTheLastTwoValues)
{
    EXPECT_EQ(base64Encode("\xfb\xff"), "+/8=");
    EXPECT_EQ(base64Decode("+/8="), "\xfb\xff");
    EXPECT_EQ(base64Encode(std::string("\0\0\0", 3)), "AAAA");
    EXPECT_EQ(base64Decode("////"), "\xff\xff\xff");
}

TEST(Base64, NamesEveryFaultExactly)
{
    struct Case {
        std::string text;
        const char* error;
    };
    const Case kCases[] = {
        // Bytes outside the alphabet, URL-safe symbols and line breaks included.
        {"Zm9-", "Invalid symbol 45, offset 3."},
        {"Zm9v_w==", "Invalid symbol 95, offset 4."},
        {"Zm9v\nYmFy", "Invalid symbol 10, offset 4."},
        {"Zm9v YmFy", "Invalid symbol 32, offset 4."},
        {"Zm\xd0\x96", "Invalid symbol 208, offset 2."},
        {std::string("Zm\0v", 4), "Invalid symbol 0, offset 2."},
        // The first fault from the start wins over the length.
        {"-m9", "Invalid symbol 45, offset 0."},
        // "=" only at the end, at most two.
        {"Zg=A", "Invalid padding."},
        {"Zg==Zg==", "Invalid padding."},
        {"Z===", "Invalid padding."},
        {"====", "Invalid padding."},
        {"Zm9vY===", "Invalid padding."},
        // Padding is required, so the length is always a multiple of 4.
        {"Z", "Invalid input length."},
        {"Zg", "Invalid input length."},
        {"Zg=", "Invalid input length."},
        {"Zm9", "Invalid input length."},
        {"Zm9vYg=", "Invalid input length."},
        {"Zm9vY", "Invalid input length."},
        {"=", "Invalid input length."},
        // Bits that no byte uses must be zero: 'h' = 100001, '9' = 111101, 'B' = 000001.
        {"Zh==", "Invalid last symbol 104, offset 1."},
        {"Zm9=", "Invalid last symbol 57, offset 2."},
        {"Zm9vYmB=", "Invalid last symbol 66, offset 6."},
        {"QB==", "Invalid last symbol 66, offset 1."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeFailure(c.text), c.error);
    }
}

TEST(Base64, RoundTripsEveryByteValue)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    const std::string text = base64Encode(bytes);
    EXPECT_EQ(text.size(), 344u);
    EXPECT_EQ(text.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(text.substr(text.size() - 8), "/P3+/w==");
    EXPECT_EQ(base64Decode(text), bytes);
    // Every byte value also in each of the three positions of a group.
    for (int shift = 1; shift < 3; ++shift) {
        SCOPED_TRACE(shift);
        const std::string shifted = std::string(static_cast<std::size_t>(shift), 'x') + bytes;
        EXPECT_EQ(base64Decode(base64Encode(shifted)), shifted);
    }
}

TEST(Base64, RoundTripsRandomBytesOfEveryLength)
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t length = 0; length < 300; ++length) {
        SCOPED_TRACE(length);
        std::string bytes(length, '\0');
        std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(byte(random)); });
        const std::string text = base64Encode(bytes);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(base64Decode(text), bytes);
    }
}

} // namespace
} // namespace kamuro
