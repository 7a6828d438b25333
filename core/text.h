#pragma once
// Text and number rules shared by every module. Texts are UTF-8 in memory;
// lengths and cuts count UTF-16 code units, numbers print in their shortest
// round-trip form, halves round toward positive infinity.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kamuro {

// UTF-8 <-> UTF-16. Malformed UTF-8 and lone surrogates become U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// Length in UTF-16 code units.
std::size_t utf16Length(std::string_view utf8);
// The first `units` UTF-16 code units. A cut that would split a surrogate
// pair stops before the pair, so the result is always valid UTF-8.
std::string utf16Prefix(std::string_view utf8, std::size_t units);

// At most `units` UTF-16 code units (`units` >= 1): the text as it is when
// it fits, else its first `units` - 1 and "…", so a stored text stays short
// and a cut one says so.
std::string utf16Shortened(std::string_view utf8, std::size_t units);

// One line as it may be printed or logged: control characters written out,
// so that no text from outside can end the line, start a fake one or drive
// the terminal. C0 controls and DEL become \n, \r, \t or \xHH (\x1b), C1
// controls and the line and paragraph separators \uHHHH (\u0085,
// \u2028), a byte that is not UTF-8 \xHH; the rest stays byte for byte.
std::string escapedLine(std::string_view text);

// The longest prefix of at most `bytes` bytes that ends on a character
// boundary (a multi-byte character is never split).
std::string utf8Prefix(std::string_view utf8, std::size_t bytes);

// Strips Unicode white space, line terminators and U+FEFF from both ends,
// or from the start only. The rest is kept byte for byte.
std::string trimText(std::string_view text);
std::string trimTextStart(std::string_view text);

// Shortest text that reads back as the same double: 58 -> "58",
// 43.5 -> "43.5", 0.1 -> "0.1"; exponent form only below 1e-6 and from
// 1e21 up ("1e-7", "1e+21"); NaN -> "NaN", infinities -> "Infinity".
std::string numberText(double value);

// Nearest integer, halves toward positive infinity: 2.5 -> 3, -2.5 -> -2.
double roundHalfUp(double value);

// An integer in base 36 with lower-case digits: 35 -> "z", -36 -> "-10".
std::string base36(std::int64_t value);
// The digits of base 36, for random identifiers.
inline constexpr char kBase36Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

} // namespace kamuro
