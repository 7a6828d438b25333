#pragma once
// One laid-out label in millimetres: origin bottom-left, y upward, angles in
// degrees counterclockwise. Layouts arrive from the portal as JSON; reading
// one checks every key the renderers rely on and fails with a message that
// names the key.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "geometry.h"

namespace kamuro {

struct TextPrim {
    double x = 0, y = 0; // reference point on the baseline
    std::string s;       // UTF-8
    double size = 0;     // em height, mm
    bool bold = false;
    std::string anchor; // "middle", "end"; anything else starts at x
    int rot = 0;        // 0, 90, 180, 270; other values draw as 0

    bool operator==(const TextPrim&) const = default;
};

struct LinePrim {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double w = 0;      // stroke width, mm
    bool dash = false; // 0.8 mm dashes, 0.6 mm gaps, from (x1, y1)

    bool operator==(const LinePrim&) const = default;
};

struct RectPrim {
    double x = 0, y = 0, w = 0, h = 0; // lower-left corner and size
    bool fill = false;
    std::optional<double> lw; // outline width, default 0.2 mm
    std::string k;            // "bar" / "qr": a code module rectangle

    bool operator==(const RectPrim&) const = default;
};

struct CirclePrim {
    double x = 0, y = 0, r = 0;
    bool fill = false;
    std::optional<double> lw; // ring width, default 0.2 mm

    bool operator==(const CirclePrim&) const = default;
};

struct PolyPrim {
    std::vector<Point> pts; // closed; at least three points
    bool fill = false;

    bool operator==(const PolyPrim&) const = default;
};

using LabelPrimitive = std::variant<TextPrim, LinePrim, RectPrim, CirclePrim, PolyPrim>;

struct BarcodePlacement {
    double x = 0, y = 0; // left edge of the first bar, foot of the bars
    double w = 0, h = 0; // symbol width, bar height
    double module = 0;   // one module, mm
    std::string data;

    bool operator==(const BarcodePlacement&) const = default;
};

struct QrPlacement {
    double x = 0, y = 0; // lower-left corner of the square
    double size = 0;     // side, mm
    int n = 0;           // modules per side
    std::string data;

    bool operator==(const QrPlacement&) const = default;
};

struct CodePlacement {
    std::optional<BarcodePlacement> bar;
    std::optional<QrPlacement> qr;

    bool operator==(const CodePlacement&) const = default;
};

struct LabelLayout {
    double w = 0, h = 0;
    std::vector<LabelPrimitive> prims; // painting order
    bool compact = false;              // informative
    double module = 0;                 // informative
    CodePlacement codes;

    bool operator==(const LabelLayout&) const = default;
};

// Reads a layout from its JSON form. Unknown keys are ignored, null counts as
// absent, a primitive of unknown kind is skipped. Throws Failure naming the
// key for a missing or mistyped required key, and for a size that is not a
// finite number in (0, 1000] mm.
LabelLayout layoutFromJson(const nlohmann::ordered_json& json);
// The JSON form, keys in the documented order, absent optionals left out.
nlohmann::ordered_json layoutToJson(const LabelLayout& layout);

// "58x40" -> (58, 40); anything without two decimal numbers around a
// lower-case x yields nothing.
std::optional<std::pair<double, double>> parseLabelSize(std::string_view text);

// A copy without the code module rectangles (every "rect" with a non-empty k).
LabelLayout stripModuleRects(const LabelLayout& layout);

} // namespace kamuro
