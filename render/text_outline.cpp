// Text primitives as outline polygons: in millimetres for whoever asks,
// and straight into a fill's scan-line crossings for the raster.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fonts.h"
#include "glyph_font.h"
#include "polygon_fill.h"

namespace kamuro {

namespace {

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
        // The width only moves texts anchored in the middle or at the end.
        const bool middle = text.anchor == "middle", end = text.anchor == "end";
        const double width = middle || end ? font.advanceSum(shaped.get()) * k : 0.0;
        start = middle ? -width / 2 : end ? -width : 0.0;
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

// Eight bytes of 0 or 1 as the eight low bits of a word, byte i to bit i:
// the product moves bit 0 of byte i to bit 56 + i, and the terms that
// would collide there fall beyond bit 63 or below bit 56 without carrying.
std::uint64_t bitsOfBytes(const std::uint8_t* bytes)
{
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&word, bytes, sizeof word); // one load
    else
        for (int i = 0; i < 8; ++i) word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    return (word * 0x0102040810204080ULL) >> 56;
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
                m_changed.resize((n + 63) / 64 * 64);
            }
            // The points' y in a plain pass that the compiler turns into
            // vector code, then their keys.
            double* ys = m_ys.data();
            int* keys = m_keys.data();
            for (std::size_t j = 0; j < n; ++j) ys[j] = yOf(s(contour[j]));
            m_out.rowKeysOf(ys, keys, n);
            m_ys[n] = m_ys[0]; // the closing edge runs back to the first point
            m_keys[n] = m_keys[0];
            // Where the key changes, 64 points at a time without a branch
            // per point (which point comes next is anybody's guess): a byte
            // per point in vector code, then eight bytes to eight bits.
            std::uint8_t* changed = m_changed.data();
            for (std::size_t j = 0; j < n; ++j) changed[j] = keys[j] != keys[j + 1] ? 1 : 0;
            std::fill(changed + n, changed + (n + 63) / 64 * 64, std::uint8_t{0});
            for (std::size_t base = 0; base < n; base += 64) {
                std::uint64_t changes = 0;
                for (int byte = 0; byte < 8; ++byte) changes |= bitsOfBytes(changed + base + 8 * byte) << (8 * byte);
                for (; changes != 0; changes &= changes - 1) {
                    // The edge from point j to j + 1 (the first point again
                    // at n), its upper end first, chosen by index.
                    const std::size_t j = base + static_cast<std::size_t>(std::countr_zero(changes));
                    const bool down = m_keys[j] > m_keys[j + 1];
                    const std::size_t top = j + (down ? 1 : 0), bottom = j + (down ? 0 : 1);
                    const Point& topPoint = contour[top == n ? 0 : top];
                    const Point& bottomPoint = contour[bottom == n ? 0 : bottom];
                    m_out.orderedEdge({xOf(topPoint), m_ys[top]}, m_keys[top], {xOf(bottomPoint), m_ys[bottom]},
                                      m_keys[bottom], down ? ScanCrossings::kDown : 0);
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
    std::vector<double> m_ys; // per point of one contour, and its first again
    std::vector<int> m_keys;
    std::vector<std::uint8_t> m_changed; // per point, 1 where the key changes; whole words of 64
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
    outlineText(
        text, TextFrame(fonts, text),
        [](double x, double y) {
            return Point{x, y};
        },
        limits::kMaxDrawingPoints, out);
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

} // namespace kamuro
