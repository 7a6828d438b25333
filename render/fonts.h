#pragma once
// The two label fonts (DejaVu Sans Book and Bold, embedded in the program),
// text measuring, text outlines for the raster, and the two fitting rules.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry.h"
#include "label_layout.h"

namespace kamuro {

class GlyphFont;     // a parsed face: shaping, advances, outlines (fonts.cpp)
class ScanCrossings; // the scan-line crossings of a polygon fill (polygon_fill.h)

struct LabelFonts {
    struct Glyphs {
        std::unique_ptr<GlyphFont> regular;
        std::unique_ptr<GlyphFont> bold;
    } glyphs;
    struct Raw {
        std::span<const std::uint8_t> regular; // TrueType file bytes,
        std::span<const std::uint8_t> bold;    // owned by the caller/program
    } raw;

    // Parses two TrueType files. Throws Failure when either cannot be parsed.
    static std::unique_ptr<LabelFonts> fromBytes(std::span<const std::uint8_t> regular,
                                                 std::span<const std::uint8_t> bold);
    ~LabelFonts();
};

// The process's one LabelFonts, parsed from the embedded files on first use.
// Concurrent first callers share the one load; a failed load throws the same
// Failure on every call and is never retried.
const LabelFonts& loadLabelFonts();

// Sum of the shaped glyphs' advance widths (no kerning) in mm at `size` mm.
double measureText(const LabelFonts& fonts, std::string_view text, double size, bool bold);

// One glyph of a shaped text, for writers that embed the face (PDF).
struct ShapedGlyph {
    std::uint32_t glyph = 0; // glyph id in the face
    int advance = 0;         // advance width in font units, no kerning
    std::string text;        // the characters it stands for (UTF-8); empty for
                             // the second and later glyphs of one cluster
};

// `text` shaped exactly as measureText shapes it, glyphs in visual order:
// the advances sum to measureText's width times unitsPerEm / size.
std::vector<ShapedGlyph> shapeText(const LabelFonts& fonts, std::string_view text, bool bold);
// Font units per em of the regular or bold face.
unsigned unitsPerEm(const LabelFonts& fonts, bool bold);

// Closed outline polygons of a text primitive, in label millimetres (y up).
std::vector<Polygon> textOutline(const LabelFonts& fonts, const TextPrim& text);
// The same polygons added to a fill's crossings (or a list) with every point
// mapped to dots by `toDots`; returns how many points they have. Throws
// Failure, before adding any, when there would be more than `maxPoints`.
std::size_t appendTextOutline(const LabelFonts& fonts, const TextPrim& text, const LabelToDots& toDots,
                              std::size_t maxPoints, ScanCrossings& out);
std::size_t appendTextOutline(const LabelFonts& fonts, const TextPrim& text, const LabelToDots& toDots,
                              std::size_t maxPoints, PolygonList& out);

// (text, size, bold) -> width in mm.
using MeasureFn = std::function<double(std::string_view text, double size, bool bold)>;

// The size at which `text` fits `maxWidth`, never below 1.5 mm.
double fitFontSize(const MeasureFn& measure, std::string_view text, double size, double maxWidth, bool bold);
// `text`, or its longest prefix (UTF-16 units) that fits with "…", or "".
std::string fitText(const MeasureFn& measure, std::string_view text, double size, double maxWidth, bool bold);

} // namespace kamuro
