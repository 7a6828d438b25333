// The penalty score that ranks the eight data masks of a QR Code symbol,
// as qrcodegen computes it: N1 (runs of five or more same-coloured modules
// in a row or column), N2 (2x2 blocks of one colour), N3 (1:1:3:1:1
// finder-like patterns with four light modules on one side, the light zone
// around the symbol counting as light) and N4 (the dark share's distance
// from one half). Two forms: penaltyScore over one byte per module, the
// rules as they read, and SymbolBits, the same over 64 modules a word.

#include "qr_penalty.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>

#include "qr_mask.h"

namespace kamuro::qr {

namespace {

constexpr long kN1 = 3;  // a run of five, plus one per module beyond five
constexpr long kN2 = 3;  // a 2x2 block of one colour
constexpr long kN3 = 40; // a finder-like pattern
constexpr long kN4 = 10; // each 5 % step of the dark share away from 45..55 %

// Of the runs of a line, light and dark in turn: how many finder-like
// patterns the light run runs[k] closes. The five runs before it must be
// dark, light, dark, light, dark in the ratio 1:1:3:1:1; the pattern counts
// once if the light on one side is four units or more and the other at
// least one unit, and twice if both sides have four.
int finderLikePatterns(const int* runs, int k)
{
    if (k < 6) return 0;
    const int unit = runs[k - 1];
    const bool core = unit > 0 && runs[k - 2] == unit && runs[k - 3] == 3 * unit && runs[k - 4] == unit &&
                      runs[k - 5] == unit;
    if (!core) return 0;
    const int after = runs[k];
    const int before = runs[k - 6];
    return (after >= 4 * unit && before >= unit ? 1 : 0) + (before >= 4 * unit && after >= unit ? 1 : 0);
}

// N1 and N3 of one line of n modules from its runs: runs[0 ... last] light
// and dark in turn, starting with a light run that is empty when the line
// starts dark. `runs` has room for n + 2 entries and is changed.
long runsPenalty(std::vector<int>& runs, int last, int n)
{
    long penalty = 0;
    for (int k = 0; k <= last; ++k)
        if (runs[static_cast<std::size_t>(k)] >= 5) penalty += kN1 + (runs[static_cast<std::size_t>(k)] - 5);

    // For finder-like patterns the light zone around the symbol counts as
    // light modules, n of them on each end of the line. The end of every
    // light run, the closing one included, is checked for a pattern.
    runs[0] += n;
    if (last % 2 == 1)
        runs[static_cast<std::size_t>(++last)] = n;
    else
        runs[static_cast<std::size_t>(last)] += n;
    for (int k = 0; k <= last; k += 2) penalty += kN3 * finderLikePatterns(runs.data(), k);
    return penalty;
}

// N1 and N3 of one row (step 1) or column (step n) of bytes.
long linePenalty(const std::uint8_t* line, std::ptrdiff_t step, int n, std::vector<int>& runs)
{
    // First where each run ends (the last write to an entry wins), then the
    // lengths, in place.
    int last = 0;
    runs[0] = 0;
    std::uint8_t colour = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t module = line[i * step];
        last += module != colour;
        colour = module;
        runs[static_cast<std::size_t>(last)] = i + 1;
    }
    for (int k = last; k > 0; --k) runs[static_cast<std::size_t>(k)] -= runs[static_cast<std::size_t>(k) - 1];
    return runsPenalty(runs, last, n);
}

// N4: k steps of 5 % when the dark share lies outside 45..55 % but within
// (45 - 5k)..(55 + 5k) %, k the smallest such. n is odd, so the share is
// never exactly one half.
long balancePenalty(long dark, int n)
{
    const long total = static_cast<long>(n) * n;
    return kN4 * ((std::labs(dark * 20 - total * 10) + total - 1) / total - 1);
}

// N1 and N3 of one line of bits, as runsPenalty counts them: the runs end
// where a module differs from the next one, found a word at a time, and N1
// is counted as each run ends. `runs` has room for n + 2 entries.
long linePenalty(const SymbolBits::Line& line, int n, int* runs)
{
    long penalty = 0;
    int last = (line[0] & 1) ? 1 : 0; // an empty light run first when the line starts dark
    runs[0] = 0;
    int start = 0;
    auto endRun = [&](int end) {
        const int length = end - start;
        if (length >= 5) penalty += kN1 + (length - 5);
        runs[last++] = length;
        start = end;
    };
    for (int w = 0; w * 64 < n - 1; ++w) {
        const std::uint64_t word = line[static_cast<std::size_t>(w)];
        const std::uint64_t next = w + 1 < SymbolBits::kWords ? line[static_cast<std::size_t>(w) + 1] : 0;
        std::uint64_t changes = word ^ ((word >> 1) | (next << 63));
        const int limit = n - 1 - w * 64; // changes after module n - 2 do not count
        if (limit < 64) changes &= (std::uint64_t{1} << limit) - 1;
        for (; changes != 0; changes &= changes - 1) endRun(w * 64 + std::countr_zero(changes) + 1);
    }
    endRun(n);
    --last;

    // The light zone around the symbol, and the finder-like patterns.
    runs[0] += n;
    if (last % 2 == 1)
        runs[++last] = n;
    else
        runs[last] += n;
    for (int k = 6; k <= last; k += 2) penalty += kN3 * finderLikePatterns(runs, k);
    return penalty;
}

// Set bits of a word without a call into the compiler's library (there is
// no population-count instruction in the baseline instruction set).
int bitCount(std::uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// N1 and N3 of a line of fewer than 64 modules (bit c = module c, none
// beyond n), counted on the word itself. Without six dark modules in a row
// the only finder-like core there can be is 1:1:3:1:1 of single modules,
// the bits 1011101 with a light module (or the light zone) on each side;
// it counts once for four light modules after it and once for four before,
// the zone beyond either end being light. A run of five or more is found
// as a window of five equal modules: each run of length L >= 5 holds L - 4
// windows, so N1 = windows + 2 * runs. A line with six dark modules in a
// row may hold a larger pattern and is counted run by run.
long shortLinePenalty(std::uint64_t x, int n, int* runs)
{
    if ((x & (x >> 1) & (x >> 2) & (x >> 3) & (x >> 4) & (x >> 5)) != 0) {
        SymbolBits::Line line{x, 0, 0};
        return linePenalty(line, n, runs);
    }
    const std::uint64_t valid = (std::uint64_t{1} << n) - 1;
    const std::uint64_t equal = ~(x ^ (x >> 1)) & (valid >> 1); // module c as module c + 1
    const std::uint64_t windows = equal & (equal >> 1) & (equal >> 2) & (equal >> 3);
    const std::uint64_t starts = windows & ~(windows << 1);
    const std::uint64_t cores = x & ~(x >> 1) & (x >> 2) & (x >> 3) & (x >> 4) & ~(x >> 5) & (x >> 6) & ~(x << 1) &
                                ~(x >> 7) & valid;
    const std::uint64_t lightAfter = ~((x >> 7) | (x >> 8) | (x >> 9) | (x >> 10));
    const std::uint64_t lightBefore = ~((x << 1) | (x << 2) | (x << 3) | (x << 4));
    return bitCount(windows) + 2 * bitCount(starts) +
           kN3 * (bitCount(cores & lightAfter) + bitCount(cores & lightBefore));
}

} // namespace

long penaltyScore(const std::vector<std::uint8_t>& symbol, int n)
{
    if (n < 1 || symbol.size() != static_cast<std::size_t>(n) * n)
        throw std::invalid_argument("QR symbol size mismatch");
    long penalty = 0;

    // N1 and N3, along every row and every column.
    std::vector<int> runs(static_cast<std::size_t>(n) + 2);
    for (int i = 0; i < n; ++i) penalty += linePenalty(&symbol[static_cast<std::size_t>(i) * n], 1, n, runs);
    for (int j = 0; j < n; ++j) penalty += linePenalty(&symbol[static_cast<std::size_t>(j)], n, n, runs);

    // N2: every 2x2 block of one colour, overlapping blocks counted apart.
    long blocks = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const std::uint8_t* upper = &symbol[static_cast<std::size_t>(i) * n];
        const std::uint8_t* lower = upper + n;
        for (int j = 0; j + 1 < n; ++j) {
            const int dark = upper[j] + upper[j + 1] + lower[j] + lower[j + 1];
            blocks += (dark == 0) | (dark == 4);
        }
    }
    penalty += kN2 * blocks;

