// EZPL lines, rectangles, tables and TrueType texts, in dots:
//
//   Lo,x,y,x1,y1          a line (a filled rectangle) from (x, y) to its far
//                         corner (x1, y1), drawn over what is below; Le the
//                         same exclusive-or'ed with it
//   Ls,x,y,thick,x1,y1    a slant line from (x, y) to (x1, y1)
//   Rx,y,x1,y1,lrw,ubw    a rectangle, its left and right borders lrw dots
//                         thick, its top and bottom ones ubw
//   Hx,y,cols,rows,col_width,row_width,line_width
//                         a table of cols x rows cells
//   At,x,y,x_mul,y_mul,gap,rotation,data
//                         text in the printer's fonts: t = A ... H CG
//                         Triumvirate at 6, 8, 10, 12, 14, 18, 24 and 30
//                         points, I a 16 x 26 dot font; up to 8 times as
//                         wide and high; rotation 0 ... 3
//   AT,x,y,w,h,g,s,d,m,data and ATt,... (t a downloaded font A ... Z)
//                         text in the built-in or a downloaded TrueType
//                         font: h its size in dots, w its width (the same
//                         as h: the font's own proportions), s the rotation
//                         0 ... 3 (clockwise quarter turns about (x, y), its
//                         top-left corner) followed by styles: B bold, E the
//                         data in UTF-8 (else windows-1252)
//
// As with TSPL, the far corner is the edge the shape stops at: Lo,10,10,14,12
// covers dots 10 ... 13 of rows 10 and 11. Texts are drawn with our own
// label font, a point size or h dots from the top of its ascent to the
// bottom of its descent: the size and place of the printer's text, not its
// glyphs; the gap, italic and underline are not drawn. UTF-16 texts
// (styles L, H) are left out. The manual speaks of a text's "left-bottom"
// position; like the inline bitmap Q, whose position our own files give as
// its top-left corner, (x, y) is taken as the top-left corner of the text.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "printer/ezpl_reader.h"
#include "printer/reader_drawing_text.h"
#include "printer/reader_support.h"
#include "printer/tspl_code_page.h"

