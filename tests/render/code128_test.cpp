#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "render/code128.h"

namespace kamuro {
namespace {

int totalModules(const std::vector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); }

TEST(Code128, ValuesFollowTheSetBAndCRules)
{
    struct Case {
        const char* text;
        std::vector<int> values;
        int modules;
    };
    const Case kCases[] = {
        // Four leading digits go to set C; "000" in the middle stays in B.
        {"0000x000x1", {105, 0, 0, 100, 88, 16, 16, 16, 88, 17, 48, 106}, 134},
        {"1234", {105, 12, 34, 82, 106}, 57},
        // A run of three is never set C.
        {"123", {104, 17, 18, 19, 8, 106}, 68},
        // The odd digit after the pairs goes back to set B.
        {"12345", {105, 12, 34, 100, 21, 54, 106}, 79},
        // A run of four that ends the text switches to C.
        {"A1234", {104, 33, 99, 12, 34, 95, 106}, 79},
        // A run of five in the middle stays in B.
        {"A12345B", {104, 33, 17, 18, 19, 20, 21, 34, 44, 106}, 112},
        // Six in the middle switch to C and back.
        {"A123456B", {104, 33, 99, 12, 34, 56, 100, 34, 80, 106}, 112},
        {" ~", {104, 0, 94, 86, 106}, 57},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(code128Values(c.text), c.values);
        std::vector<int> widths = code128Modules(c.text);
        EXPECT_EQ(totalModules(widths), c.modules);
        // Bar first, ending with a bar: an odd element count.
        EXPECT_EQ(widths.size(), (c.values.size() - 1) * 6 + 7);
    }
}

TEST(Code128, WidthsAreTheStandardPatterns)
{
    // 105, 12, 34, 82, 106: Start C, "12", "34", checksum, stop.
    const std::vector<int> expected = {2, 1, 1, 2, 3, 2, 1, 1, 2, 2, 3, 2, 1, 3, 1, 1,
                                       2, 3, 1, 2, 1, 2, 4, 1, 2, 3, 3, 1, 1, 1, 2};
    EXPECT_EQ(code128Modules("1234"), expected);
}

TEST(Code128, RejectsTextOutsidePrintableAscii)
{
    const std::string kCases[] = {"", "\xC3\xA9", "\t", "AB\x7F", std::string("A\0B", 3)};
    for (const std::string& text : kCases) {
        SCOPED_TRACE(testing::PrintToString(text));
        try {
            code128Values(text);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& e) {
            EXPECT_STREQ(e.what(), "code128: only printable ASCII");
        }
        EXPECT_THROW(code128Modules(text), Failure);
    }
}

} // namespace
} // namespace kamuro
