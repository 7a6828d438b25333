#include "printer/row_bits.h"

namespace kamuro::reading {

void orRowBits(std::uint8_t* line, std::int64_t x, const std::uint8_t* source, std::int64_t sourceBit,
               std::int64_t count)
{
    if (count <= 0) return;
    line += x >> 3;
    source += sourceBit >> 3;
    const int into = static_cast<int>(x & 7), from = static_cast<int>(sourceBit & 7);
    const std::int64_t span = into + count; // bits of `line` from its first touched byte on
    const std::int64_t bytes = (span + 7) >> 3;
    const auto firstMask = static_cast<std::uint8_t>(0xFFu >> into);
    const auto lastMask = static_cast<std::uint8_t>(0xFFu << ((8 - (span & 7)) & 7));
    if (into == from) {
        // Aligned alike (a field at a whole byte, as the writer places it):
        // byte onto byte.
        if (bytes == 1) {
            line[0] |= source[0] & firstMask & lastMask;
            return;
        }
        line[0] |= source[0] & firstMask;
        for (std::int64_t i = 1; i < bytes - 1; ++i) line[i] |= source[i];
        line[bytes - 1] |= source[bytes - 1] & lastMask;
        return;
    }
    for (std::int64_t i = 0; i < bytes; ++i) {
        // The source bit that lands on the first bit of line byte i.
        const std::int64_t at = i * 8 - into + from;
        std::uint8_t bits;
        if (at < 0) {
            bits = static_cast<std::uint8_t>(source[0] >> -at);
        } else {
            const unsigned pair = static_cast<unsigned>(source[at >> 3]) << 8 | source[(at >> 3) + 1];
            bits = static_cast<std::uint8_t>(pair << (at & 7) >> 8);
        }
        if (i == 0) bits &= firstMask;
        if (i == bytes - 1) bits &= lastMask;
        line[i] |= bits;
    }
}

} // namespace kamuro::reading
