#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <qrcodegen/qrcodegen.hpp>

#include "core/failure.h"
#include "core/text.h"
#include "render/qr.h"
#include "render/qr_codewords.h"
#include "render/qr_mask.h"
#include "render/qr_penalty.h"
#include "render/qr_symbol.h"

namespace kamuro {
namespace {

TEST(CodeQr, VersionGrowsWithTheByteCount)
{
    struct Case {
        std::size_t bytes;
        int n;
    };
    // Byte-mode capacities at level M: version 1 holds 14, version 2 holds
    // 26, version 40 holds 2331.
    const Case kCases[] = {{1, 21}, {14, 21}, {15, 25}, {26, 25}, {27, 29}, {2331, 177}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bytes);
        QrMatrix matrix = qrMatrix(std::string(c.bytes, 'a'));
        EXPECT_EQ(matrix.n, c.n);
        EXPECT_EQ(matrix.modules.size(), static_cast<std::size_t>(c.n) * c.n);
    }
    // Beyond ASCII the symbol holds UTF-8: "é" is two bytes, "Ш" two, "€" three.
    struct Text {
        std::string text;
        int n;
    };
    const Text kTexts[] = {
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 21},         // 14 bytes
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 25}, // 16 bytes
        {"\xD0\xA8\xD0\xA8\xD0\xA8\xD0\xA8\xD0\xA8\xD0\xA8\xD0\xA8", 21},         // 14 bytes
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 25},     // 15 bytes
    };
    for (const Text& t : kTexts) EXPECT_EQ(qrMatrix(t.text).n, t.n) << t.text;
}

TEST(CodeQr, TooLongTextFailsWithTheGeneratorsMessage)
{
    try {
        qrMatrix(std::string(2332, 'a'));
        ADD_FAILURE() << "no failure";
    } catch (const Failure& e) {
        // 4 mode bits, 16 count bits and 2332 bytes against 2334 codewords.
        EXPECT_STREQ(e.what(), "Data length = 18676 bits, Max capacity = 18672 bits");
    }
}

// Level-M byte capacity of each version, index 0 unused.
constexpr int kByteCapacity[41] = {
    0,    14,   26,   42,   62,   84,   106,  122,  152,  180,  213,  251,  287,  331,
    362,  412,  450,  504,  560,  624,  666,  711,  779,  857,  911,  997,  1059, 1125,
    1190, 1264, 1370, 1452, 1538, 1628, 1722, 1809, 1911, 1989, 2099, 2213, 2331,
};

using qrcodegen::QrCode;

QrCode generatorsSymbol(const std::vector<std::uint8_t>& bytes, int mask)
{
    const std::vector<qrcodegen::QrSegment> segments{qrcodegen::QrSegment::makeBytes(bytes)};
    return QrCode::encodeSegments(segments, QrCode::Ecc::MEDIUM, 1, 40, mask, false);
}

// Row-major, one byte per module, as qr_mask.h takes symbols.
std::vector<std::uint8_t> modulesOf(const QrCode& code)
{
    const int n = code.getSize();
    std::vector<std::uint8_t> modules(static_cast<std::size_t>(n) * n);
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) modules[static_cast<std::size_t>(row) * n + col] = code.getModule(col, row);
    return modules;
}

std::vector<std::uint8_t> randomBytes(std::size_t count, std::mt19937& rng)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(rng());
    return bytes;
}

// The symbol holds the text's bytes as they stand, the same bytes the
// printers' QR commands carry: ASCII as today, anything else as UTF-8 (a
// malformed sequence too, byte for byte).
TEST(CodeQr, BytesAreTheTextsOwnBytes)
{
    const std::string kTexts[] = {
        "A1234",
        "\xD0\xA8\xD0\xBA\xD0\xB0\xD1\x84 \xE2\x84\x96 5", // "Шкаф № 5"
        "Gr\xC3\xB6\xC3\x9F"
        "e caf\xC3\xA9",    // "Größe café"
        "\xF0\x9F\x98\x80", // U+1F600
        "\xE9",             // malformed UTF-8
    };
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(testing::PrintToString(text));
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        const QrMatrix matrix = qrMatrix(text);
        std::vector<std::uint8_t> modules(matrix.modules.begin(), matrix.modules.end());
        EXPECT_EQ(modules, modulesOf(generatorsSymbol(bytes, -1)));
    }
    EXPECT_NE(qrMatrix("\xC5\x81").modules, qrMatrix("A").modules); // U+0141 is two bytes, not "A"
}

