// The colour preference on Windows: the apps' mode switch of the
// personalisation settings, a DWORD that is 0 when apps are to be dark.

#include "host/color_scheme.h"

#include "host/environment.h"
#include "host/host_error.h"
#include "host/registry_win.h"

#include <cstring>

namespace kamuro::host {

namespace {

constexpr const wchar_t* kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kAppsUseLightTheme = L"AppsUseLightTheme";

ColorScheme systemColorScheme()
{
    try {
        const auto data = readUserValue(kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD);
        if (!data || data->size() != sizeof(DWORD)) return ColorScheme::Light;
        DWORD light = 1;
        std::memcpy(&light, data->data(), sizeof light);
        return light == 0 ? ColorScheme::Dark : ColorScheme::Light;
    } catch (const HostError&) {
        return ColorScheme::Light;
    }
}

} // namespace

ColorScheme preferredColorScheme()
{
    if (const auto chosen = colorSchemeOverride(environmentValue("KAMURO_COLOR_SCHEME"))) return *chosen;
    return systemColorScheme();
}

} // namespace kamuro::host