    long dark = 0;
    for (std::uint8_t module : symbol) dark += module;
    return penalty + balancePenalty(dark, n);
}

SymbolBits::SymbolBits(int n) : m_n(n), m_rows(static_cast<std::size_t>(n)), m_cols(static_cast<std::size_t>(n))
{
    if (n < 1 || n > kWords * 64) throw std::invalid_argument("QR symbol size out of range");
}

SymbolBits SymbolBits::where(const std::vector<std::uint8_t>& bytes, int n, std::uint8_t bits)
{
    SymbolBits symbol(n);
    for (int row = 0; row < n; ++row) {
        const std::uint8_t* line = &bytes[static_cast<std::size_t>(row) * n];
        Line& rowLine = symbol.m_rows[static_cast<std::size_t>(row)];
        const auto rowWord = static_cast<std::size_t>(row / 64);
        const int rowShift = row % 64;
        for (int col = 0; col < n; ++col) {
            const std::uint64_t dark = (line[col] & bits) != 0 ? 1 : 0;
            rowLine[static_cast<std::size_t>(col / 64)] |= dark << (col % 64);
            symbol.m_cols[static_cast<std::size_t>(col)][rowWord] |= dark << rowShift;
        }
    }
    return symbol;
}

void SymbolBits::set(int row, int col, bool dark)
{
    auto put = [dark](Line& line, int at) {
        const std::uint64_t bit = std::uint64_t{1} << (at % 64);
        std::uint64_t& word = line[static_cast<std::size_t>(at / 64)];
        word = dark ? word | bit : word & ~bit;
    };
    put(m_rows[static_cast<std::size_t>(row)], col);
    put(m_cols[static_cast<std::size_t>(col)], row);
}

