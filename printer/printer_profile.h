#pragma once
// How labels are rendered for one printer, as the portal configures it.
// Normalisation turns any JSON value into a complete profile whose every
// number lies inside its range; it never fails.

#include <string>

#include <nlohmann/json.hpp>

#include "printer/printer_language.h"

namespace kamuro {

struct PrinterProfile {
    PrinterLanguage lang = PrinterLanguage::Tspl;
    int dpi = 203;      // 203 or 300
    int darkness = 8;   // 0 ... 15
    int speed = 3;      // 1 ... 8
    double offsetX = 0; // mm, -10 ... 10: image shifted right
    double offsetY = 0; // mm, -10 ... 10: image shifted down
    bool rotate180 = false;
    bool rotate90 = false;
    bool raster = false; // codes always drawn into the image
    bool invert = false; // TSPL/EZPL: bitmap bytes sent as they are
    double gap = 2;      // mm, 0 ... 10

    bool operator==(const PrinterProfile&) const = default;
};

PrinterProfile normalizePrinterProfile(const nlohmann::ordered_json& value);
// Keys in stored order: lang, dpi, darkness, speed, offsetX, offsetY,
// rotate180, rotate90, raster, invert, gap.
nlohmann::ordered_json printerProfileToJson(const PrinterProfile& profile);

} // namespace kamuro
