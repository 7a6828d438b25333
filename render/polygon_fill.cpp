// The scanline fill under the non-zero winding rule, summed over all
// polygons of one call.
//
// The rule: on the scan line through a row's dot centres, the crossings of
// all edges sorted by x (equal x in collection order); a dot is black when
// its centre lies between two neighbouring crossings, a centre on a crossing
// included, and the directions of the crossings up to the left one do not
// sum to zero.
//
// Sorting is not needed to apply it. A crossing at x counts for the dots
// right of it, those from floor(x - 0.5) + 1 on, so it is kept as that dot
// and its direction; a row adds each crossing's direction at its dot, and
// the winding of every dot is a running sum along the row. A bit per dot
// marks where something was added, and the row is walked from mark to mark,
// a word of 64 dots at a time: the cost is the crossings plus the row's
// width / 64.
//
// Only a crossing exactly on a dot centre is special: the spans on both
// sides of it and between it and other crossings on the same centre all
// reach that dot. The dot is black when the sum before them is not zero
// (the span that ends there sets it), when two or more lie on it (each
// crossing moves the sum by one, so between the first two it is not zero
// if it was zero before), or when the sum after them is not zero and
// another crossing follows. Which of them comes first thus never matters,
// and such crossings are only kept apart and grouped by dot.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "polygon_fill.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace kamuro {

namespace {

// A crossing that lies exactly on the centre of dot `dot`.
struct CentreCrossing {
    int dot;
    int dir;

    bool operator<(const CentreCrossing& other) const { return dot < other.dot; }
};

// One scan row: its crossings are added, then the row is set.
class RowWinding {
public:
    explicit RowWinding(int width)
        : m_delta(static_cast<std::size_t>(width) + 1, 0), m_marks((static_cast<std::size_t>(width) + 64) / 64, 0)
    {
    }

    void add(ScanCrossings::Crossing crossing)
    {
        const auto at = static_cast<int>(crossing & ScanCrossings::kDotBits);
        const int dir = (crossing & ScanCrossings::kDown) ? -1 : +1;
        m_delta[static_cast<std::size_t>(at)] += dir;
        m_marks[static_cast<std::size_t>(at) >> 6] |= std::uint64_t{1} << (at & 63);
        if (crossing & ScanCrossings::kOnCentre) m_centres.push_back({at - 1, dir});
    }

    // Only rows with crossings on a centre need to know what lies right of
    // it: the rightmost crossing's dot, and whether one there lies right of
    // the centre before it (all do but those on that centre). Called with
    // each of the row's crossings again.
    bool hasCentres() const { return !m_centres.empty(); }
    void rightmost(ScanCrossings::Crossing crossing)
    {
        const auto at = static_cast<int>(crossing & ScanCrossings::kDotBits);
        const bool right = (crossing & ScanCrossings::kOnCentre) == 0;
        m_rightOfCentre = at > m_rightmost ? right : m_rightOfCentre || (at == m_rightmost && right);
        m_rightmost = std::max(m_rightmost, at);
    }

    // Sets the row's black dots and makes the winding ready for the next row.
    void finish(std::uint8_t* line)
    {
        if (!m_centres.empty()) std::sort(m_centres.begin(), m_centres.end());
        std::size_t centre = 0;
        int sum = 0, from = 0;
        for (std::size_t word = 0; word < m_marks.size(); ++word) {
            for (std::uint64_t bits = m_marks[word]; bits != 0; bits &= bits - 1) {
                const int at = static_cast<int>(word * 64) + std::countr_zero(bits);
                if (sum != 0 && from < at) setRowDots(line, from, at);
                if (centre < m_centres.size() && m_centres[centre].dot == at - 1) centre = onCentre(line, centre, sum);
                sum += m_delta[static_cast<std::size_t>(at)];
                m_delta[static_cast<std::size_t>(at)] = 0;
                from = at;
            }
            m_marks[word] = 0;
        }
        m_centres.clear();
        m_rightmost = -1;
        m_rightOfCentre = false;
    }

private:
    // Whether a crossing lies right of the centre of dot `dot`.
    bool crossedRightOf(int dot) const { return m_rightmost > dot + 1 || (m_rightmost == dot + 1 && m_rightOfCentre); }

