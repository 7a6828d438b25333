#include "printer_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text.h"

namespace kamuro {

namespace {

using Json = nlohmann::ordered_json;

// The value of `key` when `object` is an object holding it; a value of any
// other kind reads as an empty object, so every field falls to its default.
const Json* field(const Json& object, std::string_view key)
{
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A finite JSON number; a number written as a text is not one.
std::optional<double> finiteNumber(const Json* value)
{
    if (!value || !value->is_number()) return std::nullopt;
    double number = value->get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

double clampedNumber(const Json& object, std::string_view key, double lo, double hi, double fallback)
{
    return std::clamp(finiteNumber(field(object, key)).value_or(fallback), lo, hi);
}

// Clamped first, then rounded: the result is always a whole number in range.
int clampedWhole(const Json& object, std::string_view key, int lo, int hi, int fallback)
{
    return static_cast<int>(roundHalfUp(clampedNumber(object, key, lo, hi, fallback)));
}

// Truthiness as the portal's configuration means it: true, a non-zero
// number, a non-empty text, any object or list. NaN is not true.
bool truthy(const Json* value)
{
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) {
        double number = value->get<double>();
        return number != 0 && !std::isnan(number);
    }
    if (value->is_string()) return !value->get_ref<const std::string&>().empty();
    return value->is_object() || value->is_array();
}

// Exactly one of the language words, else TSPL.
PrinterLanguage language(const Json& object)
{
    const Json* value = field(object, "lang");
    if (!value || !value->is_string()) return PrinterLanguage::Tspl;
    return enumFromText<PrinterLanguage>(value->get_ref<const std::string&>()).value_or(PrinterLanguage::Tspl);
}

int resolution(const Json& object)
{
    std::optional<double> dpi = finiteNumber(field(object, "dpi"));
    return dpi && *dpi == 300 ? 300 : 203;
}

// Whole numbers are stored without a fraction ("2", not "2.0"); negative
// zero is stored as 0.
Json storedNumber(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) return static_cast<std::int64_t>(value);
    return value;
}

} // namespace

PrinterProfile normalizePrinterProfile(const nlohmann::ordered_json& value)
{
    const PrinterProfile defaults;
    PrinterProfile profile;
    profile.lang = language(value);
    profile.dpi = resolution(value);
    profile.darkness = clampedWhole(value, "darkness", 0, 15, defaults.darkness);
    profile.speed = clampedWhole(value, "speed", 1, 8, defaults.speed);
    profile.offsetX = clampedNumber(value, "offsetX", -10, 10, defaults.offsetX);
    profile.offsetY = clampedNumber(value, "offsetY", -10, 10, defaults.offsetY);
    profile.rotate180 = truthy(field(value, "rotate180"));
    profile.rotate90 = truthy(field(value, "rotate90"));
    profile.raster = truthy(field(value, "raster"));
    profile.invert = truthy(field(value, "invert"));
    profile.gap = clampedNumber(value, "gap", 0, 10, defaults.gap);
    return profile;
}

nlohmann::ordered_json printerProfileToJson(const PrinterProfile& profile)
{
    return {{"lang", enumText(profile.lang)},
            {"dpi", profile.dpi},
            {"darkness", profile.darkness},
            {"speed", profile.speed},
            {"offsetX", storedNumber(profile.offsetX)},
            {"offsetY", storedNumber(profile.offsetY)},
            {"rotate180", profile.rotate180},
            {"rotate90", profile.rotate90},
            {"raster", profile.raster},
            {"invert", profile.invert},
            {"gap", storedNumber(profile.gap)}};
}

} // namespace kamuro
