// TSPL: the command word, its setup commands, labels and inline bitmaps.
//
// Positions. Every position of a drawing command is moved by REFERENCE x,y
// (the label's origin) and SHIFT [x,]y (the offset of the print against the
// label); both stay in force to the end of the file. DIRECTION n[,m] picks
// the feed direction, which the preview keeps as the file's own coordinates
// show it (a printer turns the label as it comes out; the picture is the
// same), while m = 1 mirrors each label left to right at its PRINT.
//
// Setup commands that never draw (SIZE, GAP, SPEED, DENSITY, SET ..., and
// the like) are read or passed over in silence; a command that would draw
// but cannot be shown, and any command this reader does not know, is listed
// as left out under its word in upper case. Lines that do not begin with a
// letter (status queries, escapes) are no commands of a label.

#include "printer/tspl_reader.h"

#include <algorithm>
#include <array>
#include <string>

#include "printer/reader_support.h"

namespace kamuro::reading {

namespace {

// Commands that set the printer up or move the media and draw nothing.
constexpr std::array<std::string_view, 25> kQuietWords = {
    "GAP",  "BLINE", "OFFSET", "SPEED",     "DENSITY",  "FEED",   "BACKFEED", "BACKUP", "FORMFEED",
    "HOME", "SOUND", "CUT",    "LIMITFEED", "SELFTEST", "SET",    "EOJ",      "DELAY",  "INITIALPRINTER",
    "REM",  "KILL",  "MOVE",   "EOP",       "PEEL",     "CUTTER", "RUN",
};

std::string upperWord(std::string_view word)
{
    std::string upper(word);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::optional<double> eatReal(std::string_view& text)
{
    std::size_t used = 0;
    std::optional<double> value = leadingReal(text, &used);
    if (value) text.remove_prefix(used);
    return value;
}

void skipSpace(std::string_view& text)
{
    while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
}

// A length of SIZE: a number, optional white space and "mm" or "dot"
// (either case); in millimetres. Inches (a bare number) are not read.
std::optional<double> sizeLength(std::string_view& text, int dotsPerMm)
{
    std::optional<double> value = eatReal(text);
    skipSpace(text);
    if (!value) return std::nullopt;
    if (startsWithNoCase(text, "mm")) {
        text.remove_prefix(2);
        return value;
    }
    if (startsWithNoCase(text, "dot")) {
        text.remove_prefix(3);
        return *value / dotsPerMm;
    }
    return std::nullopt;
}

// Each row of `image` mirrored left to right.
void mirrorRows(MonoBitmap& image)
{
    if (image.data.empty()) return;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.row));
    for (int y = 0; y < image.h; ++y) {
        std::uint8_t* line = image.data.data() + static_cast<std::size_t>(y) * image.row;
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < image.w; ++x)
            if (line[x >> 3] & (0x80u >> (x & 7))) {
                const int to = image.w - 1 - x;
                row[static_cast<std::size_t>(to >> 3)] |= static_cast<std::uint8_t>(0x80u >> (to & 7));
            }
        std::copy(row.begin(), row.end(), line);
    }
}

} // namespace

PrinterFileContents TsplReader::run()
{
    std::size_t start = 0;
    while (std::optional<std::string_view> line = m_lines.nextLine(&start)) {
        if (line->empty() || !isLetter(line->front())) continue;
        std::size_t end = 0;
        while (end < line->size() && !isWhiteSpace((*line)[end])) ++end;
        std::string_view rest = line->substr(end);
        std::size_t lead = 0;
        while (lead < rest.size() && isWhiteSpace(rest[lead])) ++lead;
        command(line->substr(0, end), rest.substr(lead), start + end + lead);
    }
    return m_lines.finish(PrinterLanguage::Tspl);
}

void TsplReader::command(std::string_view word, std::string_view rest, std::size_t restOffset)
{
    const std::string name = upperWord(word);
    if (name == "BITMAP") {
        bitmap(rest, restOffset);
        return;
    }
    if (setup(name, rest)) return;
    if (!draw(name, rest)) noteLeftOut(m_lines.leftOut(), name);
}

bool TsplReader::setup(std::string_view word, std::string_view rest)
{
    if (word == "SIZE")
        size(rest);
    else if (word == "CLS")
        m_lines.dropImage();
    else if (word == "PRINT")
        print(rest);
    else if (word == "DIRECTION")
        direction(rest);
    else if (word == "REFERENCE")
        offsets(rest, m_referenceX, m_referenceY, false);
    else if (word == "SHIFT")
        offsets(rest, m_shiftX, m_shiftY, true);
    else if (word == "CODEPAGE")
        return codePage(rest);
    else
        return std::find(kQuietWords.begin(), kQuietWords.end(), word) != kQuietWords.end();
    return true;
}

