#pragma once
// Label layouts as a PDF document: vectors for the drawing, the two label
// faces embedded as glyph subsets so every character prints as laid out.

#include <string>
#include <vector>

#include "fonts.h"
#include "label_layout.h"

namespace kamuro {

// The bytes of one PDF document holding `layouts` in list order. `pageMode`
// "label": one page of the layout's own size per layout; any other value:
// A4 sheets, layouts tiled from the top left with grey dashed cutting frames.
// Text is measured and drawn with the glyphs of `fonts` (advance widths, no
// kerning), so a drawn text is exactly as wide as measureText says. Throws
// Failure when a face cannot be embedded, and Failure("pdf: there are no labels
// to write") for an empty list: a document needs at least one page.
std::string renderPdf(const std::vector<LabelLayout>& layouts, const LabelFonts& fonts, const std::string& pageMode,
                      const std::string& title = "KAMURO");

} // namespace kamuro
