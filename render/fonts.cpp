#include "fonts.h"

#include <hb.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "failure.h"
#include "limits.h"
#include "polygon_fill.h"
#include "core/text.h"

// The two DejaVu faces, compiled into the program by render/CMakeLists.txt.
extern const unsigned char kDejaVuSans[];
extern const std::size_t kDejaVuSansSize;
extern const unsigned char kDejaVuSansBold[];
extern const std::size_t kDejaVuSansBoldSize;

namespace kamuro {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026, one UTF-16 unit
constexpr double kSmallestFittedSize = 1.5;        // mm

// One glyph's outline flattened into contours, in font units (y up). The
// flattening is affine-invariant, so it is done once per glyph and only the
// placement is computed per text.
struct GlyphOutline {
    std::vector<Point> points;
    std::vector<std::size_t> ends;  // one past each contour's last point
};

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
            m_contour.push_back({a * s.x + b * c1.x + c * c2.x + d * e.x,
                                 a * s.y + b * c1.y + c * c2.y + d * e.y});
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
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y,
           void*) { builderOf(data).quadraticTo({cx, cy}, {x, y}); },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        funcs,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
           float c2y, float x, float y, void*) {
            builderOf(data).cubicTo({c1x, c1y}, {c2x, c2y}, {x, y});
        },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        funcs,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { builderOf(data).closePath(); },
        nullptr, nullptr);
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

struct BufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};
using Buffer = std::unique_ptr<hb_buffer_t, BufferDeleter>;

} // namespace

// A parsed TrueType face at a scale of one font unit, with its glyph outlines
// flattened on first use. HarfBuzz objects are immutable once built, so one
// GlyphFont serves any number of threads; the outline cache has its own lock.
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
    hb_position_t advanceWidth(hb_codepoint_t glyph) const
    {
        return hb_font_get_glyph_h_advance(m_font, glyph);
    }
    // Sum of the advance widths of the shaped glyphs, in font units.
    double advanceSum(hb_buffer_t* shaped) const;
    // Calls visit(outline, p0, q0) for every shaped glyph in order, p0 and
    // q0 its origin along and above the baseline (font units scaled by k,
    // pen included); returns the number of outline points. Throws Failure,
    // before any visit, when they would be more than maxPoints.
    template <class Visit>
    std::size_t visitOutlines(hb_buffer_t* shaped, double k, double pen, std::size_t maxPoints, Visit visit) const;

private:
    const GlyphOutline& outlineLocked(hb_codepoint_t glyph) const;

    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    hb_draw_funcs_t* m_draw = nullptr;
    unsigned m_upem = 0;
    mutable std::mutex m_cacheMutex;
    mutable std::unordered_map<hb_codepoint_t, GlyphOutline> m_cache;
};

GlyphFont::GlyphFont(std::span<const std::uint8_t> bytes, const std::string& name)
{
    if (!isTrueTypeFile(bytes) || bytes.size() > UINT_MAX)
        throw Failure("font: cannot read " + name + ": not a TrueType font file");
    m_blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY,
                            nullptr, nullptr);
    m_face = hb_face_create(m_blob, 0);
    m_upem = hb_face_get_upem(m_face);
    const bool usable = hb_face_get_glyph_count(m_face) > 0 &&
                        hasTable(m_face, HB_TAG('h', 'e', 'a', 'd')) &&
                        hasTable(m_face, HB_TAG('g', 'l', 'y', 'f')) &&
                        hasTable(m_face, HB_TAG('h', 'm', 't', 'x'));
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
        while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        if (n == 0) n = std::min(text.size(), kPiece);
        hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(n), 0, static_cast<int>(n));
        text.remove_prefix(n);
    }
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(m_font, buffer.get(), nullptr, 0);
    if (!hb_buffer_allocation_successful(buffer.get()))
        throw Failure("font: out of memory shaping a text of " + std::to_string(bytes) +
                      " bytes");
    return buffer;
}

double GlyphFont::advanceSum(hb_buffer_t* shaped) const
{
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(shaped, &count);
    double sum = 0;
    for (unsigned i = 0; i < count; ++i) sum += advanceWidth(infos[i].codepoint);
    return sum;
}

const GlyphOutline& GlyphFont::outlineLocked(hb_codepoint_t glyph) const
{
    auto [it, inserted] = m_cache.try_emplace(glyph);
    if (inserted) {
        OutlineBuilder builder(it->second);
        hb_font_get_glyph_shape(m_font, glyph, m_draw, &builder);
        builder.finish();
    }
    return it->second;
}

