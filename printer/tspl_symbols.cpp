// TSPL symbols:
//
//   QRCODE x,y,level,cell,mode,rotation[,model,mask],"data"
//   BARCODE x,y,"type",height,readable,rotation,narrow,wide[,alignment],"data"
//
// QR: level L, M, Q or H, cell the module side in dots, mode A (automatic)
// or M (manual: the data starts with "B" and a four-digit byte count, which
// is no part of the text). The symbol is drawn by our own QR encoder from
// the data's bytes as they stand, turned clockwise about (x, y), its
// top-left module there. The level is not read: the encoder knows level M
// only, as our own files ask for it, and a symbol of any level decodes to
// the same data.
//
// Code 128 ("128", "128M") is drawn by our own encoder, which picks the
// code sets itself: the subset codes of 128M (!096 ... !105: FNC1 ... FNC4,
// shifts, code and start characters) are dropped from the data, which
// still decodes to the same text. Alignment 2 centres the symbol on x, 3
// ends it there. The readable line of Code 128 is not drawn: the symbol
// stays the one our own encoder has always drawn for these commands.
//
// The other types go through the symbol library (tspl_symbol_field.h):
// "39" and "39C" (full ASCII, C with its check digit), "39S" (standard),
// "93", "EAN128" (GS1-128), "EAN13", "EAN8", "UPCA", "UPCE" (each also with
// "+2" or "+5": the data's last two or five digits are the add-on), "25"
// and "25C" (interleaved 2 of 5, C with its check digit), "25S" (standard
// 2 of 5), "ITF14", "CODA" (Codabar), "MSI" and "MSIC". Narrow is the module
// width, wide / narrow the ratio of a symbology of two widths; readable 1,
// 2 or 3 draws zint's readable text under the bars aligned left, centred or
// right. Data the symbology refuses leaves the command out.
//
//   DMATRIX x,y,width,height[,xM][,rN][,row,col],"data"
//       module M dots (else the largest whose symbol fits width x height),
//       turned by N degrees, of row x col modules when both are given
//   PDF417 x,y,width,height,rotate[,options],"data"
//       options E security level, W module width, H row height (dots),
//       R rows, C columns; the others (compression, center pattern,
//       truncation, readable line) are not read

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>

#include "core/failure.h"
#include "printer/reader_support.h"
#include "printer/tspl_reader.h"
#include "printer/tspl_symbol_field.h"
#include "render/code128.h"
#include "render/code_placement.h"
#include "render/qr.h"

namespace kamuro::reading {

namespace {

constexpr std::int64_t kMaxQrModules = 177;

bool oneOf(const TsplParam& param, std::string_view letters)
{
    return !param.quoted && param.text.size() == 1 && letters.find(param.text[0]) != std::string_view::npos;
}

// 128M data less its subset codes "!096" ... "!105".
std::string withoutSubsetCodes(std::string_view data)
{
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::string_view code = data.substr(i + 1, std::min<std::size_t>(3, data.size() - i - 1));
        if (data[i] == '!' && code.size() == 3 &&
            std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const int value = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
            if (value >= 96 && value <= 105) {
                i += 3;
                continue;
            }
        }
        out += data[i];
    }
    return out;
}

} // namespace

bool TsplReader::qrCode(const Params& p)
{
    if (p.size() < 6 || !p.back().quoted || !oneOf(p[2], "LMQHlmqh") || !oneOf(p[4], "AMam")) return false;
    const std::int64_t x = labelX(tsplInteger(p[0]).value_or(0)), y = labelY(tsplInteger(p[1]).value_or(0));
    const std::int64_t cell = tsplInteger(p[3]).value_or(0);
    const Turn turn = p.size() > 6 ? tsplTurn(p[5]).value_or(Turn::None) : Turn::None;
    const std::string data = unescapeTspl(p.back().text);
    std::string_view text = data;
    const bool manual = p[4].text[0] == 'M' || p[4].text[0] == 'm';
    if (manual && text.size() >= 5 && text[0] == 'B' &&
        std::all_of(text.begin() + 1, text.begin() + 5, [](char c) { return c >= '0' && c <= '9'; }))
        text.remove_prefix(5);
    MonoBitmap& image = m_lines.currentImage();
    ReadBudget& budget = m_lines.budget();
    budget.countCode(text.size());
    const std::int64_t side = satMul(kMaxQrModules, cell);
    if (turn == Turn::None) {
        budget.chargeDrawing(clippedArea(image, x, y, side, side));
        if (m_lines.draws()) drawQr(image, clampToInt(x), clampToInt(y), clampToInt(cell), text);
        return true;
    }
    // A turned symbol is a field of its own: an outline encodes it too, so
    // that both check its size alike.
    std::int64_t n = 0;
    try {
        n = qrMatrix(text).n;
    } catch (const Failure&) {
        if (m_lines.draws()) throw;
        return true; // the symbol's own failure, which fails only the read
    }
    MonoBitmap field = fieldImage(satMul(n, cell), satMul(n, cell), budget);
    if (m_lines.draws()) drawQr(field, 0, 0, clampToInt(cell), text);
    layDown(image, field, {x, y, turn}, Ink::Black, budget);
    return true;
}

