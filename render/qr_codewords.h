#pragma once
// The codewords of a QR Code model 2 symbol at level M holding one byte-mode
// segment: the smallest version that fits, the data bit stream with its
// terminator and pad codewords, Reed-Solomon error correction per block and
// the blocks interleaved in the order they are placed in the symbol.

#include <cstdint>
#include <span>
#include <vector>

namespace kamuro::qr {

struct Codewords {
    int version = 0;                 // 1 ... 40
    std::vector<std::uint8_t> bytes; // data and error correction, interleaved
};

// Throws Failure when the bytes exceed version 40 at level M, with the
// generator's wording: "Data length = L bits, Max capacity = C bits", or
// "Segment too long" beyond what a count field can hold.
Codewords encodeCodewords(std::span<const std::uint8_t> data);

} // namespace kamuro::qr
