// EZPL 2D symbols, their data on the lines after the command:
//
//   Wx,y,mode,type,ec,mask,mul,len,rotation   then len bytes of data
//       QR: mode 1 ... 5 (3, 8-bit: the data starts with its four-digit
//       length, no part of the text), type 1 or 2 (models 1 and 2, both
//       drawn as model 2: the same data in today's form of the symbol) or 3
//       (Micro QR), ec L / M / Q / H, mask 0 ... 7 (8: the best), mul the
//       module side in dots, rotation 0 ... 3 clockwise quarter turns
//   PCx,y,w,h,r,c,ec,max_len,rotation         then &*data&*
//       PDF417: w the narrowest element, h the height of a row (dots), r
//       rows, c columns (0: chosen by the data), ec the security level
//
// The manual puts (x, y) at the symbol's corner; we take it as the top-left
// one, as the inline bitmap Q is placed. A symbol turns about it. Data the
// symbol cannot hold leaves the command out.

#include <algorithm>
#include <string>

#include "printer/ezpl_reader.h"
#include "printer/reader_support.h"
#include "printer/tspl_symbol_field.h"

namespace kamuro::reading {

namespace {

constexpr Turn kTurns[] = {Turn::None, Turn::Right, Turn::Inverted, Turn::Left};

// `count` comma-separated fields, white space trimmed; nothing when there
// are fewer or more.
std::optional<std::vector<std::string_view>> fields(std::string_view text, std::size_t count)
{
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t comma = text.find(',');
        out.push_back(trimWhiteSpace(text.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (out.size() != count) return std::nullopt;
    return out;
}

std::optional<Turn> quarterTurn(std::string_view field)
{
    const std::int64_t n = fieldInteger(field).value_or(-1);
    if (n < 0 || n > 3) return std::nullopt;
    return kTurns[n];
}

int dots(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 1, 1000)); }

} // namespace

bool EzplReader::qrCode(std::string_view rest)
{
    const auto f = fields(rest, 9);
    if (!f) return false;
    const auto x = fieldInteger((*f)[0]), y = fieldInteger((*f)[1]), mode = fieldInteger((*f)[2]);
    const auto type = fieldInteger((*f)[3]), mask = fieldInteger((*f)[5]), mul = fieldInteger((*f)[6]);
    const auto length = fieldInteger((*f)[7]);
    const auto turn = quarterTurn((*f)[8]);
    const std::string_view level = (*f)[4];
    if (!x || !y || !mode || !type || !mask || !mul || !length || !turn || level.size() != 1 ||
        std::string_view("LMQH").find(level[0]) == std::string_view::npos || *type < 1 || *type > 3)
        return false;
    std::string_view data = m_lines.takeCounted(m_lines.nextLineStart(), *length);
    if (*mode == 3 && data.size() >= 4) data.remove_prefix(4);
    SymbolField symbol;
    symbol.symbology = *type == 3 ? Symbology::MicroQr : Symbology::Qr;
    symbol.options.qrLevel = level[0] == 'L'   ? QrErrorLevel::L
                             : level[0] == 'Q' ? QrErrorLevel::Q
                             : level[0] == 'H' ? QrErrorLevel::H
                                               : QrErrorLevel::M;
    symbol.options.qrMask = *mask >= 0 && *mask <= 7 ? static_cast<int>(*mask) : -1;
    symbol.scale.moduleWidth = dots(*mul);
    symbol.data = std::string(data);
    return drawSymbolField(m_lines, symbol, {*x, *y, *turn});
}

bool EzplReader::pdf417(std::string_view rest)
{
    const auto f = fields(rest, 9);
    if (!f) return false;
    const auto x = fieldInteger((*f)[0]), y = fieldInteger((*f)[1]), w = fieldInteger((*f)[2]);
    const auto h = fieldInteger((*f)[3]), rows = fieldInteger((*f)[4]), columns = fieldInteger((*f)[5]);
    const auto level = fieldInteger((*f)[6]);
    const auto turn = quarterTurn((*f)[8]);
    if (!x || !y || !w || !h || !rows || !columns || !level || !turn) return false;
    const std::string_view bytes = m_lines.bytes();
    const std::size_t open = bytes.find("&*", m_lines.nextLineStart());
    const std::size_t close = open == std::string_view::npos ? open : bytes.find("&*", open + 2);
    if (close == std::string_view::npos) return false;
    SymbolField symbol;
    symbol.symbology = Symbology::Pdf417;
    symbol.data = std::string(bytes.substr(open + 2, close - open - 2));
    m_lines.takeCounted(close, 2);
    symbol.options.pdf417Security = std::clamp(clampToInt(*level), 0, 8);
    symbol.options.pdf417Rows = *rows >= 3 && *rows <= 90 ? static_cast<int>(*rows) : 0;
    symbol.options.pdf417Columns = *columns >= 1 && *columns <= 30 ? static_cast<int>(*columns) : 0;
    symbol.scale.moduleWidth = dots(*w);
    symbol.scale.rowHeight = dots(*h);
    return drawSymbolField(m_lines, symbol, {*x, *y, *turn});
}

} // namespace kamuro::reading
