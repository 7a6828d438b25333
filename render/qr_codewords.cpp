// Codewords of a level-M byte-mode QR Code symbol (ISO/IEC 18004:2015,
// 7.4 data encoding, 7.5 error correction, 7.6 final message). The result
// is byte for byte what qrcodegen produces for the same bytes at level M
// without raising the level, which the tests check across all versions.

#include "qr_codewords.h"

#include <array>
#include <cstddef>
#include <string>

#include "core/failure.h"

namespace kamuro::qr {

namespace {

// Error correction codewords per block and number of blocks at level M,
// per version (ISO/IEC 18004 Table 9); index 0 unused.
constexpr std::uint8_t kEccPerBlock[41] = {
    0,  10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
    26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28,
};
constexpr std::uint8_t kBlocks[41] = {
    0,  1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
    17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49,
};

// Modules of the encoding region of a version: the whole symbol less
// finders, separators, timing and alignment patterns, format and version
// information (the same count functionModules leaves at 0).
int rawDataModules(int version)
{
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int alignments = version / 7 + 2; // per row and column
        modules -= (25 * alignments - 10) * alignments - 55;
        if (version >= 7) modules -= 36;
    }
    return modules;
}

int dataCodewords(int version) { return rawDataModules(version) / 8 - kEccPerBlock[version] * kBlocks[version]; }

// Bits of the character count of a byte-mode segment.
int countBits(int version) { return version <= 9 ? 8 : 16; }

// GF(256) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1 (0x11D), as
// exponent and logarithm tables of the generator 2. kExp runs twice around
// so that the sum of two logarithms needs no reduction.
struct Field {
    std::array<std::uint8_t, 512> exp{};
    std::array<std::uint8_t, 256> log{};
    constexpr Field()
    {
        int x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x);
            exp[static_cast<std::size_t>(i + 255)] = static_cast<std::uint8_t>(x);
            log[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(i);
            x <<= 1;
            if (x & 0x100) x ^= 0x11D;
        }
    }
    constexpr std::uint8_t multiply(std::uint8_t a, std::uint8_t b) const
    {
        return a == 0 || b == 0 ? 0 : exp[static_cast<std::size_t>(log[a]) + log[b]];
    }
};
constexpr Field kField;

// The generator polynomial of `degree` error correction codewords,
// (x - 2^0)(x - 2^1)...(x - 2^(degree-1)), its coefficients from the
// highest power down without the leading 1.
std::vector<std::uint8_t> generator(int degree)
{
    std::vector<std::uint8_t> g(static_cast<std::size_t>(degree), 0);
    g.back() = 1;
    std::uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        for (std::size_t j = 0; j < g.size(); ++j) {
            g[j] = kField.multiply(g[j], root);
            if (j + 1 < g.size()) g[j] ^= g[j + 1];
        }
        root = kField.multiply(root, 2);
    }
    return g;
}

// The remainder of data(x) x^degree divided by the generator, written to
// `ecc` (degree codewords). The generator comes as logarithms, so each step
// is a table look-up per coefficient.
void remainder(std::span<const std::uint8_t> data, std::span<const std::uint8_t> generatorLogs,
               std::span<std::uint8_t> ecc)
{
    const std::size_t degree = ecc.size();
    std::fill(ecc.begin(), ecc.end(), std::uint8_t{0});
    for (std::uint8_t byte : data) {
        const std::uint8_t factor = byte ^ ecc[0];
        for (std::size_t i = 0; i + 1 < degree; ++i) ecc[i] = ecc[i + 1];
        ecc[degree - 1] = 0;
        if (factor == 0) continue;
        const std::size_t factorLog = kField.log[factor];
        for (std::size_t i = 0; i < degree; ++i) ecc[i] ^= kField.exp[factorLog + generatorLogs[i]];
    }
}

