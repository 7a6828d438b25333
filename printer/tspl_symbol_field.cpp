#include "printer/tspl_symbol_field.h"

#include <algorithm>
#include <cmath>

#include "core/failure.h"
#include "printer/printer_reader.h"
#include "printer/reader_drawing_text.h"
#include "printer/reader_support.h"

namespace kamuro::reading {

namespace {

void drawReadable(LabelLines& lines, const std::string& text, Readable readable, int symbolWidth, Frame under)
{
    const std::int64_t height = 20 * lines.dotsPerMm() / 8, width = 12 * lines.dotsPerMm() / 8;
    const TextCell cell{height, width, true, false};
    const double textW = textWidth(text, cell);
    std::int64_t u = 0;
    if (readable == Readable::Centre) u = std::llround((symbolWidth - textW) / 2);
    if (readable == Readable::Right) u = std::llround(symbolWidth - textW);
    const MonoBitmap field = lines.textField(text, cell);
    layDown(lines.currentImage(), field, frameAt(under, u, 0), Ink::Black, lines.budget());
}

// Whether the symbol's image at `scale` stays within a label's caps, from
// its modules alone (a bound: every element taken as wide as a wide one),
// so that the read and the outline refuse the same symbols.
bool fitsALabel(const SymbolModules& modules, const SymbolScale& scale)
{
    const double module = scale.moduleWidth;
    const double wide = scale.wideRatio > 0 ? std::ceil(scale.wideRatio * module)
                                            : module * std::max(modules.wideModules, 1);
    const double width = modules.width * std::max(module, wide);
    double height = 0;
    if (modules.shape == SymbolShape::Linear)
        height = scale.barHeight;
    else
        for (int rowHeight : modules.rowHeights) height += scale.rowHeight > 0 ? scale.rowHeight : rowHeight * module;
    const auto side = static_cast<double>(reader_limits::kMaxSide);
    return width <= side && height <= side && width * height <= static_cast<double>(reader_limits::kMaxImageDots);
}

} // namespace

bool drawSymbolField(LabelLines& lines, const SymbolField& symbol, Frame frame)
{
    const bool twoD = symbol.symbology == Symbology::DataMatrix || symbol.symbology == Symbology::Pdf417 ||
                      symbol.symbology == Symbology::MicroPdf417 || symbol.symbology == Symbology::Aztec ||
                      symbol.symbology == Symbology::Qr || symbol.symbology == Symbology::MicroQr;
    MonoBitmap& label = lines.currentImage();
    // The budget bounds the symbols and the 2D data that a file may make us encode.
    lines.budget().countCode(twoD ? symbol.data.size() : 0);
    SymbolModules modules;
    MonoBitmap field;
    try {
        modules = encodeSymbol(symbol.symbology, symbol.data, symbol.options);
        if (!fitsALabel(modules, symbol.scale)) return false;
        if (!lines.draws()) return true;
        field = symbolImage(modules, symbol.scale);
    } catch (const Failure&) {
        return false;
    }
    lines.budget().chargeDrawing(std::int64_t{field.w} * field.h);
    const Frame at = frameAt(frame, -std::llround(symbol.anchor * field.w), 0);
    layDown(label, field, at, Ink::Black, lines.budget());
    if (symbol.readable != Readable::None && modules.shape == SymbolShape::Linear && !modules.text.empty())
        drawReadable(lines, modules.text, symbol.readable, field.w, frameAt(at, 0, std::int64_t{field.h} + 2));
    return true;
}

} // namespace kamuro::reading
