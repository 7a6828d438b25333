// EZPL (GoDEX) setup, labels and inline bitmaps:
//
//   ^Qlength,gap[,offset]   label length (mm); the gap is not drawn
//   ^Wwidth                 label width (mm)
//   ^L                      a label begins: no current image
//   ^Pcopies                copies of the next label
//   E                       the label ends
//   Qx,y,rowbytes,rows      an inline bitmap; its bytes follow this line's LF
//
// The first rule that matches wins. Every other "^" or "~" command sets
// the printer up or controls it (^H heat, ^S speed, ^E stop position, ^C
// copies of one label, ^R and ~Q offsets, ^O, ^D, ^A, ^M ...) and draws
// nothing, as do the date and time layouts D and T; they are passed over in
// silence. A label format command that cannot be drawn (Asian fonts AZ,
// GS1 DataBar B5..., stored images Y ...) is listed as left out under its
// leading letters in upper case. Lines that begin with anything
// else (a symbol's data, bytes after a bitmap) are no commands.

#include "printer/ezpl_reader.h"

#include <string>

#include "printer/reader_support.h"

namespace kamuro::reading {

namespace {

bool eat(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

std::optional<double> eatReal(std::string_view& text)
{
    std::size_t used = 0;
    std::optional<double> value = leadingReal(text, &used);
    if (value) text.remove_prefix(used);
    return value;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The command's name as listed when left out: its leading letters (three at
// most), upper case.
std::string commandName(std::string_view line)
{
    std::string name;
    for (std::size_t i = 0; i < line.size() && i < 3 && isLetter(line[i]); ++i)
        name += static_cast<char>(line[i] >= 'a' ? line[i] - 'a' + 'A' : line[i]);
    return name;
}

} // namespace

std::optional<std::vector<std::int64_t>> ezplNumbers(std::string_view text, std::size_t count)
{
    std::vector<std::int64_t> values;
    while (values.size() < count) {
        const std::size_t comma = text.find(',');
        std::optional<std::int64_t> n = fieldInteger(text.substr(0, comma));
        if (!n || (comma == std::string_view::npos) != (values.size() + 1 == count)) return std::nullopt;
        values.push_back(*n);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return values;
}

std::optional<std::vector<std::string_view>> ezplFieldsAndData(std::string_view text, std::size_t count)
{
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos) return std::nullopt;
        out.push_back(trimWhiteSpace(text.substr(0, comma)));
        text.remove_prefix(comma + 1);
    }
    out.push_back(text);
    return out;
}

std::optional<Turn> ezplQuarterTurn(std::string_view field)
{
    constexpr Turn kTurns[] = {Turn::None, Turn::Right, Turn::Inverted, Turn::Left};
    if (field.empty() || field[0] < '0' || field[0] > '3') return std::nullopt;
    return kTurns[field[0] - '0'];
}

PrinterFileContents EzplReader::run()
{
    while (std::optional<std::string_view> line = m_lines.nextLine()) command(*line);
    return m_lines.finish(PrinterLanguage::Ezpl);
}

void EzplReader::command(std::string_view line)
{
    if (setup(line) || bitmapLine(line)) return;
    if (line.empty() || line.front() == '^' || line.front() == '~') return;
    if (line.substr(0, 1) == "E" && trimWhiteSpace(line.substr(1)).empty()) {
        m_lines.endLabel();
        return;
    }
    if (!isLetter(line.front())) return;
    if (line.front() == 'D' || line.front() == 'T') return; // date and time layouts
    if (!draw(line)) noteLeftOut(m_lines.leftOut(), commandName(line));
}

bool EzplReader::setup(std::string_view line)
{
    if (line.substr(0, 2) == "^Q" && length(line.substr(2))) return true;
    if (line.substr(0, 2) == "^W" && width(line.substr(2))) return true;
    if (line.substr(0, 2) == "^L") {
        m_lines.dropImage();
        return true;
    }
    if (line.substr(0, 2) == "^P") {
        std::optional<std::int64_t> copies = leadingInteger(line.substr(2));
        if (copies) {
            // More copies than labels are cut at the end anyway.
            if (m_lines.copies().size() < reader_limits::kMaxLabels) m_lines.copies().push_back(clampToInt(*copies));
            return true;
        }
    }
    return false;
}

// "^Q" length "," gap: only the length is read.
bool EzplReader::length(std::string_view rest)
{
    std::optional<double> mm = eatReal(rest);
    if (!mm || !eat(rest, ',') || !eatReal(rest)) return false;
    m_lines.setLengthMm(*mm);
    return true;
}

bool EzplReader::width(std::string_view rest)
{
    std::optional<double> mm = eatReal(rest);
    if (!mm) return false;
    m_lines.setWidthMm(*mm);
    return true;
}

// Exactly "Q" x,y,rowbytes,rows; the bitmap bytes follow the line's LF.
bool EzplReader::bitmapLine(std::string_view line)
{
    if (!eat(line, 'Q')) return false;
    std::int64_t v[4];
    for (int i = 0; i < 4; ++i) {
        std::size_t used = 0;
        std::optional<std::int64_t> n = leadingInteger(line, &used);
        if (!n) return false;
        v[i] = *n;
        line.remove_prefix(used);
        if (i < 3 && !eat(line, ',')) return false;
    }
    if (!line.empty()) return false;
    m_lines.inlineBitmap(m_lines.nextLineStart(), v[0], v[1], v[2], v[3]);
    return true;
}

bool EzplReader::draw(std::string_view line)
{
    if (line.substr(0, 2) == "AT") return trueTypeText(line.substr(2));
    if (line.size() > 2 && line[0] == 'A' && line[1] >= 'A' && line[1] <= 'I' && line[2] == ',')
        return bitmapText(line[1], line.substr(3));
    if (line.front() == 'B') return barcode(line);
    if (line.front() == 'L') return this->line(line);
    if (line.front() == 'R') {
        const auto v = ezplNumbers(line.substr(1), 6);
        return v && rectangle(*v);
    }
    if (line.front() == 'H') {
        const auto v = ezplNumbers(line.substr(1), 7);
        return v && table(*v);
    }
    if (line.front() == 'W') return qrCode(line.substr(1));
    if (line.substr(0, 2) == "PC") return pdf417(line.substr(2));
    return false;
}

PrinterFileContents readEzplFile(LabelLines lines) { return EzplReader(std::move(lines)).run(); }

} // namespace kamuro::reading