TEST(CodeQr, FunctionModulesLeaveEachVersionsCodewordsAndRemainderBits)
{
    // Codewords per version and the remainder bits after them.
    constexpr int kCodewords[41] = {
        0,    26,   44,   70,   100,  134,  172,  196,  242,  292,  346,  404,  466,  532,
        581,  655,  733,  815,  901,  991,  1085, 1156, 1258, 1364, 1474, 1588, 1706, 1828,
        1921, 2051, 2185, 2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706,
    };
    for (int version = 1; version <= 40; ++version) {
        SCOPED_TRACE(version);
        const int remainderBits = version == 1    ? 0
                                  : version <= 6  ? 7
                                  : version <= 13 ? 0
                                  : version <= 20 ? 3
                                  : version <= 27 ? 4
                                  : version <= 34 ? 3
                                                  : 0;
        const std::vector<std::uint8_t> function = qr::functionModules(version);
        const int n = qr::symbolSize(version);
        ASSERT_EQ(function.size(), static_cast<std::size_t>(n) * n);
        const auto region = std::count(function.begin(), function.end(), std::uint8_t{0});
        EXPECT_EQ(region, 8 * kCodewords[version] + remainderBits);
    }
}

// Drawn by the generator under two different fixed masks, a symbol differs
// exactly where one of the masks inverts an encoding-region module, and in
// the format information.
TEST(CodeQr, MasksTouchTheEncodingRegionAsTheGeneratorDrawsIt)
{
    std::mt19937 rng(7);
    for (int version = 1; version <= 40; ++version) {
        SCOPED_TRACE(version);
        const std::vector<std::uint8_t> bytes = randomBytes(static_cast<std::size_t>(kByteCapacity[version]), rng);
        const std::vector<std::uint8_t> function = qr::functionModules(version);
        const int n = qr::symbolSize(version);
        const std::vector<std::uint8_t> drawn0 = modulesOf(generatorsSymbol(bytes, 0));
        ASSERT_EQ(drawn0.size(), function.size());
        for (int mask = 1; mask < 8; ++mask) {
            const std::vector<std::uint8_t> drawn = modulesOf(generatorsSymbol(bytes, mask));
            int wrong = 0;
            for (int row = 0; row < n; ++row)
                for (int col = 0; col < n; ++col) {
                    const std::size_t k = static_cast<std::size_t>(row) * n + col;
                    // Function modules on row or column 8: the format
                    // information and the patterns it crosses.
                    if (function[k] && (row == 8 || col == 8)) continue;
                    const bool flips = !function[k] && qr::maskInverts(mask, row, col) != qr::maskInverts(0, row, col);
                    wrong += (drawn[k] != drawn0[k]) != flips;
                }
            EXPECT_EQ(wrong, 0) << "mask " << mask;
        }
    }
}

// Our symbol drawn under each fixed mask is the generator's under that mask,
// module for module: codewords, function patterns, version and format
// information alike. The shortest and the longest text of every version.
TEST(CodeQr, DrawnSymbolIsTheGeneratorsUnderEveryMask)
{
    std::mt19937 rng(31);
    for (int version = 1; version <= 40; ++version)
        for (const int length : {kByteCapacity[version - 1] + 1, kByteCapacity[version]}) {
            const std::vector<std::uint8_t> bytes = randomBytes(static_cast<std::size_t>(length), rng);
            const qr::Codewords codewords = qr::encodeCodewords(bytes);
            ASSERT_EQ(codewords.version, version) << length << " bytes";
            for (int mask = 0; mask < 8; ++mask)
                ASSERT_EQ(qr::drawSymbol(codewords, mask), modulesOf(generatorsSymbol(bytes, mask)))
                    << "version " << version << ", " << length << " bytes, mask " << mask;
        }
}

