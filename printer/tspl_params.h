#pragma once
// The parameters of a TSPL command line: comma-separated, each either a
// bare value or a string in double quotes. Private to the printer library.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/reader_drawing.h"

namespace kamuro::reading {

struct TsplParam {
    std::string_view text; // white space trimmed; a string without its quotes, escapes as written
    bool quoted = false;
};

// The parameters of `rest` (the line after the command word). A string runs
// from its opening quote to the first quote followed by nothing but white
// space up to a comma or the line's end, so that the escape \["] and even
// a bare quote inside it stay in it. Nothing when a string is not closed.
std::optional<std::vector<TsplParam>> tsplParams(std::string_view rest);

// TSPL string escapes undone: exactly \["] (a double quote), \[R] (CR) and
// \[L] (LF); any other backslash is a backslash.
std::string unescapeTspl(std::string_view text);

// A bare whole number (a string is none).
std::optional<std::int64_t> tsplInteger(const TsplParam& param);
// A bare number with an optional fraction, at least 0.
std::optional<double> tsplReal(const TsplParam& param);
// 0, 90, 180 or 270 degrees clockwise.
std::optional<Turn> tsplTurn(const TsplParam& param);

} // namespace kamuro::reading
