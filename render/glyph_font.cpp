#include "glyph_font.h"

#include <climits>

namespace kamuro {

namespace {

// Turns HarfBuzz's move/line/quadratic/cubic/close stream into contours.
// Contours of two points or fewer enclose nothing and are dropped.
class OutlineBuilder {
public:
    explicit OutlineBuilder(GlyphOutline& out) : m_out(out) {}

    void moveTo(Point p)
    {
        finishContour();
        m_contour.push_back(p);
        m_current = p;
        m_start = p;
    }
    void lineTo(Point p)
    {
        m_contour.push_back(p);
        m_current = p;
    }
    void quadraticTo(Point c, Point e)
    {
        const Point s = m_current;
        for (int i = 1; i <= 6; ++i) {
            const double t = i / 6.0, r = 1 - t;
            const double a = r * r, b = 2 * r * t, d = t * t;
            m_contour.push_back({a * s.x + b * c.x + d * e.x, a * s.y + b * c.y + d * e.y});
        }
        m_current = e;
    }
    void cubicTo(Point c1, Point c2, Point e)
    {
        const Point s = m_current;
        for (int i = 1; i <= 8; ++i) {
            const double t = i / 8.0, r = 1 - t;
            const double a = r * r * r, b = 3 * r * r * t, c = 3 * r * t * t, d = t * t * t;
            m_contour.push_back({a * s.x + b * c1.x + c * c2.x + d * e.x, a * s.y + b * c1.y + c * c2.y + d * e.y});
        }
        m_current = e;
    }
    void closePath()
    {
        finishContour();
        m_current = m_start;
    }
    // Called once the glyph has been walked.
    void finish() { finishContour(); }

private:
    void finishContour()
    {
        if (m_contour.size() > 2) {
            m_out.points.insert(m_out.points.end(), m_contour.begin(), m_contour.end());
            m_out.ends.push_back(m_out.points.size());
        }
        m_contour.clear();
    }

    GlyphOutline& m_out;
    std::vector<Point> m_contour;
    Point m_current;
    Point m_start;
};

OutlineBuilder& builderOf(void* data) { return *static_cast<OutlineBuilder*>(data); }

hb_draw_funcs_t* createDrawFuncs()
{
    hb_draw_funcs_t* funcs = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
            builderOf(data).moveTo({x, y});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
            builderOf(data).lineTo({x, y});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
            builderOf(data).quadraticTo({cx, cy}, {x, y});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x, float y,
           void*) {
            builderOf(data).cubicTo({c1x, c1y}, {c2x, c2y}, {x, y});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        funcs, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { builderOf(data).closePath(); }, nullptr,
        nullptr);
    hb_draw_funcs_make_immutable(funcs);
    return funcs;
}

bool isTrueTypeFile(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 12) return false;
    const bool version1 = bytes[0] == 0 && bytes[1] == 1 && bytes[2] == 0 && bytes[3] == 0;
    const bool versionTrue = bytes[0] == 't' && bytes[1] == 'r' && bytes[2] == 'u' && bytes[3] == 'e';
    return version1 || versionTrue;
}

bool hasTable(hb_face_t* face, hb_tag_t tag)
{
    hb_blob_t* table = hb_face_reference_table(face, tag);
    const bool present = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return present;
}

} // namespace

GlyphFont::GlyphFont(std::span<const std::uint8_t> bytes, const std::string& name)
{
    if (!isTrueTypeFile(bytes) || bytes.size() > UINT_MAX)
        throw Failure("font: cannot read " + name + ": not a TrueType font file");
    m_blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                            HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    m_face = hb_face_create(m_blob, 0);
    m_upem = hb_face_get_upem(m_face);
    const bool usable = hb_face_get_glyph_count(m_face) > 0 && hasTable(m_face, HB_TAG('h', 'e', 'a', 'd')) &&
                        hasTable(m_face, HB_TAG('g', 'l', 'y', 'f')) && hasTable(m_face, HB_TAG('h', 'm', 't', 'x'));
    if (!usable) {
        hb_face_destroy(m_face);
        hb_blob_destroy(m_blob);
        throw Failure("font: cannot read " + name + ": no TrueType glyphs");
    }
    hb_face_make_immutable(m_face);
    m_font = hb_font_create(m_face);
    const int scale = static_cast<int>(m_upem);
    hb_font_set_scale(m_font, scale, scale);
    hb_font_make_immutable(m_font);
    m_draw = createDrawFuncs();
    m_outlines = std::vector<std::atomic<const GlyphOutline*>>(hb_face_get_glyph_count(m_face));
}

GlyphFont::~GlyphFont()
{
    hb_draw_funcs_destroy(m_draw);
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
    hb_blob_destroy(m_blob);
}

Buffer GlyphFont::shape(std::string_view text) const
{
    Buffer buffer(hb_buffer_create());
    const std::size_t bytes = text.size();
    // hb_buffer_add_utf8 takes an int length: a longer text goes in pieces
    // cut at character boundaries.
    constexpr std::size_t kPiece = INT_MAX - 4;
    while (!text.empty()) {
        std::size_t n = std::min(text.size(), kPiece);
        while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        if (n == 0) n = std::min(text.size(), kPiece);
        hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(n), 0, static_cast<int>(n));
        text.remove_prefix(n);
    }
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(m_font, buffer.get(), nullptr, 0);
    if (!hb_buffer_allocation_successful(buffer.get()))
        throw Failure("font: out of memory shaping a text of " + std::to_string(bytes) + " bytes");
    return buffer;
}

double GlyphFont::advanceSum(hb_buffer_t* shaped) const
{
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(shaped, &count);
    if (count == 0) return 0;
    // All advances in one call: a call per glyph costs HarfBuzz's look-up
    // of the font's functions each time.
    std::vector<hb_position_t> advances(count);
    hb_font_get_glyph_h_advances(m_font, count, &infos[0].codepoint, sizeof(hb_glyph_info_t), advances.data(),
                                 sizeof(hb_position_t));
    double sum = 0;
    for (hb_position_t advance : advances) sum += advance;
    return sum;
}

const GlyphOutline& GlyphFont::flatten(hb_codepoint_t glyph) const
{
    std::lock_guard lock(m_flattenMutex);
    if (const GlyphOutline* known = m_outlines[glyph].load(std::memory_order_relaxed)) return *known;
    auto outline = std::make_unique<GlyphOutline>();
    OutlineBuilder builder(*outline);
    hb_font_get_glyph_shape(m_font, glyph, m_draw, &builder);
    builder.finish();
    m_flattened.push_back(std::move(outline));
    m_outlines[glyph].store(m_flattened.back().get(), std::memory_order_release);
    return *m_flattened.back();
}

} // namespace kamuro
