#pragma once
// What the parts of the ZPL reader share: command parameters as ZPL spells
// them (comma-separated, each optional), stored object names, field data
// escapes and code pages. Private to the printer library.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "printer/reader_drawing.h"

namespace kamuro::zpl {

// Everything after the i-th comma of a command's parameters; nothing when
// there are fewer commas. Parameters are never split up front: a hostile
// field may hold millions of commas.
std::optional<std::string_view> afterComma(std::string_view params, std::size_t i);
// The i-th comma-separated parameter, white space trimmed ("" when absent).
std::string_view param(std::string_view params, std::size_t i);
// The i-th parameter as a number; nothing when absent or unreadable.
std::optional<std::int64_t> number(std::string_view params, std::size_t i);
// The first character of the i-th parameter, or 0.
char letter(std::string_view params, std::size_t i);

// A field orientation letter N, R, I or B; anything else is `fallback`.
reading::Turn turnOf(char letter, reading::Turn fallback);

// A stored object's name as the printer files it: the drive ("R:", "E:",
// ...) dropped, upper case, `extension` (".GRF", ".ZPL") added when the name
// has none.
std::string objectName(std::string_view name, std::string_view extension);

// The data of a ^FD after ^FH with `indicator`: indicator + two hex digits
// is one byte; anything else is taken as it is.
std::string unescapeHex(std::string_view data, char indicator);

// A command starts at "^" or "~" followed by an upper-case letter or "@".
inline bool commandStart(std::string_view text, std::size_t i)
{
    if (text[i] != '^' && text[i] != '~') return false;
    if (i + 1 >= text.size()) return false;
    char next = text[i + 1];
    return (next >= 'A' && next <= 'Z') || next == '@';
}

// Cuts `text` into commands: each runs from its start to the next one, its
// name is the two characters after "^" or "~" and its parameters the rest,
// white space trimmed. Text before the first command and commands of fewer
// than two characters are passed over. Calls visit(prefix, name, params).
template <class Visit>
void forEachCommand(std::string_view text, Visit visit)
{
    std::size_t start = std::string_view::npos;
    auto carryOut = [&](std::size_t end) {
        if (start == std::string_view::npos) return;
        std::string_view piece = text.substr(start, end - start);
        if (piece.size() >= 3) visit(piece[0], piece.substr(1, 2), reading::trimWhiteSpace(piece.substr(3)));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!commandStart(text, i)) continue;
        carryOut(i);
        start = i;
    }
    carryOut(text.size());
}

// A field's bytes as text in UTF-8 under the ^CI in force: 28 (and 29, 30,
// whose files hold UTF-8 in practice) as UTF-8, 27 as windows-1252, every
// other set as ASCII with code page 850 above 0x7F (the printer's default
// set; the national sets 1 ... 26 differ from it in a few ASCII places only,
// which are read as ASCII).
std::string fieldText(std::string_view bytes, int characterSet);

} // namespace kamuro::zpl
