// A fixed set's words both ways, and a word outside the set kept as read.

#include <gtest/gtest.h>

#include "core/enum_text.h"

namespace kamuro {

enum class Shade { Light, Dark };
template <>
struct EnumWords<Shade> {
    static constexpr std::array kWords{std::pair{Shade::Light, std::string_view("light")},
                                       std::pair{Shade::Dark, std::string_view("dark")}};
};

namespace {

TEST(EnumText, WordsReadBackAsTheyCame)
{
    struct Case {
        const char* why;
        std::string text;
        std::optional<Shade> known; // none: outside the set
    };
    const Case kCases[] = {
        {"a word of the set", "dark", Shade::Dark},          {"the first word", "light", Shade::Light},
        {"words are matched exactly", "Dark", std::nullopt}, {"white space is part of the word", "dark ", std::nullopt},
        {"a word of no set", "grey", std::nullopt},          {"an empty word", "", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(enumFromText<Shade>(c.text), c.known);
        const OpenEnum<Shade> read = OpenEnum<Shade>::fromText(c.text);
        EXPECT_EQ(read.text(), c.text) << "written back as read";
        EXPECT_EQ(read.known(), c.known);
        EXPECT_EQ(read == Shade::Light, c.known == Shade::Light);
        EXPECT_EQ(read == Shade::Dark, c.known == Shade::Dark);
        if (c.known) EXPECT_EQ(read, OpenEnum<Shade>(*c.known));
    }
    EXPECT_EQ(enumText(Shade::Light), "light");
    EXPECT_EQ(OpenEnum<Shade>(), OpenEnum<Shade>::fromText("")) << "the default is the empty word";
    EXPECT_NE(OpenEnum<Shade>::fromText("grey"), OpenEnum<Shade>::fromText("blue"));
}

} // namespace
} // namespace kamuro
