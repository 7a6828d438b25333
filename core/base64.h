#pragma once
// Base64 as bytes travel in host commands: RFC 4648 section 4 (standard
// alphabet A-Z a-z 0-9 + /), "=" padding required, no line breaks, no
// URL-safe alphabet. The empty text and the empty byte string map to each other.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kamuro {

// A text that is not padded standard Base64; the message names the fault.
class Base64Error : public std::runtime_error {
public:
    explicit Base64Error(const std::string& message) : std::runtime_error(message) {}
};

// Encodes any bytes; the result's length is 4 * ceil(size / 3).
std::string base64Encode(std::string_view bytes);

// Decodes one padded Base64 text into bytes. Throws Base64Error naming the
// first fault found, in this order (offsets count bytes from 0, a symbol is
// shown as its byte value 0-255):
//   1. walking the text before its trailing "=" run:
//        a byte outside the alphabet  -> "Invalid symbol {byte}, offset {offset}."
//        an "=" there                 -> "Invalid padding."
//   2. more than two trailing "="     -> "Invalid padding."
//   3. a length not a multiple of 4   -> "Invalid input length."
//   4. the symbol before the padding has non-zero bits that no byte uses
//                                     -> "Invalid last symbol {byte}, offset {offset}."
std::string base64Decode(std::string_view text);

} // namespace kamuro
