// ZPL text fields: the font of ^A or ^CF made into a character cell, one
// line or a ^FB block of lines, placed at ^FO or ^FT and turned.
//
// Fonts are approximated: the printer's own faces are not ours to draw, so
// every font is drawn with our embedded label face scaled to the font's
// cell. The bitmap fonts A ... H keep their cell sizes (the font matrix of
// 8 dots/mm printheads, each character advancing by its matrix width and
// intercharacter gap, magnified by whole numbers as the printer does);
// font 0 and every other font, downloaded or called by name, are scaled to
// the height and width asked for, as the scalable font 0 is.

#include <algorithm>
#include <array>
#include <cmath>

#include "printer/printer_reader.h"
#include "printer/reader_drawing_text.h"
#include "printer/zpl_label.h"
#include "printer/zpl_support.h"

namespace kamuro::zpl {

namespace {

using reading::Frame;
using reading::Ink;
using reading::TextCell;

struct BitmapFont {
    char name;
    int height, width, gap; // dots at 8 dots/mm
};
constexpr std::array<BitmapFont, 8> kBitmapFonts = {{
    {'A', 9, 5, 1},
    {'B', 11, 7, 2},
    {'C', 18, 10, 2},
    {'D', 18, 10, 2},
    {'E', 28, 15, 5},
    {'F', 26, 13, 3},
    {'G', 60, 40, 8},
    {'H', 21, 13, 6},
}};

// The scalable font's size when neither the field nor ^CF gives one.
constexpr std::int64_t kScalableHeight = 15, kScalableWidth = 12;
// A block's lines are at most this many, the overwritten ones included.
constexpr int kMaxBlockLines = 10'000;

// A bitmap font's magnification for a size asked: the nearest whole
// multiple of its base, 1 ... 10.
std::int64_t magnification(std::int64_t asked, int base)
{
    return std::clamp<std::int64_t>((asked + base / 2) / base, 1, 10);
}

} // namespace

TextCell fontCell(Font font, const Settings& settings)
{
    if (font.height <= 0 && font.width <= 0) {
        font.height = settings.font.height;
        font.width = settings.font.width;
    }
    const auto bitmap = std::find_if(kBitmapFonts.begin(), kBitmapFonts.end(),
                                     [&](const BitmapFont& f) { return f.name == font.name; });
    if (bitmap != kBitmapFonts.end()) {
        std::int64_t mh = font.height > 0 ? magnification(font.height, bitmap->height) : 0;
        std::int64_t mw = font.width > 0 ? magnification(font.width, bitmap->width) : 0;
        if (mh == 0) mh = mw == 0 ? 1 : mw;
        if (mw == 0) mw = mh;
        return TextCell{bitmap->height * mh, (bitmap->width + bitmap->gap) * mw, true, false};
    }
    std::int64_t h = font.height, w = font.width;
    if (h <= 0 && w <= 0) {
        h = kScalableHeight;
        w = kScalableWidth;
    }
    if (h <= 0) h = w;
    if (w <= 0) w = h;
    h = std::min<std::int64_t>(h, reader_limits::kMaxSide);
    w = std::min<std::int64_t>(w, reader_limits::kMaxSide);
    // Font 0 is a bold face; the others are drawn regular. A font called by
    // its name (^A@) is drawn as font 0.
    return TextCell{h, w, false, font.name == '0' || font.name == '@'};
}

MonoBitmap textImage(Canvas& canvas, std::string_view utf8, const TextCell& cell)
{
    if (!utf8.empty()) canvas.budget.countText();
    if (canvas.draws) return reading::textField(utf8, cell, canvas.budget);
    if (utf8.empty() || cell.height < 1) return {};
    return blankField(canvas, reading::textFieldWidth(utf8, cell), cell.height);
}

namespace {

void putAt(Canvas& canvas, MonoBitmap& into, const MonoBitmap& piece, double x, std::int64_t y)
{
    reading::layDown(into, piece, Frame{std::llround(x), y, reading::Turn::None}, Ink::Black, canvas.budget);
}

// "\&" ends a line of a block, "\\" is one backslash.
std::string blockText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '&' || text[i + 1] == '\\')) {
            out += text[i + 1] == '&' ? '\n' : '\\';
            ++i;
        } else if (text[i] != '\r' && text[i] != '\n') {
            out += text[i];
        }
    }
    return out;
}

