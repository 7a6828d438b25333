#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/text.h"

namespace kamuro {
namespace {

TEST(Text, Utf16LengthsAndCuts)
{
    struct Case {
        const char* text;
        std::size_t length;
        std::size_t cut;
        const char* prefix;
    };
    const Case kCases[] = {
        {"", 0, 3, ""},      {"abc", 3, 2, "ab"}, {"Кромка", 6, 3, "Кро"}, // two UTF-8 bytes, one unit each
        {"a😀b", 4, 2, "a"},                                                // a cut inside the pair stops before it
        {"a😀b", 4, 3, "a😀"}, {"€", 1, 1, "€"},    {"x\xFFy", 3, 3, "x\xEF\xBF\xBDy"}, // a stray byte reads as U+FFFD
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf16Length(c.text), c.length);
        EXPECT_EQ(utf16Prefix(c.text, c.cut), c.prefix);
        EXPECT_EQ(toUtf8(toUtf16(c.prefix)), c.prefix);
    }
}

TEST(Text, TrimsUnicodeWhiteSpace)
{
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case kCases[] = {
        {"  a b  ", "a b"},
        {"\t\r\n x \v\f", "x"},
        {"\u00A0\u3000\u2009Шкаф\u2028\uFEFF", "Шкаф"},
        {"\u200Bx", "\u200Bx"}, // zero-width space is not white space
        {"   ", ""},
        {"", ""},
        // Folder texts: the bytes between the ends are kept exactly.
        {"  D:\\CNC  ", "D:\\CNC"},
        {"\uFEFF\u2003/srv/cnc\u2028\u205F", "/srv/cnc"},
        {" /srv/my folder ", "/srv/my folder"},
        {"/srv/a\u00A0b", "/srv/a\u00A0b"},
        {" /srv/\xFF ", "/srv/\xFF"}, // a malformed byte is not space and stays as it is
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trimText(c.text), c.trimmed);
    }
}

TEST(Text, NumbersRoundAndBase36)
{
    struct Case {
        double value;
        const char* text;
        double rounded;
    };
    // Rows sit on both sides of each change of notation: 0.000001 is written out, 1.5e-7 gets an
    // exponent.
    const Case kCases[] = {
        {58, "58", 58},
        {43.5, "43.5", 44},
        {-2.5, "-2.5", -2},
        {0.1 + 0.2, "0.30000000000000004", 0},
        {1e21, "1e+21", 1e21},
        {123456789012345680000.0, "123456789012345680000", 123456789012345680000.0},
        {0.000001, "0.000001", 0},
        {1.5e-7, "1.5e-7", 0},
        {-0.0, "0", -0.0},
        {0.49999999999999994, "0.49999999999999994", 0},
        {2.675, "2.675", 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberText(c.value), c.text);
        // Halves go up, towards positive infinity: 43.5 gives 44 and -2.5 gives -2. For
        // 0.49999999999999994, floor(value + 0.5) would give 1, because the sum itself rounds to
        // 1.0.
        EXPECT_EQ(roundHalfUp(c.value), c.rounded);
    }
    EXPECT_EQ(numberText(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(numberText(-std::numeric_limits<double>::infinity()), "-Infinity");

    EXPECT_EQ(base36(0), "0");
    EXPECT_EQ(base36(35), "z");
    EXPECT_EQ(base36(-36), "-10");
    EXPECT_EQ(base36(1700000000000), "loyw3v28");
    // The smallest 64-bit value has no positive counterpart, so negating it as a signed number
    // would overflow.
    EXPECT_EQ(base36(std::numeric_limits<std::int64_t>::min()), "-1y2p0ij32e8e8");
}

TEST(Text, ShortenedTextsEndInAnEllipsis)
{
    struct Case {
        std::string text;
        std::size_t units;
        std::string shortened;
    };
    const Case kCases[] = {
        {"Заказ 12", 8, "Заказ 12"},  // fits: as it is
        {"Заказ 123", 8, "Заказ 1…"}, // 7 units and the ellipsis
        {"ab\U0001F600cd", 4, "ab…"}, // a surrogate pair is never split
        {"ab\U0001F600cd", 5, "ab\U0001F600…"},
        {std::string(300000, 'x'), 200, std::string(199, 'x') + "…"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shortened);
        EXPECT_EQ(utf16Shortened(c.text, c.units), c.shortened);
        EXPECT_LE(utf16Length(utf16Shortened(c.text, c.units)), c.units);
    }
}

// Printed lines: what could end a line, start another or drive a terminal
// is written out; everything else stays byte for byte.
TEST(Text, EscapedLinesHoldNoControls)
{
    struct Case {
        const char* why;
        std::string text;
        std::string escaped;
    };
    const Case kCases[] = {
        {"a fake line after a newline", "E1\nconnection: revoked\x1b[2J", "E1\\nconnection: revoked\\x1b[2J"},
        {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
        {"NUL, BEL and DEL",
         std::string("a\0b\x07"
                     "c\x7f",
                     6),
         "a\\x00b\\x07c\\x7f"},
        {"C1 controls: NEL and CSI", "a\u0085b\u009bc", "a\\u0085b\\u009bc"},
        {"line and paragraph separators", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
        {"bytes that are not UTF-8",
         "a\x9b\xff"
         "b",
         "a\\x9b\\xffb"},
        {"text stays as it is", "job 7 labels → Zebra: done — C:\\Станки \uFFFD \u00A0",
         "job 7 labels → Zebra: done — C:\\Станки \uFFFD \u00A0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(escapedLine(c.text), c.escaped);
    }
}

} // namespace
} // namespace kamuro