template <class Visit>
std::size_t GlyphFont::visitOutlines(hb_buffer_t* shaped, double k, double pen, std::size_t maxPoints,
                                     Visit visit) const
{
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(shaped, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(shaped, nullptr);
    // Outlines first, so that a text too large to draw is refused before its
    // polygons are made (texts arrive from the network in any length). The
    // lock covers the look-ups only: map nodes never move, and an outline is
    // never changed once in the map, so other threads may add glyphs while
    // this one reads its own.
    std::vector<const GlyphOutline*> outlines(count);
    std::size_t points = 0;
    {
        std::lock_guard lock(m_cacheMutex);
        for (unsigned i = 0; i < count; ++i) {
            outlines[i] = &outlineLocked(infos[i].codepoint);
            points += outlines[i]->points.size();
        }
    }
    if (points > maxPoints) throw Failure(limits::kTooComplexMessage);
    for (unsigned i = 0; i < count; ++i) {
        visit(*outlines[i], pen + positions[i].x_offset * k, positions[i].y_offset * k);
        pen += positions[i].x_advance * k;
    }
    return points;
}

std::unique_ptr<LabelFonts> LabelFonts::fromBytes(std::span<const std::uint8_t> regular,
                                                  std::span<const std::uint8_t> bold)
{
    auto fonts = std::make_unique<LabelFonts>();
    fonts->glyphs.regular = std::make_unique<GlyphFont>(regular, "DejaVuSans.ttf");
    fonts->glyphs.bold = std::make_unique<GlyphFont>(bold, "DejaVuSans-Bold.ttf");
    fonts->raw.regular = regular;
    fonts->raw.bold = bold;
    return fonts;
}

LabelFonts::~LabelFonts() = default;

const LabelFonts& loadLabelFonts()
{
    // Either the fonts or the text of the failure that stopped them; built
    // once under the static-initialisation guard, so concurrent first callers
    // wait for the one load and nobody retries a failed one.
    struct Outcome {
        std::unique_ptr<LabelFonts> fonts;
        std::string error;
    };
    static const Outcome outcome = [] {
        Outcome result;
        try {
            result.fonts = LabelFonts::fromBytes(
                {reinterpret_cast<const std::uint8_t*>(kDejaVuSans), kDejaVuSansSize},
                {reinterpret_cast<const std::uint8_t*>(kDejaVuSansBold), kDejaVuSansBoldSize});
        } catch (const std::exception& e) {
            result.error = e.what();
        }
        return result;
    }();
    if (!outcome.fonts) throw Failure(outcome.error);
    return *outcome.fonts;
}

namespace {

const GlyphFont& faceOf(const LabelFonts& fonts, bool bold)
{
    return bold ? *fonts.glyphs.bold : *fonts.glyphs.regular;
}

// Baseline direction for a text primitive's rot; any other angle runs as 0.
Point baselineDirection(int rot)
{
    switch (rot) {
    case 90: return {0, 1};
    case 180: return {-1, 0};
    case 270: return {0, -1};
    default: return {1, 0};
    }
}

} // namespace

double measureText(const LabelFonts& fonts, std::string_view text, double size, bool bold)
{
    const GlyphFont& font = faceOf(fonts, bold);
    const Buffer shaped = font.shape(text);
    return font.advanceSum(shaped.get()) / font.upem() * size;
}

std::vector<ShapedGlyph> shapeText(const LabelFonts& fonts, std::string_view text, bool bold)
{
    const GlyphFont& font = faceOf(fonts, bold);
    const Buffer shaped = font.shape(text);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(shaped.get(), &count);
    // Clusters are byte offsets into the text; a cluster's characters run to
    // the next larger cluster value, whatever the visual order of the glyphs.
    auto clusterOf = [&](unsigned i) {
        return std::min<std::size_t>(infos[i].cluster, text.size());
    };
    std::vector<std::size_t> starts(count);
    for (unsigned i = 0; i < count; ++i) starts[i] = clusterOf(i);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<ShapedGlyph> glyphs(count);
    std::vector<bool> given(starts.size(), false);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t begin = clusterOf(i);
        const auto at = std::lower_bound(starts.begin(), starts.end(), begin);
        const std::size_t slot = static_cast<std::size_t>(at - starts.begin());
        const std::size_t end = slot + 1 < starts.size() ? starts[slot + 1] : text.size();
        glyphs[i].glyph = infos[i].codepoint;
        glyphs[i].advance = font.advanceWidth(infos[i].codepoint);
        if (!given[slot]) {
            glyphs[i].text.assign(text.substr(begin, end - begin));
            given[slot] = true;
        }
    }
    return glyphs;
}

