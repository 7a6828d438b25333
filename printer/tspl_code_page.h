#pragma once
// The code pages label files name for their texts, decoded to UTF-8 for
// drawing. Private to the printer library.

#include <optional>
#include <string>
#include <string_view>

namespace kamuro::reading {

enum class CodePage { Windows1252, Windows1251, Utf8 };

// TSPL's CODEPAGE names of the pages read: "1252", "1251", "UTF-8" (any
// case); nothing for any other.
std::optional<CodePage> tsplCodePage(std::string_view name);

// `bytes` in `page` as UTF-8. UTF-8 is taken as it stands.
std::string decodeCodePage(std::string_view bytes, CodePage page);

} // namespace kamuro::reading
