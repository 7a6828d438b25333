// The colour preference on Windows: AppsUseLightTheme in the registry of the
// Wine prefix, and the environment override.

#include "host/color_scheme.h"

#include "host/registry_win.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;

constexpr const wchar_t* kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

const char* nameOf(ColorScheme scheme) { return scheme == ColorScheme::Dark ? "dark" : "light"; }

void setAppsUseLightTheme(std::optional<DWORD> value)
{
    if (!value) {
        deleteUserValue(kPersonalizeKey, L"AppsUseLightTheme");
        return;
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(&*value);
    writeUserValue(kPersonalizeKey, L"AppsUseLightTheme", REG_DWORD, std::vector<BYTE>(bytes, bytes + sizeof(DWORD)));
}

TEST(ColorSchemeWin, AppsUseLightThemeAndTheOverride)
{
    struct Case {
        std::optional<DWORD> value;
        const wchar_t* override;
        ColorScheme expected;
        const char* why;
    };
    const Case kCases[] = {
        {0, nullptr, ColorScheme::Dark, "0: apps are dark"},
        {1, nullptr, ColorScheme::Light, "1: apps are light"},
        {std::nullopt, nullptr, ColorScheme::Light, "absent: light"},
        {0, L"light", ColorScheme::Light, "the override wins over dark"},
        {1, L"dark", ColorScheme::Dark, "the override wins over light"},
        {0, L"DARK", ColorScheme::Dark, "another override value is ignored"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        setAppsUseLightTheme(c.value);
        ScopedEnvironment chosen(L"KAMURO_COLOR_SCHEME", c.override);
        EXPECT_EQ(nameOf(preferredColorScheme()), nameOf(c.expected));
    }
    setAppsUseLightTheme(std::nullopt);
}

} // namespace
} // namespace kamuro::host
