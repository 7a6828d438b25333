// ZPL read back: every "^XA" ... "^XZ" block with a "^PW" and an "^LL" is one
// label; its ^GF graphic fields and its ^BQ / ^BC symbols are drawn, every
// other command is ignored.
//
// The text is the file's bytes: windows-1252 gives one character per byte,
// and every command name is ASCII, so commands are cut and matched on the
// bytes themselves. Symbol data is drawn from its bytes as they stand in the
// file (after ^FH escapes): the printer encodes those bytes, and so does the
// generator's own raster symbol (UTF-8 for text beyond ASCII).
//
// Field data escapes. A field whose data the writer had to protect (it held
// "^", "~", "_" or a control character) carries "^FH" before its "^FD". When
// "^FH" came since the last ^FS or ^FO, the data of the next symbol's ^FD is
// read with hex escapes: the indicator (the first character of ^FH's
// parameters, "_" when there is none) followed by two hex digits of either
// case stands for that byte; an indicator not followed by two hex digits is
// taken literally. Without ^FH the data is taken byte for byte. Code 128 data
// is never unescaped further: ^BC runs in automatic mode, where the printer
// reads no invocation codes, so ">" stands for itself.
//
// Graphic fields (^GF) are drawn by zpl_graphic_field.cpp.

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "printer/printer_reader.h"
#include "printer/reader_support.h"
#include "printer/zpl_graphic_field.h"
#include "render/code_placement.h"