unsigned unitsPerEm(const LabelFonts& fonts, bool bold) { return faceOf(fonts, bold).upem(); }

namespace {

// A text primitive ready to be outlined: its shaped glyphs, the scale k
// (mm per font unit), the start of the pen along the baseline, and the
// baseline (b) and up (u) directions.
struct TextFrame {
    const GlyphFont& font;
    Buffer shaped;
    double k;
    double start;
    Point b, u;

    TextFrame(const LabelFonts& fonts, const TextPrim& text)
        : font(faceOf(fonts, text.bold)), shaped(font.shape(text.s)), k(text.size / font.upem())
    {
        const double width = font.advanceSum(shaped.get()) * k;
        start = text.anchor == "middle" ? -width / 2 : text.anchor == "end" ? -width : 0.0;
        b = baselineDirection(text.rot);
        u = {-b.y, b.x};
    }
};

// The outline of a text primitive point by point into `out`, each point in
// label millimetres passed through `map`.
template <class Map, class Out>
std::size_t outlineText(const TextPrim& text, const TextFrame& frame, Map map, std::size_t maxPoints, Out& out)
{
    const double k = frame.k;
    const Point b = frame.b, u = frame.u;
    // p along the baseline, q above it, from the reference point.
    auto place = [&](double p, double q) { return map(text.x + p * b.x + q * u.x, text.y + p * b.y + q * u.y); };
    return frame.font.visitOutlines(frame.shaped.get(), k, frame.start, maxPoints,
                                    [&](const GlyphOutline& outline, double p0, double q0) {
                                        std::size_t begin = 0;
                                        for (std::size_t end : outline.ends) {
                                            for (std::size_t j = begin; j < end; ++j) {
                                                const Point& g = outline.points[j];
                                                out.point(place(p0 + g.x * k, q0 + g.y * k));
                                            }
                                            out.close();
                                            begin = end;
                                        }
                                    });
}

// The same outline straight into a fill's crossings, for a text whose
// numbers are moderate. Its baseline runs along an axis, so of the terms
// of a point's position one of b and u contributes a product with zero:
// with every number finite that product is a zero, and adding it changes
// nothing (at most the sign of a zero result, which no later step sees).
// So a point's y in dots is (h - (y + s c)) d with s one glyph coordinate
// scaled (q above the baseline for rotations 0 and 180, p along it for 90
// and 270), and its x is (x + t e) d with t the other one: the very values
// outlineText computes, at a fraction of the cost. Each point's key takes
// its y alone; x is worked out only for the ends of edges that cross a
// scan line, a few in a glyph.
class TextCrossings {
public:
    TextCrossings(const TextPrim& text, const TextFrame& frame, const LabelToDots& toDots, ScanCrossings& out)
        : m_out(out), m_k(frame.k), m_d(toDots.dotsPerMm), m_h(toDots.labelHeight), m_x(text.x), m_y(text.y),
          m_across(frame.b.y == 0), m_c(m_across ? frame.u.y : frame.b.y), m_e(m_across ? frame.b.x : frame.u.x)
    {
    }

    // Rotation 0 or 180: y from q, x from p; else the other way round.
    bool across() const { return m_across; }