// One line of a justified block: its words spread to both margins.
void drawSpread(Canvas& canvas, MonoBitmap& block, std::string_view line, const TextCell& cell, double left,
                double width, std::int64_t top)
{
    std::vector<std::string_view> words;
    double inked = 0;
    for (std::size_t start = 0; start <= line.size();) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) {
            words.push_back(line.substr(start, end - start));
            inked += reading::textWidth(words.back(), cell);
        }
        start = end + 1;
    }
    const double gap = words.size() > 1 ? (width - inked) / static_cast<double>(words.size() - 1) : 0;
    double pen = left;
    for (std::string_view word : words) {
        putAt(canvas, block, textImage(canvas, word, cell), pen, top);
        pen += reading::textWidth(word, cell) + gap;
    }
}

void drawBlock(Canvas& canvas, const Field& field, const Settings& settings, const TextCell& cell,
               const std::string& utf8, reading::Turn turn)
{
    const FieldBlock& b = *field.block;
    // A block narrower than a character prints nothing.
    if (b.width <= 0 || b.width < cell.width) return;
    const std::int64_t width = std::min<std::int64_t>(b.width, reader_limits::kMaxSide);
    const std::int64_t indent = std::clamp<std::int64_t>(b.indent, 0, width);
    // Every line wraps at the width left by the indent (the first one too).
    const std::vector<std::string> lines = reading::wrapLines(blockText(utf8), static_cast<double>(width - indent),
                                                              cell, kMaxBlockLines);
    if (lines.empty()) return;
    const std::int64_t pitch = std::max<std::int64_t>(reading::satAdd(cell.height, b.spacing), 0);
    const std::int64_t maxLines = std::min<std::int64_t>(
        b.height > 0 ? std::max<std::int64_t>(b.height / std::max<std::int64_t>(pitch, 1), 1) : b.lines,
        kMaxBlockLines);
    const auto used = std::min<std::int64_t>(static_cast<std::int64_t>(lines.size()), maxLines);
    MonoBitmap image = blankField(canvas, width, reading::satAdd(reading::satMul(used - 1, pitch), cell.height));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (b.height > 0 && static_cast<std::int64_t>(i) >= maxLines) break;
        // Lines past the last one are printed over it.
        const std::int64_t top = std::min<std::int64_t>(static_cast<std::int64_t>(i), maxLines - 1) * pitch;
        const double lineWidth = reading::textWidth(lines[i], cell);
        const double left = i > 0 ? static_cast<double>(indent) : 0;
        const double room = static_cast<double>(width) - left;
        const bool last = i + 1 == lines.size() || (b.height > 0 && static_cast<std::int64_t>(i) + 1 == maxLines);
        if (b.justify == 'J' && !last) {
            drawSpread(canvas, image, lines[i], cell, left, room, top);
            continue;
        }
        double x = left;
        if (b.justify == 'C') x += (room - lineWidth) / 2;
        if (b.justify == 'R') x += room - lineWidth;
        putAt(canvas, image, textImage(canvas, lines[i], cell), x, top);
    }
    // ^FT stands on the baseline of the block's last possible line.
    const auto baseline = static_cast<std::int64_t>(
        std::llround(static_cast<double>((maxLines - 1) * pitch) + reading::textBaseline(cell)));
    place(canvas, image, frameOf(field, turn, image.w, image.h, baseline), inkOf(field, settings));
}

} // namespace

void drawText(Canvas& canvas, const Field& field, const Settings& settings)
{
    countField(canvas);
    const TextCell cell = fontCell(field.font.value_or(settings.font), settings);
    const reading::Turn turn = field.turn.value_or(settings.orientation);
    const std::string utf8 = fieldText(*field.data, settings.characterSet);
    if (field.block) {
        drawBlock(canvas, field, settings, cell, utf8, turn);
        return;
    }
    const MonoBitmap image = textImage(canvas, utf8, cell);
    if (image.w == 0) return;
    const auto baseline = static_cast<std::int64_t>(std::llround(reading::textBaseline(cell)));
    place(canvas, image, frameOf(field, turn, image.w, image.h, baseline), inkOf(field, settings));
}

} // namespace kamuro::zpl
