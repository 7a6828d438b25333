#pragma once
// Embedding a label face in a PDF document: the glyphs the document shows,
// and the objects that carry them as a TrueType subset with a ToUnicode map.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fonts.h"
#include "pdf_objects.h"

namespace kamuro::pdf {

// One embedded face: the glyphs the document shows, with their advances and
// the characters each stands for (for the ToUnicode map).
struct FaceUse {
    bool bold = false;
    const char* fileName = "";
    const char* resourceName = "";
    int fontId = 0;                    // the Type0 font; 0 while unused
    std::vector<std::int32_t> advance; // by glyph id; -1 = not shown
    std::vector<std::string> text;     // by glyph id

    // Records `glyph` as shown, with its advance and (the first time) its
    // characters.
    void add(const ShapedGlyph& glyph);

    // The ids of the glyphs shown, ascending.
    std::vector<std::uint32_t> glyphs() const;
};

// Writes the five objects of one used face into `objects`: Type0 font (at
// face.fontId), CIDFontType2, descriptor, subset of the TrueType file
// `bytes` and ToUnicode map. Throws Failure when the face cannot be embedded.
void writeFace(PdfObjects& objects, const FaceUse& face, std::span<const std::uint8_t> bytes);

} // namespace kamuro::pdf
