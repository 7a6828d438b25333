// Hexadecimal digits of a value: as many as asked, most significant first,
// in either case.

#include <gtest/gtest.h>

#include <string>

#include "core/hex.h"

namespace kamuro {
namespace {

TEST(Hex, DigitsOfAValueInEitherCase)
{
    struct Case {
        unsigned value;
        int digits;
        const char* lower;
        const char* upper;
    };
    const Case kCases[] = {
        {0x0u, 2, "00", "00"},
        {0xABu, 2, "ab", "AB"},
        {0x1ABu, 2, "ab", "AB"}, // only the low digits
        {0x8007FFFFu, 8, "8007ffff", "8007FFFF"},
        {0x709u, 8, "00000709", "00000709"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.upper);
        std::string lower = "x";
        appendHexDigits(lower, c.value, c.digits);
        EXPECT_EQ(lower, std::string("x") + c.lower);
        std::string upper = "0x";
        appendUpperHexDigits(upper, c.value, c.digits);
        EXPECT_EQ(upper, std::string("0x") + c.upper);
    }
}

TEST(Hex, PercentEncodingWritesUpperCaseDigits) { EXPECT_EQ(percentEncode("a b/\xC3\xA9~", "~"), "a%20b%2F%C3%A9~"); }

} // namespace
} // namespace kamuro
