// ZPL graphics: boxes and lines (^GB), circles (^GC), ellipses (^GE),
// diagonals (^GD), graphic fields (^GF) and stored graphics (~DG, recalled
// by ^XG and ^IM).
//
// Graphics are never turned; their colour is black or white (B, W), and a
// reversed field or label flips the dots instead. A square-cornered box is
// drawn as its border's rectangles cut to the label, so a box far larger
// than the label (a hostile ^GB30000,30000) costs no more than the label.

#include <algorithm>

#include "core/failure.h"
#include "printer/printer_reader.h"
#include "printer/zpl_graphic_field.h"
#include "printer/zpl_label.h"
#include "printer/zpl_support.h"

namespace kamuro::zpl {

namespace {

using reading::Frame;
using reading::Ink;
using reading::satAdd;
using reading::Turn;

Ink colourInk(const Field& field, const Settings& settings, std::string_view params, std::size_t at)
{
    return inkOf(field, settings, letter(params, at) == 'W' ? Ink::White : Ink::Black);
}

// The top-left corner of a w x h graphic: at ^FT its bottom-left one is the origin.
Frame upright(const Field& field, std::int64_t w, std::int64_t h) { return frameOf(field, Turn::None, w, h, h); }

// The part of the rectangle (x, y, w, h) on the label, filled.
void fillClipped(Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, Ink ink)
{
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(satAdd(x, w), canvas.image.w);
    const std::int64_t y1 = std::min<std::int64_t>(satAdd(y, h), canvas.image.h);
    if (x0 >= x1 || y0 >= y1) return;
    MonoBitmap part = blankField(canvas, x1 - x0, y1 - y0);
    if (!part.data.empty()) fillRect(part, 0, 0, part.w, part.h);
    place(canvas, part, Frame{x0, y0, Turn::None}, ink);
}

// A square-cornered box: its border as four rectangles, or one when the
// border fills it.
void squareBox(Canvas& canvas, Frame at, std::int64_t w, std::int64_t h, std::int64_t t, Ink ink)
{
    if (reading::satMul(t, 2) >= w || reading::satMul(t, 2) >= h) {
        fillClipped(canvas, at.x, at.y, w, h, ink);
        return;
    }
    fillClipped(canvas, at.x, at.y, w, t, ink);
    fillClipped(canvas, at.x, satAdd(at.y, h - t), w, t, ink);
    fillClipped(canvas, at.x, satAdd(at.y, t), t, h - 2 * t, ink);
    fillClipped(canvas, satAdd(at.x, w - t), satAdd(at.y, t), t, h - 2 * t, ink);
}

} // namespace

void drawShape(Canvas& canvas, const Field& field, const Settings& settings, std::string_view name,
               std::string_view params)
{
    countField(canvas);
    const std::int64_t t = std::max<std::int64_t>(number(params, name == "GC" ? 1 : 2).value_or(1), 1);
    if (name == "GC") {
        const std::int64_t d = std::max<std::int64_t>(number(params, 0).value_or(3), t);
        MonoBitmap circle = canvas.draws ? reading::ellipseField(d, d, t, canvas.budget) : blankField(canvas, d, d);
        place(canvas, circle, upright(field, d, d), colourInk(field, settings, params, 2));
        return;
    }
    const std::int64_t w = std::max(number(params, 0).value_or(t), t);
    const std::int64_t h = std::max(number(params, 1).value_or(t), t);
    if (name == "GB") {
        const Ink ink = colourInk(field, settings, params, 3);
        const auto rounding = static_cast<int>(std::clamp<std::int64_t>(number(params, 4).value_or(0), 0, 8));
        if (rounding == 0) {
            squareBox(canvas, upright(field, w, h), w, h, t, ink);
            return;
        }
        MonoBitmap box = canvas.draws ? reading::boxField(w, h, t, rounding, canvas.budget) : blankField(canvas, w, h);
        place(canvas, box, upright(field, w, h), ink);
    } else if (name == "GE") {
        MonoBitmap ellipse = canvas.draws ? reading::ellipseField(w, h, t, canvas.budget) : blankField(canvas, w, h);
        place(canvas, ellipse, upright(field, w, h), colourInk(field, settings, params, 3));
    } else {
        const char lean = letter(params, 4);
        const reading::Lean way = lean == 'L' || lean == '\\' ? reading::Lean::Left : reading::Lean::Right;
        MonoBitmap line = canvas.draws ? reading::diagonalField(w, h, t, way, canvas.budget) : blankField(canvas, w, h);
        place(canvas, line, upright(field, w, h), colourInk(field, settings, params, 3));
    }
}

namespace {

// A graphic's hex data drawn at its own size, then magnified, and laid down
// at the field's origin.
void drawStoredHex(Canvas& canvas, const Field& field, const Settings& settings, std::int64_t count,
                   std::int64_t rowBytes, std::string_view data, std::int64_t mx, std::int64_t my)
{
    if (count <= 0 || rowBytes <= 0) return;
    mx = std::clamp<std::int64_t>(mx, 1, 10);
    my = std::clamp<std::int64_t>(my, 1, 10);
    const std::int64_t w = reading::satMul(rowBytes, 8), h = count / rowBytes;
    const Ink ink = inkOf(field, settings);
    if (mx == 1 && my == 1 && ink == Ink::Black && !field.typeset) {
        // Straight onto the label: only the part on it is expanded.
        reading::drawGraphicField(canvas.image, canvas.budget, canvas.draws, field.x, field.y, count, rowBytes, data);
        return;
    }
    MonoBitmap own = blankField(canvas, w, h);
    reading::drawGraphicField(own, canvas.budget, canvas.draws, 0, 0, count, rowBytes, data);
    MonoBitmap big = blankField(canvas, reading::satMul(w, mx), reading::satMul(h, my));
    if (canvas.draws)
        for (int y = 0; y < big.h; ++y)
            for (int x = 0; x < big.w; ++x)
                if (getPixel(own, static_cast<int>(x / mx), static_cast<int>(y / my))) setPixel(big, x, y);
    place(canvas, big, upright(field, big.w, big.h), ink);
}

} // namespace

void drawGraphicField(Canvas& canvas, const Field& field, const Settings& settings, std::string_view params)
{
    // "type,bytes,count,rowbytes,data": the data is everything after the
    // fourth comma. Binary and compressed binary data, and base-64 data
    // (":B64:", ":Z64:"), are not drawn.
    std::optional<std::string_view> data = afterComma(params, 4);
    if (!data) return;
    const char type = letter(params, 0);
    // A leading ":" alone is hex data too: it repeats the row before (none).
    const std::string_view start = reading::trimWhiteSpace(*data).substr(0, 5);
    if (type == 'B' || type == 'C' || start == ":B64:" || start == ":Z64:") {
        reading::noteLeftOut(canvas.leftOut, "^GF");
        return;
    }
    drawStoredHex(canvas, field, settings, number(params, 2).value_or(0), number(params, 3).value_or(0), *data, 1, 1);
}

void storeGraphic(Store& store, std::string_view params)
{
    // "name,total bytes,bytes per row,data".
    std::optional<std::string_view> data = afterComma(params, 3);
    if (!data) return;
    if (++store.objects > reader_limits::kMaxStoredObjects)
        throw Failure("printer file: more than " + std::to_string(reader_limits::kMaxStoredObjects) +
                      " stored graphics and formats");
    store.graphics[objectName(param(params, 0), ".GRF")] = StoredGraphic{number(params, 1).value_or(0),
                                                                         number(params, 2).value_or(0), *data};
}

bool recallGraphic(Canvas& canvas, const Field& field, const Settings& settings, const Store& store,
                   std::string_view name, std::int64_t magnifyX, std::int64_t magnifyY)
{
    auto found = store.graphics.find(objectName(name, ".GRF"));
    if (found == store.graphics.end()) return false;
    countField(canvas);
    const StoredGraphic& g = found->second;
    drawStoredHex(canvas, field, settings, g.count, g.rowBytes, g.data, magnifyX, magnifyY);
    return true;
}

} // namespace kamuro::zpl