// A 1:1:3:1:1 pattern at the start of the top row, all else light: the
// light zone in front of it counts as four light modules and more, so the
// pattern counts from both sides.
TEST(CodeQr, PenaltyCountsTheLightZoneAroundTheSymbol)
{
    const int n = 21;
    std::vector<std::uint8_t> symbol(n * n, 0);
    for (int col : {0, 2, 3, 4, 6}) symbol[static_cast<std::size_t>(col)] = 1;
    const long rows = (3 + 9)             // the top row's closing light run of 14
                      + 2 * 40            // its pattern, counted from each side
                      + 20 * (3 + 16);    // twenty light rows
    const long columns = 5 * (3 + 15)     // a dark module over 20 light ones
                         + 16 * (3 + 16); // light columns
    const long blocks = 3 * (13 + 19 * 20);
    const long balance = 10 * 9; // 5 dark of 441: 9 steps under 45 %
    EXPECT_EQ(qr::penaltyScore(symbol, n), rows + columns + blocks + balance);
    EXPECT_EQ(qr::SymbolBits::where(symbol, n, 1).penalty(), rows + columns + blocks + balance);
}

// A text and the bytes its symbol must carry: random bytes, any of the 256,
// so valid and malformed UTF-8 alike.
struct Sample {
    std::string text;
    std::vector<std::uint8_t> bytes;
};

// The text whose symbol holds `bytes`: the bytes themselves.
Sample sampleOf(std::vector<std::uint8_t> bytes)
{
    return Sample{std::string(bytes.begin(), bytes.end()), std::move(bytes)};
}

// Seeded random texts of every version: the shortest and the longest of
// each, random lengths in between and one full symbol of a single repeated
// byte (long runs, regular patterns). Most are of the small versions that
// labels carry; a large symbol costs the reference milliseconds.
std::vector<Sample> sampleTable()
{
    std::mt19937 rng(20240531);
    std::vector<Sample> samples;
    for (int version = 1; version <= 40; ++version) {
        const int count = version <= 6 ? 410 : version <= 20 ? 30 : 6;
        const int shortest = kByteCapacity[version - 1] + 1;
        const int longest = kByteCapacity[version];
        for (int k = 0; k < count; ++k) {
            const int length = k == 0   ? shortest
                               : k == 1 ? longest
                                        : shortest + static_cast<int>(rng() % (longest - shortest + 1));
            samples.push_back(sampleOf(randomBytes(static_cast<std::size_t>(length), rng)));
        }
        const auto repeated = static_cast<std::uint8_t>(rng());
        samples.push_back(sampleOf(std::vector<std::uint8_t>(static_cast<std::size_t>(longest), repeated)));
    }
    return samples;
}

