// EZPL 2D symbols, their data on the lines after the command:
//
//   Bt,x,y,narrow,wide,height,rotation,readable,data
//       a linear barcode of type t: A Code 39 (A2 with its check digit),
//       B EAN-8 (C, D with a two- or five-digit add-on, the data's last
//       digits), E EAN-13 (F, G), H UPC-A (I, J), K UPC-E (L, M), N
//       interleaved 2 of 5, O Codabar, P Code 93, Q Code 128 (Q2 its subsets
//       chosen in the data, drawn with subsets of the symbol library's
//       choosing), R UCC 128 and U EAN 128 (GS1-128), T DUN-14 (ITF-14);
//       narrow the module width, wide / narrow the ratio of Code 39, 2 of 5
//       and Codabar; readable 1 puts the text under the bars, at the left.
//       POSTNET (S), RPS 128 (V) and GS1 DataBar (B5n) are left out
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
// The manual puts (x, y) at the symbol's "left-bottom" corner; we take it
// as the top-left one, as the inline bitmap Q is placed. A symbol turns about it. Data the
// symbol cannot hold leaves the command out.

#include <algorithm>
#include <string>

#include "printer/ezpl_reader.h"
#include "printer/reader_support.h"
#include "printer/tspl_symbol_field.h"

namespace kamuro::reading {

namespace {

// The linear barcodes Bt: the type t, what it is drawn as.
struct BarcodeType {
    std::string_view name;
    Symbology symbology;
    bool checkDigit = false;
    std::size_t addOn = 0;
    bool gs1 = false;
};
constexpr BarcodeType kBarcodeTypes[] = {
    {"A", Symbology::Code39},
    {"A2", Symbology::Code39, true},
    {"B", Symbology::Ean8},
    {"C", Symbology::Ean8, false, 2},
    {"D", Symbology::Ean8, false, 5},
    {"E", Symbology::Ean13},
    {"F", Symbology::Ean13, false, 2},
    {"G", Symbology::Ean13, false, 5},
    {"H", Symbology::UpcA},
    {"I", Symbology::UpcA, false, 2},
    {"J", Symbology::UpcA, false, 5},
    {"K", Symbology::UpcE},
    {"L", Symbology::UpcE, false, 2},
    {"M", Symbology::UpcE, false, 5},
    {"N", Symbology::Interleaved2of5},
    {"O", Symbology::Codabar},
    {"P", Symbology::Code93},
    {"Q", Symbology::Code128},
    {"Q2", Symbology::Code128},
    {"R", Symbology::Code128, false, 0, true},
    {"T", Symbology::Itf14},
    {"U", Symbology::Code128, false, 0, true},
};

int dots(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 1, 1000)); }

} // namespace

bool EzplReader::barcode(std::string_view line)
{
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    const std::string_view name = line.substr(1, comma - 1);
    const BarcodeType* type = nullptr;
    for (const BarcodeType& t : kBarcodeTypes)
        if (t.name == name) type = &t;
    const auto f = ezplFieldsAndData(line.substr(comma + 1), 7);
    if (!type || !f) return false;
    const auto x = fieldInteger((*f)[0]), y = fieldInteger((*f)[1]), narrow = fieldInteger((*f)[2]);
    const auto wide = fieldInteger((*f)[3]), height = fieldInteger((*f)[4]), readable = fieldInteger((*f)[6]);
    const auto turn = ezplQuarterTurn((*f)[5]);
    if (!x || !y || !narrow || !wide || !height || !readable || !turn) return false;
    SymbolField symbol;
    symbol.symbology = type->symbology;
    symbol.options.checkDigit = type->checkDigit;
    symbol.data = std::string((*f)[7]);
    if (type->gs1) {
        symbol.options.gs1 = true;
        symbol.options.gs1Parentheses = symbol.data.find('(') != std::string::npos;
    }
    if (type->addOn > 0 && symbol.data.size() > type->addOn) symbol.data.insert(symbol.data.size() - type->addOn, "+");
    symbol.scale.moduleWidth = dots(*narrow);
    symbol.scale.barHeight = dots(*height);
    if (*wide > *narrow && *narrow > 0)
        symbol.scale.wideRatio = std::min(static_cast<double>(*wide) / static_cast<double>(*narrow), 10.0);
    symbol.readable = *readable == 1 ? Readable::Left : Readable::None;
    return drawSymbolField(m_lines, symbol, {*x, *y, *turn});
}

bool EzplReader::qrCode(std::string_view rest)
{
    const auto f = ezplFieldsAndData(rest, 8);
    if (!f) return false;
    const auto x = fieldInteger((*f)[0]), y = fieldInteger((*f)[1]), mode = fieldInteger((*f)[2]);
    const auto type = fieldInteger((*f)[3]), mask = fieldInteger((*f)[5]), mul = fieldInteger((*f)[6]);
    const auto length = fieldInteger((*f)[7]);
    const auto turn = ezplQuarterTurn(trimWhiteSpace((*f)[8]));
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
    const auto f = ezplFieldsAndData(rest, 8);
    if (!f) return false;
    const auto x = fieldInteger((*f)[0]), y = fieldInteger((*f)[1]), w = fieldInteger((*f)[2]);
    const auto h = fieldInteger((*f)[3]), rows = fieldInteger((*f)[4]), columns = fieldInteger((*f)[5]);
    const auto level = fieldInteger((*f)[6]);
    const auto turn = ezplQuarterTurn(trimWhiteSpace((*f)[8]));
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