    // The crossings on one dot's centre, from m_centres[first] on (see the
    // top of this file). Returns the index past them.
    std::size_t onCentre(std::uint8_t* line, std::size_t first, int sumBefore) const
    {
        const int dot = m_centres[first].dot;
        std::size_t k = first;
        int sum = sumBefore;
        for (; k < m_centres.size() && m_centres[k].dot == dot; ++k) sum += m_centres[k].dir;
        const bool black = k - first >= 2 || (sum != 0 && crossedRightOf(dot));
        if (black) line[dot >> 3] |= static_cast<std::uint8_t>(0x80u >> (dot & 7));
        return k;
    }

    std::vector<int> m_delta;           // per dot 0 ... width: winding added there
    std::vector<std::uint64_t> m_marks; // a bit per entry of m_delta touched
    std::vector<CentreCrossing> m_centres;
    int m_rightmost = -1; // see rightmost()
    bool m_rightOfCentre = false;
};

} // namespace

ScanCrossings::ScanCrossings(int width, int rows)
    : m_width(width), m_rows(rows), m_below(rows + 1.0), m_heads(static_cast<std::size_t>(std::max(rows, 0)), nullptr)
{
}

void ScanCrossings::rowKeysOf(const double* ys, int* keys, std::size_t n) const
{
    std::size_t j = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Two at a time: the compiler does not vectorise the rounding up by
    // itself (its comparison is in double lanes, the keys in int lanes).
    const __m128d low = _mm_set1_pd(-1.0), high = _mm_set1_pd(m_below), half = _mm_set1_pd(0.5);
    for (; j + 2 <= n; j += 2) {
        const __m128d y = _mm_loadu_pd(ys + j);
        const __m128d v = _mm_sub_pd(_mm_min_pd(_mm_max_pd(y, low), high), half);
        const __m128i t = _mm_cvttpd_epi32(v); // toward zero, in the two low lanes
        // All ones in both halves of a double lane where t < v; lanes 0 and
        // 2 moved down to meet t, so that subtracting them adds one.
        const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(_mm_cvtepi32_pd(t), v)), 0x08);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(keys + j), _mm_sub_epi32(t, up));
    }
#endif
    for (; j < n; ++j) keys[j] = rowKeyOf(ys[j]);
}

void ScanCrossings::close()
{
    if (m_open) edge(m_last, m_lastKey, m_first, m_firstKey);
    m_open = false;
}

void ScanCrossings::polygon(std::span<const Point> points)
{
    for (const Point& p : points) point(p);
    close();
}

// The edge from a to b crosses the scan lines of rows keyA ... keyB - 1
// (or the other way round); most edges of flattened curves cross none and
// never get here.
void ScanCrossings::edge(Point a, int keyA, Point b, int keyB)
{
    if (keyA == kNoKey || keyB == kNoKey || keyA == keyB) return;
    // The upper end first; chosen by index, as edges run up and down alike
    // and a branch would guess wrong half the time. orderedEdge keeps the
    // rows to those of the image.
    const bool down = keyA > keyB;
    const Point ends[2] = {a, b};
    const int keys[2] = {keyA, keyB};
    orderedEdge(ends[down], keys[down], ends[!down], keys[!down], down ? kDown : 0);
}

ScanCrossings::Chunk* ScanCrossings::newChunk(Chunk* next)
{
    if (m_blocks.empty() || m_free == kChunksPerBlock) {
        m_blocks.push_back(std::make_unique_for_overwrite<Chunk[]>(kChunksPerBlock));
        m_free = 0;
    }
    Chunk* chunk = &m_blocks.back()[m_free++];
    chunk->count = 0;
    chunk->next = next;
    return chunk;
}

void fillPolygons(MonoBitmap& bitmap, const ScanCrossings& crossings)
{
    if (bitmap.w == 0 || bitmap.w != crossings.width()) return;
    const int rows = std::min(bitmap.h, crossings.rows());
    RowWinding winding(bitmap.w);
    for (int j = 0; j < rows; ++j) {
        crossings.visitRow(j, [&](ScanCrossings::Crossing c) { winding.add(c); });
        if (winding.hasCentres()) crossings.visitRow(j, [&](ScanCrossings::Crossing c) { winding.rightmost(c); });
        winding.finish(bitmap.data.data() + static_cast<std::size_t>(j) * bitmap.row);
    }
}

void fillPolygons(MonoBitmap& bitmap, const std::vector<Polygon>& polygons)
{
    ScanCrossings crossings(bitmap.w, bitmap.h);
    for (const Polygon& polygon : polygons) crossings.polygon(polygon);
    fillPolygons(bitmap, crossings);
}

} // namespace kamuro
