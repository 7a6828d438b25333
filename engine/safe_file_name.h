#pragma once
// File names made from titles and received names, safe on Windows.

#include <cstddef>
#include <string>
#include <string_view>

namespace kamuro {

// The longest file name the host's file service accepts, in UTF-8 bytes.
inline constexpr std::size_t kFileNameBytes = 120;

// In this order: \ / : * ? " < > | and U+0000-U+001F become "_"; U+007F-
// U+009F are dropped; leading full stops and Unicode white space are removed
// from the start (until neither is left) and white space from the end; the
// text is cut to 120 bytes less `suffixBytes` on a character boundary, so
// that a suffix of that many bytes still fits; a Windows device name (CON,
// NUL.txt, ...) gets "_" in front; an empty result becomes "file". The
// result is always a name the file service accepts.
std::string safeFileName(std::string_view text, std::size_t suffixBytes = 0);

} // namespace kamuro
