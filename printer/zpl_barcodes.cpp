// ZPL barcodes.
//
// The forms our own writer emits keep their own drawing, dot for dot: a QR
// symbol (^BQ) whose field origin sits two modules above the symbol, and
// Code 128 in automatic mode (^BC) from the field origin rightwards.

#include <algorithm>
#include <limits>

#include "printer/printer_reader.h"
#include "printer/zpl_label.h"
#include "printer/zpl_support.h"
#include "render/code_placement.h"

namespace kamuro::zpl {

namespace {

using reading::clampToInt;
using reading::satAdd;
using reading::satMul;

// Largest QR symbol side in modules (version 40); bounds the area a QR draw
// may touch before it is encoded.
constexpr std::int64_t kMaxQrModules = 177;
// A width that reaches past every label: a barcode's width is only known
// once it is encoded.
constexpr std::int64_t kFarRight = std::numeric_limits<std::int64_t>::max();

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

void ownQr(Canvas& canvas, const Field& field)
{
    std::int64_t magnification = number(field.barcodeParams, 2).value_or(0);
    std::int64_t module = magnification == 0 ? 2 : magnification;
    std::string_view text = qrText(*field.data);
    canvas.budget.countCode(text.size());
    // The writer lifts the field origin two modules above the symbol.
    std::int64_t top = satAdd(field.y, satMul(2, module));
    std::int64_t side = satMul(kMaxQrModules, module);
    canvas.budget.chargeDrawing(reading::clippedArea(canvas.image, field.x, top, side, side));
    if (canvas.draws) drawQr(canvas.image, clampToInt(field.x), clampToInt(top), clampToInt(module), text);
}

void ownCode128(Canvas& canvas, const Field& field, const Settings& settings)
{
    std::int64_t height = number(field.barcodeParams, 1).value_or(0);
    if (height == 0) height = settings.bar.height;
    canvas.budget.countCode();
    canvas.budget.chargeDrawing(reading::clippedArea(canvas.image, field.x, field.y, kFarRight, height));
    if (canvas.draws)
        drawCode128(canvas.image, clampToInt(field.x), clampToInt(field.y), clampToInt(height),
                    clampToInt(settings.bar.module), *field.data);
}

} // namespace

bool isBarcode(std::string_view name) { return name == "BQ" || name == "BC"; }

void drawBarcode(Canvas& canvas, const Field& field, const Settings& settings)
{
    if (field.barcode == "BQ")
        ownQr(canvas, field);
    else
        ownCode128(canvas, field, settings);
}

} // namespace kamuro::zpl