bool TsplReader::barcode(const Params& p)
{
    if ((p.size() != 9 && p.size() != 10) || !p[2].quoted || !p.back().quoted) return false;
    const TsplParam& readable = p[4];
    if (!oneOf(readable, "0123456789")) return false;
    const std::string_view type = p[2].text;
    const bool manual = type == "128M" || type == "128m";
    if (type != "128" && !manual) return linearBarcode(p);
    const std::int64_t x = tsplInteger(p[0]).value_or(0), y = tsplInteger(p[1]).value_or(0);
    const std::int64_t height = tsplInteger(p[3]).value_or(0), narrow = tsplInteger(p[6]).value_or(0);
    const Turn turn = tsplTurn(p[5]).value_or(Turn::None);
    const std::int64_t alignment = p.size() == 10 ? tsplInteger(p[8]).value_or(0) : 0;
    const std::string raw = unescapeTspl(p.back().text);
    const std::string data = manual ? withoutSubsetCodes(raw) : raw;
    MonoBitmap& image = m_lines.currentImage();
    ReadBudget& budget = m_lines.budget();
    budget.countCode();
    if (turn == Turn::None && alignment < 2) {
        const std::int64_t left = labelX(x), top = labelY(y);
        budget.chargeDrawing(clippedArea(image, left, top, std::numeric_limits<std::int64_t>::max(), height));
        if (m_lines.draws())
            drawCode128(image, clampToInt(left), clampToInt(top), clampToInt(height), clampToInt(narrow), data);
        return true;
    }
    // Turned or aligned, the symbol is a field of its own whose width its
    // modules give: an outline encodes it too, so that both check its size.
    std::vector<int> widths;
    try {
        widths = code128Modules(data);
    } catch (const Failure&) {
        if (m_lines.draws()) throw;
        return true; // the symbol's own failure, which fails only the read
    }
    const std::int64_t modules = std::accumulate(widths.begin(), widths.end(), std::int64_t{0});
    const std::int64_t width = satMul(modules, std::max<std::int64_t>(narrow, 1));
    MonoBitmap field = fieldImage(width, height, budget);
    if (m_lines.draws()) drawCode128(field, 0, 0, field.h, clampToInt(std::max<std::int64_t>(narrow, 1)), data);
    const std::int64_t shift = alignment == 2 ? width / 2 : alignment == 3 ? width : 0;
    place(field, frameAt({x, y, turn}, -shift, 0), Ink::Black);
    return true;
}

namespace {

struct LinearType {
    std::string_view name;
    Symbology symbology;
    bool checkDigit = false;
    bool fullAscii = false;
    std::size_t addOn = 0;
};
constexpr LinearType kLinearTypes[] = {
    {"39", Symbology::Code39, false, true},
    {"39C", Symbology::Code39, true, true},
    {"39S", Symbology::Code39},
    {"93", Symbology::Code93},
    {"EAN128", Symbology::Code128},
    {"EAN13", Symbology::Ean13},
    {"EAN13+2", Symbology::Ean13, false, false, 2},
    {"EAN13+5", Symbology::Ean13, false, false, 5},
    {"EAN8", Symbology::Ean8},
    {"EAN8+2", Symbology::Ean8, false, false, 2},
    {"EAN8+5", Symbology::Ean8, false, false, 5},
    {"UPCA", Symbology::UpcA},
    {"UPCA+2", Symbology::UpcA, false, false, 2},
    {"UPCA+5", Symbology::UpcA, false, false, 5},
    {"UPCE", Symbology::UpcE},
    {"UPCE+2", Symbology::UpcE, false, false, 2},
    {"UPCE+5", Symbology::UpcE, false, false, 5},
    {"25", Symbology::Interleaved2of5},
    {"25C", Symbology::Interleaved2of5, true},
    {"25S", Symbology::Industrial2of5},
    {"ITF14", Symbology::Itf14},
    {"CODA", Symbology::Codabar},
    {"MSI", Symbology::Msi},
    {"MSIC", Symbology::Msi, true},
};

const LinearType* linearType(std::string_view name)
{
    for (const LinearType& type : kLinearTypes)
        if (name.size() == type.name.size() && startsWithNoCase(name, type.name)) return &type;
    return nullptr;
}

// A module or bar size from a file: within 1 ... 1000 dots, so that a
// hostile one fails the symbol image's own size check, not an int.
int dots(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 1, 1000)); }

// The letter-led options of DMATRIX and PDF417 ("x6", "E4"): the number
// after `letter` (either case), if one of the parameters is so.
std::optional<std::int64_t> option(const std::vector<TsplParam>& p, std::size_t first, std::size_t last, char letter)
{
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view text = p[i].text;
        if (p[i].quoted || text.empty() || (text[0] | 0x20) != (letter | 0x20)) continue;
        if (std::optional<std::int64_t> value = leadingInteger(text.substr(1))) return value;
    }
    return std::nullopt;
}

} // namespace

