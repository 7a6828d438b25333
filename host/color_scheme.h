#pragma once
// The user's light or dark preference, which the window's style follows.
// Windows: AppsUseLightTheme under HKCU ...\Themes\Personalize (0 = dark).
// Linux: the desktop portal's org.freedesktop.appearance color-scheme
// (1 = prefers dark), asked over the session bus with a 500 ms limit.
// KAMURO_COLOR_SCHEME=light|dark overrides both (screenshots, tests).

#include <chrono>
#include <optional>
#include <string>

namespace kamuro::host {

enum class ColorScheme { Light, Dark };

// How long the desktop portal may take to answer before light is assumed.
inline constexpr std::chrono::milliseconds kColorSchemeQueryLimit{500};

// The scheme named by a KAMURO_COLOR_SCHEME value: exactly "light" or
// "dark"; any other value, or none, names nothing.
std::optional<ColorScheme> colorSchemeOverride(const std::optional<std::string>& value);

// The override when set, else the system's preference; Light whenever the
// system gives no clear answer. Never throws; returns within the query limit.
ColorScheme preferredColorScheme();

} // namespace kamuro::host
