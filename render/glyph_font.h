#pragma once
// A parsed TrueType face: shaping with the face's default features, advance
// widths, and glyph outlines flattened once per glyph and kept with the
// face. Internal to render/: the fonts (fonts.cpp) and the text outlines
// (text_outline.cpp) are built on it.

#include <hb.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"
#include "fonts.h"
#include "geometry.h"
#include "limits.h"

namespace kamuro {

// One glyph's outline flattened into contours, in font units (y up). The
// flattening is affine-invariant, so it is done once per glyph and only the
// placement is computed per text.
struct GlyphOutline {
    std::vector<Point> points;
    std::vector<std::size_t> ends; // one past each contour's last point
};

struct BufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
using Buffer = std::unique_ptr<hb_buffer_t, BufferDeleter>;

// A parsed TrueType face at a scale of one font unit, with its glyph outlines
// flattened on first use. HarfBuzz objects are immutable once built, so one
// GlyphFont serves any number of threads; flattening an outline takes a lock.
class GlyphFont {
public:
    GlyphFont(std::span<const std::uint8_t> bytes, const std::string& name);
    ~GlyphFont();
    GlyphFont(const GlyphFont&) = delete;
    GlyphFont& operator=(const GlyphFont&) = delete;

    unsigned upem() const { return m_upem; }
    // The text shaped with the face's default features; glyph ids in
    // codepoint, positions in font units.
    Buffer shape(std::string_view text) const;
    hb_position_t advanceWidth(hb_codepoint_t glyph) const { return hb_font_get_glyph_h_advance(m_font, glyph); }
    // Sum of the advance widths of the shaped glyphs, in font units.
    double advanceSum(hb_buffer_t* shaped) const;
    // Calls visit(outline, p0, q0) for every shaped glyph in order, p0 and
    // q0 its origin along and above the baseline (font units scaled by k,
    // pen included); returns the number of outline points. Throws Failure,
    // before any visit, when they would be more than maxPoints.
    template <class Visit>
    std::size_t visitOutlines(hb_buffer_t* shaped, double k, double pen, std::size_t maxPoints, Visit visit) const;

private:
    // The outline of a glyph, flattened on first use. Read without a lock:
    // a slot is set once, after its outline is complete, and the outline
    // never changes or moves afterwards.
    const GlyphOutline& outline(hb_codepoint_t glyph) const
    {
        if (glyph >= m_outlines.size()) return m_noOutline; // no such glyph: nothing to draw
        const GlyphOutline* known = m_outlines[glyph].load(std::memory_order_acquire);
        return known != nullptr ? *known : flatten(glyph);
    }
    const GlyphOutline& flatten(hb_codepoint_t glyph) const;

    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    hb_draw_funcs_t* m_draw = nullptr;
    unsigned m_upem = 0;
    // Per glyph id: its outline once flattened, else null; the outlines
    // themselves are owned by m_flattened, which only flatten() changes,
    // under the lock.
    mutable std::vector<std::atomic<const GlyphOutline*>> m_outlines;
    mutable std::vector<std::unique_ptr<GlyphOutline>> m_flattened;
    mutable std::mutex m_flattenMutex;
    const GlyphOutline m_noOutline;
};

template <class Visit>
std::size_t GlyphFont::visitOutlines(hb_buffer_t* shaped, double k, double pen, std::size_t maxPoints,
                                     Visit visit) const
{
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(shaped, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(shaped, nullptr);
    // Outlines first, so that a text too large to draw is refused before its
    // polygons are made (texts arrive from the network in any length).
    std::vector<const GlyphOutline*> outlines(count);
    std::size_t points = 0;
    for (unsigned i = 0; i < count; ++i) {
        outlines[i] = &outline(infos[i].codepoint);
        points += outlines[i]->points.size();
    }
    if (points > maxPoints) throw Failure(limits::kTooComplexMessage);
    for (unsigned i = 0; i < count; ++i) {
        visit(*outlines[i], pen + positions[i].x_offset * k, positions[i].y_offset * k);
        pen += positions[i].x_advance * k;
    }
    return points;
}

// The regular or the bold face of the label fonts.
inline const GlyphFont& faceOf(const LabelFonts& fonts, bool bold)
{
    return bold ? *fonts.glyphs.bold : *fonts.glyphs.regular;
}

} // namespace kamuro