namespace kamuro {

namespace {

using reading::clampToInt;
using reading::fieldInteger;
using reading::hexValue;
using reading::satAdd;
using reading::satMul;

// Largest QR symbol side in modules (version 40); bounds the area a QR draw
// may touch before it is encoded.
constexpr std::int64_t kMaxQrModules = 177;
// A width that reaches past every label: a barcode's width is only known
// once it is encoded.
constexpr std::int64_t kFarRight = std::numeric_limits<std::int64_t>::max();

// Everything after the i-th comma of a command's parameters; nothing when
// there are fewer commas. Parameters are never split up front: a hostile
// field may hold millions of commas.
std::optional<std::string_view> afterComma(std::string_view params, std::size_t i)
{
    for (; i > 0; --i) {
        std::size_t comma = params.find(',');
        if (comma == std::string_view::npos) return std::nullopt;
        params.remove_prefix(comma + 1);
    }
    return params;
}

// The i-th comma-separated parameter as a number.
std::optional<std::int64_t> field(std::string_view params, std::size_t i)
{
    std::optional<std::string_view> rest = afterComma(params, i);
    return rest ? fieldInteger(rest->substr(0, rest->find(','))) : std::nullopt;
}

// The number right after the first `tag` of the block.
std::optional<std::int64_t> numberAfter(std::string_view block, std::string_view tag)
{
    std::size_t at = block.find(tag);
    if (at == std::string_view::npos) return std::nullopt;
    return fieldInteger(block.substr(at + tag.size()));
}

// The data of a ^FD after ^FH with `indicator`: indicator + two hex digits
// is one byte; anything else is taken as it is.
std::string unescapeHex(std::string_view data, char indicator)
{
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == indicator && i + 2 < data.size() && hexValue(data[i + 1]) >= 0 && hexValue(data[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(data[i + 1]) * 16 + hexValue(data[i + 2]));
            i += 2;
        } else {
            out += data[i];
        }
    }
    return out;
}

// The text of a QR field's data: after "MM,B" and four digits (any of H, Q,
// M, L first), else after "HA,", "QA,", "MA," or "LA,", else all of it.
std::string_view qrText(std::string_view data)
{
    auto isLevel = [](char c) { return c == 'H' || c == 'Q' || c == 'M' || c == 'L'; };
    if (data.size() >= 8 && isLevel(data[0]) && data.substr(1, 3) == "M,B" &&
        std::all_of(data.begin() + 4, data.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        data.remove_prefix(8);
    else if (data.size() >= 3 && isLevel(data[0]) && data.substr(1, 2) == "A,")
        data.remove_prefix(3);
    if (data.size() >= 3 && data.substr(data.size() - 3) == "^FS") data.remove_suffix(3);
    return data;
}

enum class Pending { None, Qr, Code128 };

// One label block being carried out, command by command.
class ZplLabel {
public:
    ZplLabel(MonoBitmap& image, reading::ReadBudget& budget, ReadDepth depth)
        : m_image(image), m_budget(budget), m_draws(depth == ReadDepth::Images)
    {
    }

    void command(std::string_view name, std::string_view params)
    {
        if (name == "FO")
            fieldOrigin(params);
        else if (name == "FS")
            m_hexIndicator.reset();
        else if (name == "FH")
            m_hexIndicator = params.empty() ? '_' : params.front();
        else if (name == "BY")
            barcodeDefaults(params);
        else if (name == "GF")
            graphicField(params);
        else if (name == "BQ")
            pendQr(params);
        else if (name == "BC")
            pendCode128(params);
        else if (name == "FD")
            fieldData(params);
    }

private:
    void fieldOrigin(std::string_view params)
    {
        m_x = field(params, 0).value_or(0);
        m_y = field(params, 1).value_or(0);
        m_hexIndicator.reset();
    }

    void barcodeDefaults(std::string_view params)
    {
        std::int64_t module = field(params, 0).value_or(0);
        m_barModule = module == 0 ? 2 : module;
        std::int64_t height = field(params, 2).value_or(0);
        if (height != 0) m_barHeight = height;
    }

    void pendQr(std::string_view params)
    {
        std::int64_t magnification = field(params, 2).value_or(0);
        m_pending = Pending::Qr;
        m_module = magnification == 0 ? 2 : magnification;
    }

    void pendCode128(std::string_view params)
    {
        std::int64_t height = field(params, 1).value_or(0);
        m_pending = Pending::Code128;
        m_module = m_barModule;
        m_height = height == 0 ? m_barHeight : height;
    }

    void fieldData(std::string_view params)
    {
        Pending pending = m_pending;
        m_pending = Pending::None;
        if (pending == Pending::None) return;
        std::string raw = m_hexIndicator ? unescapeHex(params, *m_hexIndicator) : std::string(params);
        if (pending == Pending::Qr) {
            std::string_view text = qrText(raw);
            m_budget.countCode(text.size());
            // The writer lifts the field origin two modules above the symbol.
            std::int64_t top = satAdd(m_y, satMul(2, m_module));
            std::int64_t side = satMul(kMaxQrModules, m_module);
            m_budget.chargeDrawing(reading::clippedArea(m_image, m_x, top, side, side));
            if (m_draws) drawQr(m_image, clampToInt(m_x), clampToInt(top), clampToInt(m_module), text);
        } else {
            m_budget.countCode();
            m_budget.chargeDrawing(reading::clippedArea(m_image, m_x, m_y, kFarRight, m_height));
            if (m_draws)
                drawCode128(m_image, clampToInt(m_x), clampToInt(m_y), clampToInt(m_height), clampToInt(m_module), raw);
        }
    }

    // "type,bytes,count,rowbytes,data": the data is everything after the
    // fourth comma.
    void graphicField(std::string_view params)
    {
        std::optional<std::string_view> data = afterComma(params, 4);
        if (!data) return;
        reading::drawGraphicField(m_image, m_budget, m_draws, m_x, m_y, field(params, 2).value_or(0),
                                  field(params, 3).value_or(0), *data);
    }

    MonoBitmap& m_image;
    reading::ReadBudget& m_budget;
    bool m_draws;                  // false for an outline: the field's data is read, nothing is drawn
    std::int64_t m_x = 0, m_y = 0; // field origin
    std::int64_t m_barModule = 2, m_barHeight = 10;
    Pending m_pending = Pending::None;
    std::int64_t m_module = 2, m_height = 10; // of the pending symbol
    std::optional<char> m_hexIndicator;       // ^FH seen in this field
};

// A command starts at "^" or "~" followed by an upper-case letter or "@".
bool commandStart(std::string_view text, std::size_t i)
{
    if (text[i] != '^' && text[i] != '~') return false;
    if (i + 1 >= text.size()) return false;
    char next = text[i + 1];
    return (next >= 'A' && next <= 'Z') || next == '@';
}

void runPieces(std::string_view block, ZplLabel& label)
{
    std::size_t start = 0;
    auto carryOut = [&](std::size_t end) {
        std::string_view piece = block.substr(start, end - start);
        if (piece.size() >= 3) label.command(piece.substr(1, 2), reading::trimWhiteSpace(piece.substr(3)));
    };
    for (std::size_t i = 1; i < block.size(); ++i) {
        if (!commandStart(block, i)) continue;
        carryOut(i);
        start = i;
    }
    carryOut(block.size());
}

void readBlock(std::string_view block, PrinterFileContents& out, reading::ReadBudget& budget, ReadDepth depth)
{
    std::int64_t width = numberAfter(block, "^PW").value_or(0);
    std::int64_t length = numberAfter(block, "^LL").value_or(0);
    // Negative sizes say as little as absent ones.
    if (width <= 0 || length <= 0) {
        out.warnings.push_back("no ^PW/^LL");
        return;
    }
    budget.makeImage(width, length);
    budget.addLabel();
    MonoBitmap image = reading::labelImage(width, length, depth);
    ZplLabel label(image, budget, depth);
    runPieces(block, label);
    out.labels.push_back(std::move(image));
    out.copies.push_back(clampToInt(numberAfter(block, "^PQ").value_or(1)));
}

} // namespace

PrinterFileContents readZplFile(std::string_view text, ReadDepth depth, std::size_t keptImages)
{
    PrinterFileContents out;
    out.lang = PrinterLanguage::Zpl;
    reading::ReadBudget budget;
    // Blocks run from "^XA" to the first "^XZ" after it; text between
    // blocks is ignored.
    std::size_t pos = 0;
    for (;;) {
        std::size_t start = text.find("^XA", pos);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find("^XZ", start + 3);
        if (end == std::string_view::npos) break;
        readBlock(text.substr(start, end + 3 - start), out, budget, depth);
        reading::dropImagePast(out.labels, keptImages);
        pos = end + 3;
    }
    if (out.labels.empty()) throw Failure("no_labels");
    return out;
}

} // namespace kamuro