bool TsplReader::draw(std::string_view word, std::string_view rest)
{
    std::optional<Params> p = tsplParams(rest);
    if (!p) return false;
    if (word == "TEXT") return text(*p);
    if (word == "BLOCK") return block(*p);
    if (word == "BOX") return box(*p);
    if (word == "BAR") return bar(*p, Ink::Black);
    if (word == "REVERSE") return bar(*p, Ink::Reverse);
    if (word == "ERASE") return bar(*p, Ink::White);
    if (word == "CIRCLE") return circle(*p);
    if (word == "ELLIPSE") return ellipse(*p);
    if (word == "QRCODE") return qrCode(*p);
    if (word == "BARCODE") return barcode(*p);
    if (word == "DMATRIX") return dataMatrix(*p);
    if (word == "PDF417") return pdf417(*p);
    return false;
}

// "w mm,l mm" or "w dot,l dot", optional white space around the unit and
// the comma.
void TsplReader::size(std::string_view rest)
{
    std::optional<double> width = sizeLength(rest, m_lines.dotsPerMm());
    skipSpace(rest);
    if (!width || rest.empty() || rest.front() != ',') return;
    rest.remove_prefix(1);
    skipSpace(rest);
    std::optional<double> length = sizeLength(rest, m_lines.dotsPerMm());
    if (!length) return;
    m_lines.setWidthMm(*width);
    m_lines.setLengthMm(*length);
    m_lines.dropImage();
}

void TsplReader::direction(std::string_view rest)
{
    std::optional<Params> p = tsplParams(rest);
    m_mirror = p && p->size() >= 2 && tsplInteger((*p)[1]).value_or(0) == 1;
}

// "x,y"; with `yAlone` a single number is y alone (SHIFT y).
void TsplReader::offsets(std::string_view rest, std::int64_t& x, std::int64_t& y, bool yAlone)
{
    std::optional<Params> p = tsplParams(rest);
    if (!p || p->empty()) return;
    if (p->size() == 1 && yAlone) {
        x = 0;
        y = tsplInteger((*p)[0]).value_or(0);
        return;
    }
    x = tsplInteger((*p)[0]).value_or(0);
    y = p->size() > 1 ? tsplInteger((*p)[1]).value_or(0) : 0;
}

bool TsplReader::codePage(std::string_view rest)
{
    std::optional<CodePage> page = tsplCodePage(rest);
    if (!page) return false; // its texts would be read with the wrong characters
    m_codePage = *page;
    return true;
}

// "PRINT m[,n]": the label is printed m x n times.
void TsplReader::print(std::string_view rest)
{
    std::size_t comma = rest.find(',');
    std::int64_t sets = fieldInteger(rest.substr(0, comma)).value_or(0);
    std::int64_t each = 1;
    if (comma != std::string_view::npos) each = fieldInteger(rest.substr(comma + 1)).value_or(1);
    if (m_mirror && m_lines.draws()) mirrorRows(m_lines.currentImage());
    m_lines.endLabel();
    m_lines.copies().push_back(clampToInt(satMul(sets, each)));
}

// "x,y,rowbytes,rows,mode," and the bitmap bytes at once after that
// comma, LF and CR bytes included; the line's own end follows them.
void TsplReader::bitmap(std::string_view rest, std::size_t restOffset)
{
    std::string_view fieldsText = rest;
    std::int64_t v[5] = {};
    for (std::int64_t& value : v) {
        const std::size_t comma = fieldsText.find(',');
        if (comma == std::string_view::npos) return;
        value = fieldInteger(fieldsText.substr(0, comma)).value_or(0);
        fieldsText.remove_prefix(comma + 1);
    }
    const std::size_t dataStart = restOffset + static_cast<std::size_t>(fieldsText.data() - rest.data());
    m_lines.inlineBitmap(dataStart, labelX(v[0]), labelY(v[1]), v[2], v[3]);
}

void TsplReader::place(const MonoBitmap& field, Frame frame, Ink ink)
{
    frame.x = labelX(frame.x);
    frame.y = labelY(frame.y);
    layDown(m_lines.currentImage(), field, frame, ink, m_lines.budget());
}

PrinterFileContents readTsplFile(LabelLines lines) { return TsplReader(std::move(lines)).run(); }

} // namespace kamuro::reading
