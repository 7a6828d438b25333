// The portable part of the colour preference: the environment override.

#include "host/color_scheme.h"

namespace kamuro::host {

std::optional<ColorScheme> colorSchemeOverride(const std::optional<std::string>& value)
{
    if (value == "light") return ColorScheme::Light;
    if (value == "dark") return ColorScheme::Dark;
    return std::nullopt;
}

} // namespace kamuro::host
