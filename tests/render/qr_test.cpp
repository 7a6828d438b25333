#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/failure.h"
#include "render/qr.h"

namespace kamuro {
namespace {

TEST(CodeQr, VersionGrowsWithTheByteCount)
{
    struct Case {
        std::size_t bytes;
        int n;
    };
    // Byte-mode capacities at level M: version 1 holds 14, version 2 holds
    // 26, version 40 holds 2331.
    const Case kCases[] = {{1, 21}, {14, 21}, {15, 25}, {26, 25}, {27, 29}, {2331, 177}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bytes);
        QrMatrix matrix = qrMatrix(std::string(c.bytes, 'a'));
        EXPECT_EQ(matrix.n, c.n);
        EXPECT_EQ(matrix.modules.size(), static_cast<std::size_t>(c.n) * c.n);
    }
    // Two UTF-8 bytes of "é" are one byte in the symbol.
    std::string latin;
    for (int i = 0; i < 14; ++i) latin += "\xC3\xA9";
    EXPECT_EQ(qrMatrix(latin).n, 21);
}

TEST(CodeQr, TooLongTextFailsWithTheGeneratorsMessage)
{
    try {
        qrMatrix(std::string(2332, 'a'));
        ADD_FAILURE() << "no failure";
    } catch (const Failure& e) {
        // 4 mode bits, 16 count bits and 2332 bytes against 2334 codewords.
        EXPECT_STREQ(e.what(), "Data length = 18676 bits, Max capacity = 18672 bits");
    }
}

TEST(CodeQr, BytesAreTheLowEightBitsOfEachUtf16Unit)
{
    struct Case {
        std::string text;
        std::string sameAs;
    };
    const Case kCases[] = {
        {"\xC5\x81", "A"},                                   // U+0141 -> 0x41
        {"\xF0\x9F\x98\x80", std::string("=\0", 2)},         // U+D83D U+DE00
        {"\xE9", "\xC3\xBD"},                                // malformed -> U+FFFD -> 0xFD
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(qrMatrix(c.text).modules, qrMatrix(c.sameAs).modules);
    }
    EXPECT_NE(qrMatrix("A").modules, qrMatrix("B").modules);
}

} // namespace
} // namespace kamuro
