// The style sheet gets every palette role of its scheme and nothing left
// unreplaced.

#include <gtest/gtest.h>

#include "ui/theme.h"

namespace kamuro::test {
namespace {

TEST(Theme, StyleSheetCarriesTheSchemesColours)
{
    struct Case {
        ui::Scheme scheme;
        const char* accent;
        const char* panel;
        const char* warnSoft;
        const char* accentHalf;  // accent mixed half and half with the background
    };
    const Case kCases[] = {
        {ui::Scheme::Light, "#8a4b24", "#ffffff", "#fff4e0", "#c0a08b"},
        {ui::Scheme::Dark, "#d9a066", "#211e1b", "#3a2e17", "#795b3d"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.accent);
        const QString sheet = ui::styleSheet(c.scheme);
        ASSERT_FALSE(sheet.isEmpty());
        EXPECT_FALSE(sheet.contains(u'@')) << "a token was not replaced";
        EXPECT_FALSE(sheet.contains(QStringLiteral("/50"))) << "a mixed colour was not replaced";
        for (const char* colour : {c.accent, c.panel, c.warnSoft, c.accentHalf}) {
            EXPECT_TRUE(sheet.contains(QLatin1String(colour))) << colour;
        }
        EXPECT_EQ(ui::palette(c.scheme).accent.name(), QLatin1String(c.accent));
    }
}

} // namespace
} // namespace kamuro::test