bool TsplReader::linearBarcode(const Params& p)
{
    const LinearType* type = linearType(p[2].text);
    if (!type) return false;
    SymbolField symbol;
    symbol.symbology = type->symbology;
    symbol.options.checkDigit = type->checkDigit;
    symbol.options.fullAscii = type->fullAscii;
    symbol.data = unescapeTspl(p.back().text);
    if (type->name == "EAN128") {
        symbol.options.gs1 = true;
        symbol.options.gs1Parentheses = symbol.data.find('(') != std::string::npos;
    }
    if (type->addOn > 0 && symbol.data.size() > type->addOn) symbol.data.insert(symbol.data.size() - type->addOn, "+");
    const std::int64_t narrow = tsplInteger(p[6]).value_or(1), wide = tsplInteger(p[7]).value_or(0);
    symbol.scale.moduleWidth = dots(narrow);
    symbol.scale.barHeight = dots(tsplInteger(p[3]).value_or(1));
    if (wide > narrow && narrow > 0)
        symbol.scale.wideRatio = std::min(static_cast<double>(wide) / static_cast<double>(narrow), 10.0);
    const char readable = p[4].text[0];
    symbol.readable = readable == '1'   ? Readable::Left
                      : readable == '2' ? Readable::Centre
                      : readable == '3' ? Readable::Right
                                        : Readable::None;
    const std::int64_t alignment = p.size() == 10 ? tsplInteger(p[8]).value_or(0) : 0;
    symbol.anchor = alignment == 2 ? 0.5 : alignment == 3 ? 1.0 : 0.0;
    const Turn turn = tsplTurn(p[5]).value_or(Turn::None);
    return drawSymbolField(m_lines, symbol,
                           {labelX(tsplInteger(p[0]).value_or(0)), labelY(tsplInteger(p[1]).value_or(0)), turn});
}

bool TsplReader::dataMatrix(const Params& p)
{
    if (p.size() < 5 || !p.back().quoted) return false;
    const auto x = tsplInteger(p[0]), y = tsplInteger(p[1]), width = tsplInteger(p[2]), height = tsplInteger(p[3]);
    if (!x || !y || !width || !height) return false;
    const std::size_t last = p.size() - 1;
    std::vector<std::int64_t> sizes; // row, col
    for (std::size_t i = 4; i < last; ++i)
        if (std::optional<std::int64_t> n = tsplInteger(p[i])) sizes.push_back(*n);
    SymbolField symbol;
    symbol.symbology = Symbology::DataMatrix;
    symbol.data = unescapeTspl(p.back().text);
    if (sizes.size() >= 2) {
        symbol.options.dataMatrixRows = clampToInt(sizes[0]);
        symbol.options.dataMatrixColumns = clampToInt(sizes[1]);
        symbol.options.dataMatrixRectangular = sizes[0] != sizes[1];
    }
    std::optional<std::int64_t> module = option(p, 4, last, 'x');
    if (!module) {
        // The largest module whose symbol fits the area given.
        try {
            const SymbolModules modules = encodeSymbol(symbol.symbology, symbol.data, symbol.options);
            module = std::min(*width / std::max(modules.width, 1), *height / std::max(modules.rows, 1));
        } catch (const Failure&) {
            return false;
        }
    }
    symbol.scale.moduleWidth = dots(*module);
    const std::optional<std::int64_t> degrees = option(p, 4, last, 'r');
    Turn rotation = Turn::None;
    if (degrees == 90) rotation = Turn::Right;
    if (degrees == 180) rotation = Turn::Inverted;
    if (degrees == 270) rotation = Turn::Left;
    return drawSymbolField(m_lines, symbol, {labelX(*x), labelY(*y), rotation});
}

bool TsplReader::pdf417(const Params& p)
{
    if (p.size() < 6 || !p.back().quoted) return false;
    const auto x = tsplInteger(p[0]), y = tsplInteger(p[1]);
    const auto turn = tsplTurn(p[4]);
    if (!x || !y || !turn) return false;
    const std::size_t last = p.size() - 1;
    SymbolField symbol;
    symbol.symbology = Symbology::Pdf417;
    symbol.data = unescapeTspl(p.back().text);
    symbol.options.pdf417Security = clampToInt(option(p, 5, last, 'E').value_or(-1));
    symbol.options.pdf417Rows = clampToInt(option(p, 5, last, 'R').value_or(0));
    symbol.options.pdf417Columns = clampToInt(option(p, 5, last, 'C').value_or(0));
    symbol.scale.moduleWidth = dots(option(p, 5, last, 'W').value_or(2));
    if (std::optional<std::int64_t> rowHeight = option(p, 5, last, 'H')) symbol.scale.rowHeight = dots(*rowHeight);
    return drawSymbolField(m_lines, symbol, {labelX(*x), labelY(*y), *turn});
}

} // namespace kamuro::reading