void SymbolBits::flip(const SymbolBits& other)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        for (int w = 0; w < kWords; ++w) {
            m_rows[i][static_cast<std::size_t>(w)] ^= other.m_rows[i][static_cast<std::size_t>(w)];
            m_cols[i][static_cast<std::size_t>(w)] ^= other.m_cols[i][static_cast<std::size_t>(w)];
        }
}

long SymbolBits::penalty() const
{
    long penalty = 0;
    std::array<int, kWords * 64 + 2> runs;
    if (m_n < 64) {
        for (const Line& row : m_rows) penalty += shortLinePenalty(row[0], m_n, runs.data());
        for (const Line& col : m_cols) penalty += shortLinePenalty(col[0], m_n, runs.data());
    } else {
        for (const Line& row : m_rows) penalty += linePenalty(row, m_n, runs.data());
        for (const Line& col : m_cols) penalty += linePenalty(col, m_n, runs.data());
    }

    // N2: bit c of `same` says rows r and r + 1 agree at column c; a block
    // is one colour where they agree at c and c + 1 and row r agrees with
    // itself from c to c + 1.
    long blocks = 0, dark = 0;
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const Line& upper = m_rows[r];
        for (std::uint64_t word : upper) dark += bitCount(word);
        if (r + 1 == m_rows.size()) break;
        const Line& lower = m_rows[r + 1];
        for (int w = 0; w * 64 < m_n - 1; ++w) {
            const auto at = static_cast<std::size_t>(w);
            const bool more = w + 1 < kWords;
            const std::uint64_t same = ~(upper[at] ^ lower[at]);
            const std::uint64_t sameNext = more ? ~(upper[at + 1] ^ lower[at + 1]) : 0;
            const std::uint64_t upperNext = more ? upper[at + 1] : 0;
            std::uint64_t block = same & ((same >> 1) | (sameNext << 63)) &
                                  ~(upper[at] ^ ((upper[at] >> 1) | (upperNext << 63)));
            const int limit = m_n - 1 - w * 64; // blocks start at columns 0 ... n - 2
            if (limit < 64) block &= (std::uint64_t{1} << limit) - 1;
            blocks += bitCount(block);
        }
    }
    return penalty + kN2 * blocks + balancePenalty(dark, m_n);
}

} // namespace kamuro::qr