// The symbol must be the one qrcodegen draws when it picks the mask itself,
// module for module; the scores of the eight masks must put the
// generator's choice first, the lowest mask winning a tie.
TEST(CodeQr, EqualsTheGeneratorsAutomaticMaskChoice)
{
    const std::vector<Sample> samples = sampleTable();
    ASSERT_GE(samples.size(), 3000u);

    std::array<int, 8> masks{};
    std::array<int, 41> versions{};
    int ties = 0;
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const Sample& sample = samples[s];
        const QrCode reference = generatorsSymbol(sample.bytes, -1);
        const int version = reference.getVersion();
        const int mask = reference.getMask();
        ++masks[static_cast<std::size_t>(mask)];
        ++versions[static_cast<std::size_t>(version)];
        const std::string where = "sample " + std::to_string(s) + ": " + std::to_string(sample.bytes.size()) +
                                  " bytes, version " + std::to_string(version) + ", generator's mask " +
                                  std::to_string(mask);

        const QrMatrix matrix = qrMatrix(sample.text);
        ASSERT_EQ(matrix.n, reference.getSize()) << where;
        ASSERT_EQ(matrix.modules.size(), static_cast<std::size_t>(matrix.n) * matrix.n) << where;
        int differing = 0;
        for (int row = 0; row < matrix.n; ++row)
            for (int col = 0; col < matrix.n; ++col)
                differing += matrix.dark(row, col) != reference.getModule(col, row);
        ASSERT_EQ(differing, 0) << where;

        const std::array<long, 8> scores = qr::maskPenalties(modulesOf(generatorsSymbol(sample.bytes, 0)), version, 0);
        const long best = *std::min_element(scores.begin(), scores.end());
        ASSERT_EQ(scores[static_cast<std::size_t>(mask)], best) << where;
        for (int lower = 0; lower < mask; ++lower) ASSERT_GT(scores[static_cast<std::size_t>(lower)], best) << where;
        ties += std::count(scores.begin(), scores.end(), best) > 1;
    }
    for (int mask = 0; mask < 8; ++mask) EXPECT_GT(masks[static_cast<std::size_t>(mask)], 0) << "mask " << mask;
    for (int version = 1; version <= 40; ++version)
        EXPECT_GT(versions[static_cast<std::size_t>(version)], 0) << "version " << version;
    // Equal best scores do happen; the table holds some.
    EXPECT_GT(ties, 0);
}

// Random symbols of every size with finder-like patterns planted in rows
// and columns at units 1 to 3, next to runs of light modules of every
// length and against the edges: the score over bits is the byte-wise one.
TEST(CodeQr, PenaltyOverBitsEqualsTheByteWisePenalty)
{
    std::mt19937 random(1131);
    const std::uint8_t kPattern[] = {1, 0, 1, 1, 1, 0, 1};
    for (int version = 1; version <= 40; version += (version < 12 ? 1 : 7)) {
        const int n = qr::symbolSize(version);
        for (int round = 0; round < 40; ++round) {
            std::vector<std::uint8_t> symbol(static_cast<std::size_t>(n) * n);
            const int darkQuarters = static_cast<int>(random() % 4); // all light, sparse, even, dense
            for (std::uint8_t& module : symbol) module = random() % 4 < static_cast<unsigned>(darkQuarters) ? 1 : 0;
            for (int planted = 0; planted < 6; ++planted) {
                const int unit = 1 + static_cast<int>(random() % 3);
                const int along = static_cast<int>(random() % static_cast<unsigned>(n)),
                          gap = static_cast<int>(random() % 6);
                const int start = static_cast<int>(random() % static_cast<unsigned>(n));
                const bool column = random() % 2 == 0;
                for (int k = 0; k < 7 * unit + gap; ++k) {
                    const int at = start + k;
                    if (at >= n) break;
                    const std::uint8_t module = k < 7 * unit ? kPattern[k / unit] : 0;
                    symbol[column ? static_cast<std::size_t>(at) * n + along
                                  : static_cast<std::size_t>(along) * n + at] = module;
                }
            }
            ASSERT_EQ(qr::SymbolBits::where(symbol, n, 1).penalty(), qr::penaltyScore(symbol, n))
                << "version " << version << ", round " << round;
        }
    }
}

// The eight scores, taken over bits, are the plain byte-wise scores of the
// symbols the generator draws under each mask; every seventh sample of the
// table, all versions among them.
TEST(CodeQr, MaskScoresArePenaltyScoresOfTheGeneratorsSymbols)
{
    const std::vector<Sample> samples = sampleTable();
    for (std::size_t s = 0; s < samples.size(); s += 7) {
        const std::vector<std::uint8_t>& bytes = samples[s].bytes;
        const QrCode drawn = generatorsSymbol(bytes, 0);
        const std::array<long, 8> scores = qr::maskPenalties(modulesOf(drawn), drawn.getVersion(), 0);
        for (int mask = 0; mask < 8; ++mask)
            ASSERT_EQ(scores[static_cast<std::size_t>(mask)],
                      qr::penaltyScore(modulesOf(generatorsSymbol(bytes, mask)), drawn.getSize()))
                << "sample " << s << ", mask " << mask;
    }
}

} // namespace
} // namespace kamuro
