#pragma once
// File names made from titles and received names, safe on Windows.

#include <string>
#include <string_view>

namespace kamuro {

// In this order: \ / : * ? " < > | and U+0000-U+001F become "_"; leading
// full stops are removed; Unicode white space is trimmed from both ends;
// the text is cut to 120 UTF-16 code units; an empty result becomes "file".
std::string safeFileName(std::string_view text);

} // namespace kamuro