// The data bit stream: mode, count, the bytes, a terminator of up to four
// zero bits, zero bits to a whole codeword, then the pad codewords 0xEC and
// 0x11 in turn up to the version's data capacity.
std::vector<std::uint8_t> dataStream(std::span<const std::uint8_t> data, int version)
{
    const std::size_t capacity = static_cast<std::size_t>(dataCodewords(version));
    std::vector<std::uint8_t> stream;
    stream.reserve(capacity);
    // Mode 0100 (byte) and the count, then the bytes, each shifted by the
    // four mode bits: the header is 12 or 20 bits, so every byte straddles.
    const std::uint32_t count = static_cast<std::uint32_t>(data.size());
    std::uint32_t pending = countBits(version) == 8 ? (0x4u << 8 | count) : (0x4u << 16 | count);
    int pendingBits = 4 + countBits(version);
    auto push = [&](std::uint32_t bits, int n) {
        pending = pending << n | bits;
        pendingBits += n;
        while (pendingBits >= 8) {
            pendingBits -= 8;
            stream.push_back(static_cast<std::uint8_t>(pending >> pendingBits));
        }
        pending &= (1u << pendingBits) - 1;
    };
    push(0, 0);
    for (std::uint8_t byte : data) push(byte, 8);
    // The terminator is four bits, fewer only where the capacity ends first;
    // the header leaves four bits pending, so it always fills the codeword.
    if (pendingBits > 0 && stream.size() < capacity) push(0, 8 - pendingBits);
    for (std::uint8_t pad = 0xEC; stream.size() < capacity; pad ^= 0xEC ^ 0x11) stream.push_back(pad);
    return stream;
}

// Data codewords split into the version's blocks (the short ones first,
// the long ones a codeword longer), each followed by its error correction,
// then read out column by column across the blocks.
std::vector<std::uint8_t> interleave(const std::vector<std::uint8_t>& stream, int version)
{
    const int blocks = kBlocks[version];
    const int eccLen = kEccPerBlock[version];
    const int raw = rawDataModules(version) / 8;
    const int shortBlocks = blocks - raw % blocks;
    const int shortData = raw / blocks - eccLen;

    std::vector<std::uint8_t> generatorLogs = generator(eccLen);
    for (std::uint8_t& c : generatorLogs) c = kField.log[c]; // no coefficient is 0

    std::vector<std::uint8_t> ecc(static_cast<std::size_t>(blocks * eccLen));
    std::vector<int> starts(static_cast<std::size_t>(blocks));
    for (int b = 0, at = 0; b < blocks; ++b) {
        const int length = shortData + (b < shortBlocks ? 0 : 1);
        starts[static_cast<std::size_t>(b)] = at;
        const auto data = std::span(stream).subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
        const auto blockEcc = std::span(ecc).subspan(static_cast<std::size_t>(b * eccLen),
                                                     static_cast<std::size_t>(eccLen));
        remainder(data, generatorLogs, blockEcc);
        at += length;
    }

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(raw));
    for (int i = 0; i <= shortData; ++i)
        for (int b = 0; b < blocks; ++b)
            if (i < shortData || b >= shortBlocks)
                out.push_back(stream[static_cast<std::size_t>(starts[static_cast<std::size_t>(b)] + i)]);
    for (int i = 0; i < eccLen; ++i)
        for (int b = 0; b < blocks; ++b) out.push_back(ecc[static_cast<std::size_t>(b * eccLen + i)]);
    return out;
}

} // namespace

Codewords encodeCodewords(std::span<const std::uint8_t> data)
{
    for (int version = 1; version <= 40; ++version) {
        // A count field of 16 bits holds at most 65535 bytes.
        const bool countFits = data.size() < (std::size_t{1} << countBits(version));
        const std::size_t usedBits = 4 + static_cast<std::size_t>(countBits(version)) + 8 * data.size();
        const std::size_t capacityBits = 8 * static_cast<std::size_t>(dataCodewords(version));
        if (countFits && usedBits <= capacityBits)
            return Codewords{version, interleave(dataStream(data, version), version)};
        if (version == 40) {
            if (!countFits) throw Failure("Segment too long");
            throw Failure("Data length = " + std::to_string(usedBits) +
                          " bits, Max capacity = " + std::to_string(capacityBits) + " bits");
        }
    }
    return {}; // not reached: version 40 returns or throws
}

} // namespace kamuro::qr