namespace kamuro::reading {

namespace {

std::int64_t atLeast1(std::int64_t value) { return std::max<std::int64_t>(value, 1); }

// The point sizes of the fonts A ... H.
constexpr int kFontPoints[] = {6, 8, 10, 12, 14, 18, 24, 30};

void layText(LabelLines& lines, std::string_view utf8, const TextCell& cell, Frame frame)
{
    const MonoBitmap field = lines.textField(utf8, cell);
    layDown(lines.currentImage(), field, frame, Ink::Black, lines.budget());
}

} // namespace

bool EzplReader::line(std::string_view text)
{
    if (text.size() < 3 || text[2] != ',') return false;
    const char kind = text[1];
    if (kind == 's') {
        const auto v = ezplNumbers(text.substr(3), 5);
        return v && slantLine(*v);
    }
    if (kind != 'o' && kind != 'e') return false;
    const auto v = ezplNumbers(text.substr(3), 4);
    if (!v) return false;
    const std::int64_t x = std::min((*v)[0], (*v)[2]), y = std::min((*v)[1], (*v)[3]);
    m_lines.rectangle(x, y, satAdd(std::max((*v)[0], (*v)[2]), -x), satAdd(std::max((*v)[1], (*v)[3]), -y),
                      kind == 'o' ? Ink::Black : Ink::Reverse);
    return true;
}

bool EzplReader::slantLine(const std::vector<std::int64_t>& v)
{
    const std::int64_t x0 = v[0], y0 = v[1], t = atLeast1(v[2]), x1 = v[3], y1 = v[4];
    const std::int64_t left = std::min(x0, x1), top = std::min(y0, y1);
    const std::int64_t w = satAdd(satAdd(std::max(x0, x1), -left), t), h = atLeast1(satAdd(std::max(y0, y1), -top));
    // Down to the right when the upper end is the left one.
    const bool downRight = (x0 <= x1) == (y0 <= y1);
    const MonoBitmap field = diagonalField(w, h, t, downRight ? Lean::Left : Lean::Right, m_lines.budget());
    layDown(m_lines.currentImage(), field, {left, top, Turn::None}, Ink::Black, m_lines.budget());
    return true;
}

bool EzplReader::rectangle(const std::vector<std::int64_t>& v)
{
    const std::int64_t x = std::min(v[0], v[2]), y = std::min(v[1], v[3]);
    const std::int64_t w = satAdd(std::max(v[0], v[2]), -x), h = satAdd(std::max(v[1], v[3]), -y);
    const std::int64_t side = std::max<std::int64_t>(v[4], 0), edge = std::max<std::int64_t>(v[5], 0);
    m_lines.rectangle(x, y, w, edge, Ink::Black);
    m_lines.rectangle(x, satAdd(y, satAdd(h, -edge)), w, edge, Ink::Black);
    m_lines.rectangle(x, satAdd(y, edge), side, satAdd(h, -satMul(edge, 2)), Ink::Black);
    m_lines.rectangle(satAdd(x, satAdd(w, -side)), satAdd(y, edge), side, satAdd(h, -satMul(edge, 2)), Ink::Black);
    return true;
}

bool EzplReader::table(const std::vector<std::int64_t>& v)
{
    const std::int64_t x = v[0], y = v[1], line = std::max<std::int64_t>(v[6], 1);
    const std::int64_t cols = std::max<std::int64_t>(v[2], 0), rows = std::max<std::int64_t>(v[3], 0);
    const std::int64_t colW = std::max<std::int64_t>(v[4], 0), rowW = std::max<std::int64_t>(v[5], 0);
    const std::int64_t width = satAdd(satMul(cols, colW), line), height = satAdd(satMul(rows, rowW), line);
    const MonoBitmap& label = m_lines.currentImage();
    // Lines past the label's far edge draw nothing: no more of them than it has dots.
    for (std::int64_t i = 0; i <= std::min<std::int64_t>(cols, label.w); ++i)
        m_lines.rectangle(satAdd(x, satMul(i, colW)), y, line, height, Ink::Black);
    for (std::int64_t j = 0; j <= std::min<std::int64_t>(rows, label.h); ++j)
        m_lines.rectangle(x, satAdd(y, satMul(j, rowW)), width, line, Ink::Black);
    return true;
}

bool EzplReader::bitmapText(char font, std::string_view rest)
{
    const auto f = ezplFieldsAndData(rest, 6);
    if (!f) return false;
    const auto x = fieldInteger((*f)[0]), y = fieldInteger((*f)[1]);
    const auto xMul = fieldInteger((*f)[2]), yMul = fieldInteger((*f)[3]);
    const auto turn = ezplQuarterTurn((*f)[5]);
    if (!x || !y || !xMul || !yMul || !turn) return false;
    const std::int64_t wide = std::clamp<std::int64_t>(*xMul, 1, 8), high = std::clamp<std::int64_t>(*yMul, 1, 8);
    TextCell cell;
    if (font == 'I') {
        cell = {26 * high, 16 * wide, true, false};
    } else {
        const std::int64_t height = std::llround(kFontPoints[font - 'A'] * m_lines.dotsPerMm() * 25.4 / 72);
        cell = {height * high, wide == high ? 0 : height * wide, false, false};
    }
    layText(m_lines, decodeCodePage((*f)[6], CodePage::Windows1252), cell, {*x, *y, *turn});
    return true;
}

bool EzplReader::trueTypeText(std::string_view rest)
{
    if (!rest.empty() && rest.front() >= 'A' && rest.front() <= 'Z') rest.remove_prefix(1); // a downloaded font
    if (rest.empty() || rest.front() != ',') return false;
    const auto f = ezplFieldsAndData(rest.substr(1), 8);
    if (!f) return false;
    const auto x = fieldInteger((*f)[0]), y = fieldInteger((*f)[1]), w = fieldInteger((*f)[2]);
    const auto h = fieldInteger((*f)[3]);
    const std::string_view style = (*f)[5];
    const auto turn = ezplQuarterTurn(style);
    if (!x || !y || !w || !h || !turn || style.find_first_of("LH") != std::string_view::npos) return false;
    const bool utf8 = style.find('E') != std::string_view::npos;
    const TextCell cell{std::min<std::int64_t>(*h, 1'000'000'000), *w == *h || *w <= 0 ? 0 : *w, false,
                        style.find('B') != std::string_view::npos};
    layText(m_lines, decodeCodePage((*f)[8], utf8 ? CodePage::Utf8 : CodePage::Windows1252), cell, {*x, *y, *turn});
    return true;
}

} // namespace kamuro::reading