    // One glyph with its origin p0 along and q0 above the baseline.
    template <bool kAcross>
    void glyph(const GlyphOutline& outline, double p0, double q0)
    {
        const double k = m_k;
        const double sBase = kAcross ? q0 : p0, tBase = kAcross ? p0 : q0;
        auto s = [&](const Point& g) { return sBase + (kAcross ? g.y : g.x) * k; };
        auto t = [&](const Point& g) { return tBase + (kAcross ? g.x : g.y) * k; };
        auto xOf = [&](const Point& g) { return (m_x + t(g) * m_e) * m_d; };
        std::size_t begin = 0;
        for (std::size_t end : outline.ends) {
            const Point* contour = outline.points.data() + begin;
            const std::size_t n = end - begin;
            begin = end;
            if (m_ys.size() < n + 1) {
                m_ys.resize(n + 1);
                m_keys.resize(n + 1);
            }
            for (std::size_t j = 0; j < n; ++j) {
                m_ys[j] = yOf(s(contour[j]));
                m_keys[j] = m_out.rowKeyOf(m_ys[j]);
            }
            m_ys[n] = m_ys[0];  // the closing edge runs back to the first point
            m_keys[n] = m_keys[0];
            // Where the key changes, 64 points at a time without a branch
            // per point: which point comes next is anybody's guess.
            for (std::size_t base = 0; base < n; base += 64) {
                const std::size_t stop = std::min(n, base + 64);
                std::uint64_t changes = 0;
                for (std::size_t j = base; j < stop; ++j)
                    changes |= static_cast<std::uint64_t>(m_keys[j] != m_keys[j + 1]) << (j - base);
                for (; changes != 0; changes &= changes - 1) {
                    const std::size_t j = base + static_cast<std::size_t>(std::countr_zero(changes));
                    const std::size_t next = j + 1 < n ? j + 1 : 0;
                    m_out.edge({xOf(contour[j]), m_ys[j]}, m_keys[j], {xOf(contour[next]), m_ys[j + 1]}, m_keys[j + 1]);
                }
            }
        }
    }

private:
    double yOf(double s) const { return (m_h - (m_y + s * m_c)) * m_d; }

    ScanCrossings& m_out;
    const double m_k, m_d, m_h, m_x, m_y;
    const bool m_across;
    const double m_c, m_e;
    std::vector<double> m_ys;  // per point of one contour, and its first again
    std::vector<int> m_keys;
};

std::size_t crossingsOfText(const TextPrim& text, const TextFrame& frame, const LabelToDots& toDots,
                            std::size_t maxPoints, ScanCrossings& out)
{
    TextCrossings crossings(text, frame, toDots, out);
    return frame.font.visitOutlines(frame.shaped.get(), frame.k, frame.start, maxPoints,
                                    [&](const GlyphOutline& outline, double p0, double q0) {
                                        if (crossings.across())
                                            crossings.glyph<true>(outline, p0, q0);
                                        else
                                            crossings.glyph<false>(outline, p0, q0);
                                    });
}

// Numbers small enough that no product or sum of a point's position
// overflows: the condition for crossingsOfText.
bool moderate(const TextPrim& text, const TextFrame& frame)
{
    return std::abs(frame.k) <= 1e3 && std::abs(frame.start) <= 1e12 && std::abs(text.x) <= 1e9 &&
           std::abs(text.y) <= 1e9;
}

} // namespace

std::vector<Polygon> textOutline(const LabelFonts& fonts, const TextPrim& text)
{
    PolygonList out;
    outlineText(text, TextFrame(fonts, text), [](double x, double y) { return Point{x, y}; }, limits::kMaxDrawingPoints,
                out);
    return out.take();
}

std::size_t appendTextOutline(const LabelFonts& fonts, const TextPrim& text, const LabelToDots& toDots,
                              std::size_t maxPoints, ScanCrossings& out)
{
    const TextFrame frame(fonts, text);
    if (moderate(text, frame)) return crossingsOfText(text, frame, toDots, maxPoints, out);
    return outlineText(text, frame, toDots, maxPoints, out);
}

std::size_t appendTextOutline(const LabelFonts& fonts, const TextPrim& text, const LabelToDots& toDots,
                              std::size_t maxPoints, PolygonList& out)
{
    return outlineText(text, TextFrame(fonts, text), toDots, maxPoints, out);
}

double fitFontSize(const MeasureFn& measure, std::string_view text, double size, double maxWidth,
                   bool bold)
{
    const double width = measure(text, size, bold);
    if (width <= maxWidth) return size;
    const double fitted = size * maxWidth / width;
    // Written so that a NaN from odd input also lands on the floor.
    return fitted > kSmallestFittedSize ? fitted : kSmallestFittedSize;
}

std::string fitText(const MeasureFn& measure, std::string_view text, double size, double maxWidth,
                    bool bold)
{
    if (measure(text, size, bold) <= maxWidth) return std::string(text);
    std::size_t lo = 0;
    std::size_t hi = utf16Length(text);
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo + 1) / 2;  // ceil((lo + hi) / 2) without overflow
        if (measure(utf16Prefix(text, mid) + kEllipsis, size, bold) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo > 0 ? utf16Prefix(text, lo) + kEllipsis : std::string();
}

} // namespace kamuro
