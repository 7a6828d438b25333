// TSPL texts: TEXT and BLOCK.
//
//   TEXT x,y,"font",rotation,x-mul,y-mul[,alignment],"content"
//   BLOCK x,y,width,height,"font",rotation,x-mul,y-mul[,space[,alignment[,fit]]],"content"
//
// The bitmap fonts "1" ... "8" have character cells of 8 x 12, 12 x 20,
// 16 x 24, 24 x 32, 32 x 48, 14 x 19, 21 x 27 and 14 x 25 dots, times the
// multiplications (1 ... 10). The scalable font "0" and TrueType fonts
// (".TTF", "ROMAN.TTF" among them) take the multiplications as point sizes
// (1/72 inch), the width stretched against the height. We draw all of them
// with our own label font in those cells (reader_drawing_text.h): the size
// and place of the printer's text, not its glyphs. Other fonts (downloaded
// bitmap fonts, Asian fonts) are not drawn.
//
// The text turns clockwise about (x, y), the top-left corner of its first
// character. Alignment 2 centres the text on x, 3 ends it at x; 0 and 1
// start it there. A block wraps its words within its width (wrapLines),
// puts `space` more dots between lines and drops the lines that would pass
// its height; fit 1 shrinks the font until the whole text fits.
//
// Strings are read through the current CODEPAGE after their escapes are
// undone (\["] a quote, \[R] CR, \[L] LF, which breaks a block's line).

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "printer/reader_drawing_text.h"
#include "printer/reader_support.h"
#include "printer/tspl_reader.h"

namespace kamuro::reading {

namespace {

struct BitmapFont {
    std::string_view name;
    int w, h;
};
constexpr BitmapFont kBitmapFonts[] = {
    {"1", 8, 12},  {"2", 12, 20}, {"3", 16, 24}, {"4", 24, 32},
    {"5", 32, 48}, {"6", 14, 19}, {"7", 21, 27}, {"8", 14, 25},
};

std::int64_t multiplication(double value) { return std::clamp<std::int64_t>(std::llround(value), 1, 10); }

// Dots of a point size; far past any label, so that the field fails its
// size check rather than the number its conversion.
std::int64_t pointDots(double points, int dotsPerMm)
{
    const double dots = std::round(points * dotsPerMm * 25.4 / 72);
    return static_cast<std::int64_t>(std::min(dots, 1e9));
}

bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && startsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The cell of `font` at the multiplications; nothing for a font not drawn.
std::optional<TextCell> fontCell(std::string_view font, double xMul, double yMul, int dotsPerMm)
{
    for (const BitmapFont& f : kBitmapFonts)
        if (font == f.name) return TextCell{f.h * multiplication(yMul), f.w * multiplication(xMul), true, false};
    if (font != "0" && !endsWithNoCase(font, ".TTF")) return std::nullopt;
    const std::int64_t height = pointDots(yMul, dotsPerMm);
    if (height < 1) return std::nullopt;
    const std::int64_t width = xMul == yMul ? 0 : std::max<std::int64_t>(pointDots(xMul, dotsPerMm), 1);
    return TextCell{height, width, false, font == "0"};
}

// Where a line of `width` dots starts against its anchor: alignment 2
// centres it, 3 ends it there.
std::int64_t alignedStart(std::int64_t alignment, double width)
{
    if (alignment == 2) return -std::llround(width / 2);
    if (alignment == 3) return -std::llround(width);
    return 0;
}

} // namespace

std::string TsplReader::decoded(const TsplParam& data) const
{
    return decodeCodePage(unescapeTspl(data.text), m_codePage);
}

void TsplReader::textLine(std::string_view utf8, const TextCell& cell, Frame frame, std::int64_t u, std::int64_t v)
{
    const MonoBitmap field = m_lines.textField(utf8, cell);
    place(field, frameAt(frame, u, v), Ink::Black);
}

bool TsplReader::text(const Params& p)
{
    if ((p.size() != 7 && p.size() != 8) || !p[2].quoted || !p.back().quoted) return false;
    const auto x = tsplInteger(p[0]), y = tsplInteger(p[1]);
    const auto turn = tsplTurn(p[3]);
    const auto xMul = tsplReal(p[4]), yMul = tsplReal(p[5]);
    if (!x || !y || !turn || !xMul || !yMul) return false;
    const std::optional<TextCell> cell = fontCell(p[2].text, *xMul, *yMul, m_lines.dotsPerMm());
    if (!cell) return false;
    const std::int64_t alignment = p.size() == 8 ? tsplInteger(p[6]).value_or(0) : 0;
    const std::string content = decoded(p.back());
    textLine(content, *cell, {*x, *y, *turn}, alignedStart(alignment, textWidth(content, *cell)), 0);
    return true;
}

bool TsplReader::block(const Params& p)
{
    if (p.size() < 9 || p.size() > 12 || !p[4].quoted || !p.back().quoted) return false;
    const auto x = tsplInteger(p[0]), y = tsplInteger(p[1]), width = tsplInteger(p[2]), height = tsplInteger(p[3]);
    const auto turn = tsplTurn(p[5]);
    const auto xMul = tsplReal(p[6]), yMul = tsplReal(p[7]);
    if (!x || !y || !width || !height || !turn || !xMul || !yMul) return false;
    std::optional<TextCell> cell = fontCell(p[4].text, *xMul, *yMul, m_lines.dotsPerMm());
    if (!cell) return false;
    const std::int64_t space = p.size() > 9 ? tsplInteger(p[8]).value_or(0) : 0;
    const std::int64_t alignment = p.size() > 10 ? tsplInteger(p[9]).value_or(0) : 0;
    const bool fit = p.size() > 11 && tsplInteger(p[10]).value_or(0) == 1;
    const std::string content = decoded(p.back());

    const auto linesOf = [&](const TextCell& c, int most) {
        return wrapLines(content, static_cast<double>(*width), c, most);
    };
    const auto step = [&](const TextCell& c) { return std::max<std::int64_t>(satAdd(c.height, space), 1); };
    const auto room = [&](const TextCell& c) {
        if (*height < c.height) return 0;
        return clampToInt(satAdd(satAdd(*height, -c.height), step(c)) / step(c));
    };
    // Shrinking by a tenth at a time, at most 30 times: a bounded search.
    // Wrapping stops one line past the room, so a try costs what the block
    // holds, not the whole of a long text.
    for (int shrink = 0; fit && shrink < 30 && cell->height > 4; ++shrink) {
        const int lines = room(*cell);
        if (static_cast<int>(linesOf(*cell, lines == INT_MAX ? lines : lines + 1).size()) <= lines) break;
        cell->height = cell->height * 9 / 10;
        cell->width = cell->width * 9 / 10;
    }
    const std::vector<std::string> lines = linesOf(*cell, room(*cell));
    const Frame frame{*x, *y, *turn};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double lineWidth = textWidth(lines[i], *cell);
        std::int64_t u = 0;
        if (alignment == 2) u = std::llround((static_cast<double>(*width) - lineWidth) / 2);
        if (alignment == 3) u = std::llround(static_cast<double>(*width) - lineWidth);
        textLine(lines[i], *cell, frame, u, satMul(static_cast<std::int64_t>(i), step(*cell)));
    }
    return true;
}

} // namespace kamuro::reading
