// TSPL shapes, positions and sizes in dots:
//
//   BOX x,y,x_end,y_end,thickness[,radius]   a frame from (x, y) to its far
//        corner (x_end, y_end), the border inside; corners rounded by radius
//   BAR x,y,width,height                     a filled rectangle
//   REVERSE x,y,width,height                 the dots of a rectangle flipped
//   ERASE x,y,width,height                   the dots of a rectangle cleared
//   CIRCLE x,y,diameter,thickness            the circle in the square at (x, y)
//   ELLIPSE x,y,width,height,thickness       the ellipse in that box
//
// A shape covers the dots from its corner up to, not including, the far
// edge: BAR 10,10,4,2 is the dots 10 ... 13 of rows 10 and 11, and BOX
// 10,10,14,12,1 the same four by two. Square corners are drawn as bars
// clipped to the label, so a hostile size costs no more than the label; a
// rounded box, a circle or an ellipse is drawn whole as a field, whose size
// the budget checks first.

#include <algorithm>

#include "printer/reader_support.h"
#include "printer/tspl_reader.h"

namespace kamuro::reading {

void TsplReader::rectangle(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, Ink ink)
{
    m_lines.rectangle(labelX(x), labelY(y), w, h, ink);
}

bool TsplReader::box(const Params& p)
{
    if (p.size() != 5 && p.size() != 6) return false;
    const auto x0 = tsplInteger(p[0]), y0 = tsplInteger(p[1]), x1 = tsplInteger(p[2]), y1 = tsplInteger(p[3]);
    const auto t = tsplInteger(p[4]);
    if (!x0 || !y0 || !x1 || !y1 || !t) return false;
    const std::int64_t radius = p.size() == 6 ? tsplInteger(p[5]).value_or(0) : 0;
    const std::int64_t x = std::min(*x0, *x1), y = std::min(*y0, *y1);
    const std::int64_t w = satAdd(std::max(*x0, *x1), -x), h = satAdd(std::max(*y0, *y1), -y);
    const std::int64_t thick = std::max<std::int64_t>(*t, 1);
    if (w < 1 || h < 1) return true;
    if (radius > 0) {
        place(roundedBoxField(w, h, thick, static_cast<double>(radius), m_lines.budget()), {x, y, Turn::None},
              Ink::Black);
        return true;
    }
    if (satMul(thick, 2) >= w || satMul(thick, 2) >= h) {
        rectangle(x, y, w, h, Ink::Black);
        return true;
    }
    rectangle(x, y, w, thick, Ink::Black);
    rectangle(x, satAdd(y, h - thick), w, thick, Ink::Black);
    rectangle(x, satAdd(y, thick), thick, h - 2 * thick, Ink::Black);
    rectangle(satAdd(x, w - thick), satAdd(y, thick), thick, h - 2 * thick, Ink::Black);
    return true;
}

bool TsplReader::bar(const Params& p, Ink ink)
{
    if (p.size() != 4) return false;
    const auto x = tsplInteger(p[0]), y = tsplInteger(p[1]), w = tsplInteger(p[2]), h = tsplInteger(p[3]);
    if (!x || !y || !w || !h) return false;
    rectangle(*x, *y, *w, *h, ink);
    return true;
}

bool TsplReader::circle(const Params& p)
{
    if (p.size() != 4) return false;
    const auto x = tsplInteger(p[0]), y = tsplInteger(p[1]), d = tsplInteger(p[2]), t = tsplInteger(p[3]);
    if (!x || !y || !d || !t) return false;
    if (*d >= 1) place(ellipseField(*d, *d, *t, m_lines.budget()), {*x, *y, Turn::None}, Ink::Black);
    return true;
}

bool TsplReader::ellipse(const Params& p)
{
    if (p.size() != 5) return false;
    const auto x = tsplInteger(p[0]), y = tsplInteger(p[1]), w = tsplInteger(p[2]), h = tsplInteger(p[3]);
    const auto t = tsplInteger(p[4]);
    if (!x || !y || !w || !h || !t) return false;
    if (*w >= 1 && *h >= 1) place(ellipseField(*w, *h, *t, m_lines.budget()), {*x, *y, Turn::None}, Ink::Black);
    return true;
}

} // namespace kamuro::reading
