#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/json_depth.h"

namespace kamuro {
namespace {

std::string nested(std::size_t depth, char open = '[', char close = ']')
{
    return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonDepth, CountsArraysAndObjectsOutsideStrings)
{
    struct Case {
        std::string text;
        std::size_t limit;
        bool within;
        const char* why;
    };
    const Case kCases[] = {
        {"", 0, true, "no text nests nothing"},
        {"7", 0, true, "a scalar is at depth 0"},
        {"[]", 1, true, "one level at a limit of one"},
        {"[]", 0, false, "one level above a limit of zero"},
        {nested(64), kMaxJsonDepth, true, "exactly the limit"},
        {nested(65), kMaxJsonDepth, false, "one level beyond"},
        {R"({"a":{"b":[{"c":[]}]}})", 5, true, "objects and arrays mixed, five deep"},
        {R"({"a":{"b":[{"c":[]}]}})", 4, false, "the same against four"},
        {R"(["[[[[[[", "{{{{"])", 1, true, "brackets inside strings do not count"},
        {R"(["\"[[[[", "]"])", 1, true, "an escaped quote does not end the string"},
        {R"(["\\", [[]]])", 3, true, "an escaped backslash before the closing quote does"},
        {R"(["\\", [[]]])", 2, false, "so the brackets after it count"},
        {"]]]]][[", 2, true, "stray closes do not lower the count below zero"},
        {"]]]]][[[", 2, false, "and do not hide later opens"},
        {"[[[]]][[[]]]", 3, true, "siblings do not add up"},
        {"{\"name\":" + nested(70000) + "}", kMaxJsonDepth, false, "the answer that crashed the agent"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(jsonDepthWithin(c.text, c.limit), c.within);
    }
}

TEST(JsonDepth, CountsValuesOutsideStrings)
{
    // The fewest values a text may hold and still be within, found by
    // asking for one less.
    struct Case {
        std::string text;
        std::size_t values;
        const char* why;
    };
    const Case kCases[] = {
        {"7", 1, "a scalar is one value"},
        {"[]", 1, "an empty array is one value"},
        {"[ ]", 1, "with room inside too"},
        {"[0]", 2, "the array and its element"},
        {"[0,0,0]", 4, "each element after a comma"},
        {R"({"a":1,"b":[]})", 3, "members count once, with their key"},
        {R"({ "a" : { "b" : [ 1 , {} ] } })", 5, "white space anywhere"},
        {R"(["a,b,[c]", "{,}"])", 3, "commas and brackets inside strings do not count"},
        {R"(["",", 1])", 3, "an escaped quote does not end the string"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(jsonWithin(c.text, kMaxJsonDepth, c.values));
        EXPECT_FALSE(jsonWithin(c.text, kMaxJsonDepth, c.values - 1));
    }
}

TEST(JsonDepth, TheElementBudgetGrowsWithTheTextPastAFloor)
{
    EXPECT_EQ(jsonElementBudget(0), kMinJsonElements);
    EXPECT_EQ(jsonElementBudget(kMinJsonElements * kJsonBytesPerElement), kMinJsonElements);
    EXPECT_EQ(jsonElementBudget(96u << 20), (96u << 20) / kJsonBytesPerElement);

    using Json = nlohmann::ordered_json;
    std::string zeros = "[0";
    for (std::size_t i = 2; i < kMinJsonElements; ++i) zeros += ",0";
    EXPECT_EQ(parseJsonWithin<Json>(zeros + "]").size(), kMinJsonElements - 1) << "within";
    EXPECT_TRUE(parseJsonWithin<Json>(zeros + ",0,0]").is_discarded()) << "one beyond";
    EXPECT_TRUE(parseLargeJsonWithin<Json>(zeros + ",0,0]").is_discarded()) << "one beyond";
    EXPECT_EQ(parseLargeJsonWithin<Json>(zeros + ",0,0]", kNoElementBudget).size(), kMinJsonElements + 1)
        << "a text of our own";
}

TEST(JsonDepth, ListsSplitOffAreHandedOverElementByElement)
{
    using Json = nlohmann::ordered_json;
    struct Case {
        std::string text;
        std::size_t maxElementValues, maxKept;
        std::string kept;  // the value built; "discarded" when refused
        std::string taken; // the elements handed over, as a list
        const char* why;
    };
    const Case kCases[] = {
        {R"({"a":1,"jobs":[{"x":[2]},3,"s"],"b":[4]})", 3, 10, R"({"a":1,"b":[4]})", R"([{"x":[2]},3,"s"])",
         "each element once complete, the member left out"},
        {R"({"jobs":7})", 3, 10, R"({"jobs":7})", "[]", "a member that is no list stays"},
        {R"({"a":{"jobs":[1]}})", 3, 10, R"({"a":{"jobs":[1]}})", "[]", "only members of the outermost object"},
        {R"([{"jobs":[1]}])", 3, 10, R"([{"jobs":[1]}])", "[]", "nor in an outermost list"},
        {R"({"jobs":[{"x":[2,3]}]})", 3, 10, "discarded", R"([])", "an element of four values against three"},
        {R"({"jobs":[{"x":[2]},{"y":[3]}]})", 3, 10, "{}", R"([{"x":[2]},{"y":[3]}])", "each element counts alone"},
        {R"({"jobs":[1,2,3,4],"a":[1,2]})", 3, 4, R"({"a":[1,2]})", "[1,2,3,4]", "split values are not kept ones"},
        {R"({"jobs":[1],"a":[1,2,3]})", 3, 4, "discarded", "[1]", "kept values against their budget"},
        {R"({"a":1,"b":2,"c":3})", 3, 10, R"({"a":1,"b":2,"c":3})", "[]", "three members"},
        {R"({"a":1,"b":2,"c":3,"d":4})", 3, 10, "discarded", "[]", "four members against three"},
        {R"({"a":1,"b":2,"c":3,"a":4})", 3, 10, R"({"a":4,"b":2,"c":3})", "[]", "a name again is no new member"},
        {R"({"a":{"b":2,"c":3,"d":[4,5,6,7]}})", 3, 10, R"({"a":{"b":2,"c":3,"d":[4,5,6,7]}})", "[]",
         "elements of a list are no members"},
        {R"({"jobs":[{"b":2,"c":3,"d":4,"e":5}]})", 9, 10, "discarded", "[]", "members of split elements too"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Json taken = Json::array();
        const Json kept = parseLargeJsonWithin<Json>(c.text, kNoElementBudget, [&](JsonBuilder<Json>& builder) {
            builder.split("jobs", c.maxElementValues, [&](Json&& element) { taken.push_back(std::move(element)); });
            builder.keepAtMost(c.maxKept);
            builder.membersAtMost(3);
        });
        EXPECT_EQ(kept.is_discarded() ? std::string("discarded") : kept.dump(), c.kept);
        EXPECT_EQ(taken.dump(), c.taken);
    }
}

TEST(JsonDepth, ParsingRefusesTooDeepTextsAsNotJson)
{
    using Json = nlohmann::ordered_json;
    EXPECT_EQ(parseJsonWithin<Json>(nested(64)).dump().size(), 128u);
    EXPECT_TRUE(parseJsonWithin<Json>(nested(65)).is_discarded());
    EXPECT_TRUE(parseJsonWithin<Json>(nested(200000, '{', '}')).is_discarded());
    EXPECT_TRUE(parseJsonWithin<Json>("[1,").is_discarded()) << "still refuses what is not JSON";
    EXPECT_EQ(parseJsonWithin<Json>(R"({"b":1,"a":[2]})").dump(), R"({"b":1,"a":[2]})");
}

TEST(JsonDepth, LongStringsAreLiftedOutAndComeBackWhereTheyWere)
{
    using Json = nlohmann::ordered_json;
    const std::string base64(10000, 'Q');
    const std::string longKey(5000, 'k');
    struct Case {
        std::string text;
        std::size_t lifted;
        const char* why;
    };
    const Case kCases[] = {
        {R"({"jobs":[{"payload":{"files":[{"name":"a.nc","data":")" + base64 + R"("},{"name":"b.nc","data":")" +
             base64 + "=" + R"("}]}}]})",
         2, "two file payloads"},
        {R"({")" + longKey + R"(":1,"x":")" + base64 + R"("})", 2, "a long key as well"},
        {R"(["short", "also short"])", 0, "nothing long"},
        {R"([")" + base64 + R"(
"])",
         0, "an escape: the parser reads it"},
        {"[\"" + base64 + "Ж\"]", 0, "not ASCII: the parser checks it"},
        {R"(["\u00015", ")" + base64 + R"("])", 0, "a text of its own with U+0001: nothing lifted"},
        {R"(["\\u00015", ")" + base64 + R"("])", 1, "an escaped backslash before u0001 is no U+0001"},
        {R"([")" + base64, 0, "cut off: not JSON"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(liftLongStrings(c.text, 4096).strings.size(), c.lifted);
        const Json expected = Json::parse(c.text, nullptr, false);
        const Json parsed = parseLargeJsonWithin<Json>(c.text);
        EXPECT_EQ(parsed.is_discarded(), expected.is_discarded());
        if (!expected.is_discarded()) {
            EXPECT_EQ(parsed, expected);
        }
    }
    EXPECT_TRUE(parseLargeJsonWithin<Json>(R"({"x":")" + base64 + R"(","deep":)" + nested(65) + "}").is_discarded());
}

} // namespace
} // namespace kamuro
