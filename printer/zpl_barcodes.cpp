// ZPL barcodes: Code 128 (^BC), Code 39 (^B3), EAN-13 (^BE), EAN-8 (^B8),
// UPC-A (^BU), Interleaved 2 of 5 (^B2), Code 93 (^BA), QR (^BQ), Data
// Matrix (^BX) and PDF417 (^B7), encoded by zint, drawn at the ^BY module
// width, ratio and height, turned N, R, I or B.
//
// The forms our own writer emits keep their own drawing, dot for dot: a QR
// symbol at level M whose field origin sits two modules above the symbol,
// and Code 128 in automatic mode (^BC mode A) from the field origin
// rightwards. A linear symbol's interpretation line is drawn with the
// field's font, or one sized by the module width, centred below or above
// the bars. On an outline canvas symbols are counted, not encoded.

#include <algorithm>
#include <limits>

#include "core/failure.h"
#include "printer/printer_reader.h"
#include "printer/zpl_barcode_data.h"
#include "printer/zpl_label.h"
#include "printer/zpl_support.h"
#include "render/code_placement.h"
#include "render/symbol_image.h"

namespace kamuro::zpl {

namespace {

using reading::clampToInt;
using reading::satAdd;
using reading::satMul;
using reading::Turn;

// Largest QR symbol side in modules (version 40); bounds the area a QR draw
// may touch before it is encoded.
constexpr std::int64_t kMaxQrModules = 177;
constexpr std::int64_t kFarRight = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMaxModule = 100;

// What a barcode command says, by the positions of its parameters.
struct BarParams {
    Turn turn = Turn::None;
    std::int64_t height = 10;
    bool line = true;   // interpretation line
    bool above = false; // ... above the bars
};

BarParams barParams(const Field& field, const Settings& settings, std::size_t heightAt, std::size_t lineAt)
{
    const std::string_view p = field.barcodeParams;
    BarParams bar;
    bar.turn = turnOf(letter(p, 0), settings.orientation);
    const std::int64_t height = number(p, heightAt).value_or(0);
    // Bars and their line stay within the widest field.
    bar.height = std::clamp<std::int64_t>(height > 0 ? height : settings.bar.height, 1, reader_limits::kMaxSide - 2000);
    bar.line = letter(p, lineAt) != 'N';
    bar.above = letter(p, lineAt + 1) == 'Y';
    return bar;
}

// Counts a symbol that is encoded before its size is known and charges the
// whole label's dots for it, in every read alike: an outline, which encodes
// nothing, meets the same caps. False for an outline.
bool startSymbol(Canvas& canvas, std::size_t dataBytes)
{
    canvas.budget.countCode(dataBytes);
    canvas.budget.chargeDrawing(std::int64_t{canvas.image.w} * canvas.image.h);
    return canvas.draws;
}

// Draws a symbol with a budget of its own (its dots are charged already);
// one too large for any field fails as the symbol's own failure.
template <class Draw>
void drawSymbol(Canvas& canvas, Draw draw)
{
    reading::ReadBudget own;
    Canvas local{canvas.image, own, canvas.draws, canvas.leftOut, canvas.fields};
    try {
        draw(local);
    } catch (const Failure& failure) {
        // The file's own caps and the bitmap's size limit speak of labels.
        const std::string_view text = failure.what();
        if (text.starts_with("printer file:") || text.starts_with("bitmap:"))
            throw Failure("barcode: larger than any label");
        throw;
    }
}

int moduleOf(const Settings& settings)
{
    return static_cast<int>(std::clamp<std::int64_t>(settings.bar.module, 1, kMaxModule));
}

// The bars, the interpretation line below or above them, turned and placed;
// ^FT stands on the bars' bottom edge.
void placeLinear(Canvas& canvas, const Field& field, const Settings& settings, const BarParams& bar,
                 const MonoBitmap& bars, std::string_view text)
{
    const reading::Ink ink = inkOf(field, settings);
    if (!bar.line || text.empty()) {
        place(canvas, bars, frameOf(field, bar.turn, bars.w, bars.h, bars.h), ink);
        return;
    }
    const int m = moduleOf(settings);
    const reading::TextCell cell = field.font ? fontCell(*field.font, settings) : reading::TextCell{9 * m, 6 * m, true};
    const MonoBitmap line = textImage(canvas, fieldText(text, settings.characterSet), cell);
    const std::int64_t w = std::max(bars.w, line.w), h = bars.h + m + line.h;
    MonoBitmap whole = blankField(canvas, w, h);
    const std::int64_t barsTop = bar.above ? line.h + m : 0;
    reading::layDown(whole, bars, {(w - bars.w) / 2, barsTop, Turn::None}, reading::Ink::Black, canvas.budget);
    reading::layDown(whole, line, {(w - line.w) / 2, bar.above ? 0 : bars.h + m, Turn::None}, reading::Ink::Black,
                     canvas.budget);
    place(canvas, whole, frameOf(field, bar.turn, w, h, barsTop + bars.h), ink);
}

void linear(Canvas& canvas, const Field& field, const Settings& settings, const BarParams& bar, Symbology symbology,
            std::string_view data, const SymbolOptions& options = {})
{
    if (!startSymbol(canvas, 0)) return;
    const SymbolModules symbol = encodeSymbol(symbology, data, options);
    drawSymbol(canvas, [&](Canvas& own) {
        const MonoBitmap bars = symbolImage(symbol,
                                            {moduleOf(settings), static_cast<int>(bar.height), settings.bar.ratio, 0});
        placeLinear(own, field, settings, bar, bars, symbol.text);
    });
}

// Digits of the data, the first `count` of them.
std::string digits(std::string_view data, std::size_t count)
{
    std::string out;
    for (char c : data)
        if (c >= '0' && c <= '9' && out.size() < count) out += c;
    return out;
}

void code128(Canvas& canvas, const Field& field, const Settings& settings)
{
    const BarParams bar = barParams(field, settings, 1, 2);
    const std::string_view p = field.barcodeParams;
    const std::string& data = *field.data;
    const char mode = letter(p, 5);
    if (mode == 'A') {
        // Automatic mode, as our writer sends it: our own encoder.
        const int m = moduleOf(settings), h = static_cast<int>(bar.height);
        if (!bar.line && bar.turn == Turn::None && !field.typeset && inkOf(field, settings) == reading::Ink::Black) {
            canvas.budget.countCode();
            canvas.budget.chargeDrawing(reading::clippedArea(canvas.image, field.x, field.y, kFarRight, h));
            if (canvas.draws) drawCode128(canvas.image, clampToInt(field.x), clampToInt(field.y), h, m, data);
            return;
        }
        if (!startSymbol(canvas, 0)) return;
        drawSymbol(canvas, [&](Canvas& own) {
            MonoBitmap none;
            MonoBitmap bars = blankField(own, drawCode128(none, 0, 0, h, m, data), h);
            drawCode128(bars, 0, 0, h, m, data);
            placeLinear(own, field, settings, bar, bars, data);
        });
        return;
    }
    SymbolOptions options;
    std::string text = code128Data(data);
    if (mode == 'U') {
        text = uccCaseData(data);
        options.gs1 = true;
    } else if (mode == 'D') {
        options.gs1 = true;
        options.gs1Parentheses = text.find('(') != std::string::npos;
    } else if (letter(p, 4) == 'Y' && !text.empty() && digits(text, text.size()) == text) {
        text += gs1CheckDigit(text);
    }
    linear(canvas, field, settings, bar, Symbology::Code128, text, options);
}

QrErrorLevel levelLetter(char c)
{
    switch (c) {
    case 'H': return QrErrorLevel::H;
    case 'M': return QrErrorLevel::M;
    case 'L': return QrErrorLevel::L;
    default: return QrErrorLevel::Q;
    }
}

void qr(Canvas& canvas, const Field& field, const Settings& settings)
{
    const std::string_view p = field.barcodeParams;
    const std::int64_t magnification = number(p, 2).value_or(0);
    const std::int64_t module = magnification <= 0 ? 2 : magnification;
    const QrField data = qrField(*field.data);
    // The symbol sits two modules below the field origin, as our writer has it.
    const std::int64_t top = satAdd(field.y, satMul(2, module));
    if (data.ownForm && !field.reverse && !settings.reverse && !field.typeset) {
        canvas.budget.countCode(data.text.size());
        const std::int64_t side = satMul(kMaxQrModules, module);
        canvas.budget.chargeDrawing(reading::clippedArea(canvas.image, field.x, top, side, side));
        if (canvas.draws) drawQr(canvas.image, clampToInt(field.x), clampToInt(top), clampToInt(module), data.text);
        return;
    }
    if (!startSymbol(canvas, data.text.size())) return;
    SymbolOptions options;
    options.qrLevel = data.level.value_or(levelLetter(letter(p, 3)));
    // The printer masks with the ^BQ's mask, 7 unless it says otherwise.
    options.qrMask = static_cast<int>(std::clamp<std::int64_t>(number(p, 4).value_or(7), 0, 7));
    const int m = static_cast<int>(std::clamp<std::int64_t>(module, 1, kMaxModule));
    const SymbolModules modules = encodeSymbol(Symbology::Qr, data.text, options);
    drawSymbol(canvas, [&](Canvas& own) {
        const MonoBitmap symbol = symbolImage(modules, {m});
        Field lifted = field;
        lifted.y = top;
        place(own, symbol, frameOf(lifted, Turn::None, symbol.w, symbol.h, symbol.h), inkOf(field, settings));
    });
}

void matrix(Canvas& canvas, const Field& field, const Settings& settings, Symbology symbology,
            const SymbolOptions& options, std::int64_t module, std::int64_t rowHeight)
{
    if (!startSymbol(canvas, field.data->size())) return;
    const SymbolModules symbol = encodeSymbol(symbology, *field.data, options);
    const int m = static_cast<int>(std::clamp<std::int64_t>(module, 1, kMaxModule));
    // Without a row height the bar height is shared among the rows.
    const std::int64_t rows = std::max(symbol.rows, 1);
    const std::int64_t row = rowHeight > 0 ? rowHeight : std::max<std::int64_t>(settings.bar.height / rows, 1);
    const Turn turn = turnOf(letter(field.barcodeParams, 0), settings.orientation);
    drawSymbol(canvas, [&](Canvas& own) {
        const MonoBitmap image = symbolImage(
            symbol,
            {m, 1, 0, symbology == Symbology::Pdf417 ? static_cast<int>(std::min<std::int64_t>(row, 1000)) : 0});
        place(own, image, frameOf(field, turn, image.w, image.h, image.h), inkOf(field, settings));
    });
}

void dataMatrix(Canvas& canvas, const Field& field, const Settings& settings)
{
    const std::string_view p = field.barcodeParams;
    const std::int64_t quality = number(p, 2).value_or(200);
    if (quality != 200) {
        reading::noteLeftOut(canvas.leftOut, "^BX"); // ECC 000 ... 140
        return;
    }
    SymbolOptions options;
    options.dataMatrixColumns = static_cast<int>(std::clamp<std::int64_t>(number(p, 3).value_or(0), 0, 200));
    options.dataMatrixRows = static_cast<int>(std::clamp<std::int64_t>(number(p, 4).value_or(0), 0, 200));
    options.dataMatrixRectangular = number(p, 7).value_or(1) == 2;
    const std::int64_t module = number(p, 1).value_or(0);
    matrix(canvas, field, settings, Symbology::DataMatrix, options, module > 0 ? module : settings.bar.module, 0);
}

void pdf417(Canvas& canvas, const Field& field, const Settings& settings)
{
    const std::string_view p = field.barcodeParams;
    SymbolOptions options;
    options.pdf417Security = static_cast<int>(std::clamp<std::int64_t>(number(p, 2).value_or(0), 0, 8));
    options.pdf417Columns = static_cast<int>(std::clamp<std::int64_t>(number(p, 3).value_or(0), 0, 30));
    options.pdf417Rows = static_cast<int>(std::clamp<std::int64_t>(number(p, 4).value_or(0), 0, 90));
    matrix(canvas, field, settings, Symbology::Pdf417, options, settings.bar.module, number(p, 1).value_or(0));
}

} // namespace

bool isBarcode(std::string_view name)
{
    return name == "BC" || name == "B3" || name == "BE" || name == "B8" || name == "BU" || name == "B2" ||
           name == "BA" || name == "BQ" || name == "BX" || name == "B7";
}

void drawBarcode(Canvas& canvas, const Field& field, const Settings& settings)
{
    const std::string& name = field.barcode;
    const std::string_view p = field.barcodeParams;
    const std::string& data = *field.data;
    if (name == "BC") {
        code128(canvas, field, settings);
    } else if (name == "BQ") {
        qr(canvas, field, settings);
    } else if (name == "BX") {
        dataMatrix(canvas, field, settings);
    } else if (name == "B7") {
        pdf417(canvas, field, settings);
    } else if (name == "B3") {
        SymbolOptions options;
        options.checkDigit = letter(p, 1) == 'Y';
        linear(canvas, field, settings, barParams(field, settings, 2, 3), Symbology::Code39, data, options);
    } else if (name == "B2") {
        SymbolOptions options;
        options.checkDigit = letter(p, 4) == 'Y';
        linear(canvas, field, settings, barParams(field, settings, 1, 2), Symbology::Interleaved2of5, data, options);
    } else if (name == "BA") {
        linear(canvas, field, settings, barParams(field, settings, 1, 2), Symbology::Code93, data);
    } else {
        // EAN and UPC: the printer takes the first 12, 7 or 11 digits and
        // adds the check digit itself.
        const Symbology symbology = name == "BE" ? Symbology::Ean13 : name == "B8" ? Symbology::Ean8 : Symbology::UpcA;
        const std::size_t count = name == "BE" ? 12 : name == "B8" ? 7 : 11;
        linear(canvas, field, settings, barParams(field, settings, 1, 2), symbology, digits(data, count));
    }
}

} // namespace kamuro::zpl
