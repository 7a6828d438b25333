#pragma once
// What a document needs to embed a TrueType face: its descriptor metrics and
// a subset holding only the glyphs the document shows. Both read the raw
// font file; shaping stays with fonts.h (shapeText), so embedded glyph ids
// are the ids that measureText measured.

#include <cstdint>
#include <span>
#include <string>

namespace kamuro {

// Face-wide metrics in font units, as a PDF font descriptor states them.
struct FaceMetrics {
    unsigned unitsPerEm = 0;
    int ascender = 0;       // above the baseline, positive
    int descender = 0;      // below the baseline, negative
    int capHeight = 0;      // height of flat capitals ("H")
    int xMin = 0, yMin = 0; // bounding box of all glyphs (head table)
    int xMax = 0, yMax = 0;
    double italicAngle = 0;     // degrees counterclockwise from vertical
    double weight = 400;        // 100 ... 900, 400 regular, 700 bold
    std::string postScriptName; // name table id 6; `name` when it has none
};

// Metrics of the TrueType file `bytes`. `name` (a file name) labels the
// failure: throws Failure when the bytes are not a usable TrueType face.
FaceMetrics faceMetrics(std::span<const std::uint8_t> bytes, const std::string& name);

// A TrueType file with the outlines of `glyphs` (and of glyph 0), every glyph
// kept at its id in the full face; the tables a text renderer does not need
// (layout, kerning) are left out. Throws Failure naming `name` when the face
// cannot be subset.
std::string subsetFace(std::span<const std::uint8_t> bytes, std::span<const std::uint32_t> glyphs,
                       const std::string& name);

} // namespace kamuro
