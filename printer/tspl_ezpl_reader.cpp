// TSPL and EZPL read back, line by line. A line runs up to the next LF and
// loses one CR at its end; inline bitmaps are the exception, their bytes
// are counted in the file and may hold any byte, LF included.
//
// Sizes are in millimetres; an image is made (white) from the size in force
// when the first command of a label draws, at round(mm x dots per mm), halves
// up. "PRINT" (TSPL) and "E" (EZPL) end a label, making a white image when
// nothing was drawn.
//
// TSPL string escapes. Inside the double-quoted QRCODE and BARCODE data
// exactly three forms are read back: \["] is a double quote, \[R] a CR and
// \[L] an LF. Any other backslash is a backslash. Data without them is read
// byte for byte, and symbols are drawn from those bytes as they stand (the
// printer encodes the same bytes; text beyond ASCII is UTF-8).
//
// Caps (reader_limits): a size beyond 32,000 dots a side or 64 million dots
// fails the file when its image would be made; labels, the dots of every
// image made (also one that "CLS" or "^L" drops unprinted) and the drawing
// are counted in a ReadBudget. Inline bitmaps are drawn only where
// they meet the label, whatever size they claim.

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/text.h"
#include "printer/printer_reader.h"
#include "printer/reader_support.h"
#include "render/code_placement.h"

namespace kamuro {

namespace {

using reading::clampToInt;
using reading::fieldInteger;
using reading::isWhiteSpace;
using reading::satMul;

constexpr std::int64_t kMaxQrModules = 177;

// The rest of `line` after `name` (any case) and at least one white-space
// character; nothing when the line does not begin so.
std::optional<std::string_view> afterName(std::string_view line, std::string_view name)
{
    if (!reading::startsWithNoCase(line, name) || line.size() <= name.size() || !isWhiteSpace(line[name.size()]))
        return std::nullopt;
    line.remove_prefix(name.size());
    while (!line.empty() && isWhiteSpace(line.front())) line.remove_prefix(1);
    return line;
}

void skipSpace(std::string_view& text)
{
    while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
}

bool eat(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

std::optional<double> eatReal(std::string_view& text)
{
    std::size_t used = 0;
    std::optional<double> value = reading::leadingReal(text, &used);
    if (value) text.remove_prefix(used);
    return value;
}

// The text up to the next comma, which is eaten too; nothing without one.
std::optional<std::string_view> eatField(std::string_view& text)
{
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view field = text.substr(0, comma);
    text.remove_prefix(comma + 1);
    return field;
}

// "128" or "128M", the two TSPL names of Code 128 with automatic sets.
bool isCode128Type(std::string_view type) { return type == "128" || type == "128M" || type == "128m"; }

std::string unescapeTspl(std::string_view data)
{
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::string_view rest = data.substr(i);
        if (rest.substr(0, 4) == "\\[\"]")
            out += '"';
        else if (rest.substr(0, 4) == "\\[R]")
            out += '\r';
        else if (rest.substr(0, 4) == "\\[L]")
            out += '\n';
        else {
            out += data[i];
            continue;
        }
        i += 3;
    }
    return out;
}

// Data in double quotes that ends the line (white space after the closing
// quote is allowed): the text between the first and the last quote.
std::optional<std::string> quotedToEnd(std::string_view text)
{
    text = reading::trimWhiteSpace(text);
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    return unescapeTspl(text.substr(1, text.size() - 2));
}

class TsplEzplReader {
public:
    TsplEzplReader(std::string_view bytes, bool ezpl, int dotsPerMm, ReadDepth depth, std::size_t keptImages)
        : m_bytes(bytes), m_ezpl(ezpl), m_dotsPerMm(dotsPerMm), m_depth(depth), m_keptImages(keptImages)
    {
    }

    PrinterFileContents run()
    {
        while (m_pos < m_bytes.size()) {
            std::size_t start = m_pos;
            std::size_t lf = m_bytes.find('\n', start);
            std::size_t end = lf == std::string_view::npos ? m_bytes.size() : lf;
            m_pos = lf == std::string_view::npos ? m_bytes.size() : lf + 1;
            std::string_view line = m_bytes.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (m_ezpl)
                ezplLine(line);
            else
                tsplLine(line, start);
        }
        if (m_out.labels.empty()) throw Failure("no_labels");
        m_copies.resize(m_out.labels.size(), 1);
        m_out.copies = std::move(m_copies);
        m_out.lang = m_ezpl ? PrinterLanguage::Ezpl : PrinterLanguage::Tspl;
        return std::move(m_out);
    }

private:
    // --- TSPL: command names in any case; the first rule that matches wins.
    void tsplLine(std::string_view line, std::size_t lineStart)
    {
        if (auto rest = afterName(line, "SIZE"))
            tsplSize(*rest);
        else if (reading::startsWithNoCase(line, "CLS"))
            m_image.reset();
        else if (auto rest = afterName(line, "BITMAP"))
            tsplBitmap(*rest, lineStart + (rest->data() - line.data()));
        else if (auto rest = afterName(line, "QRCODE"))
            tsplQr(*rest);
        else if (auto rest = afterName(line, "BARCODE"))
            tsplBarcode(*rest);
        else if (auto rest = afterName(line, "PRINT"))
            tsplPrint(*rest);
    }

    // "w mm,l mm" with optional white space around "mm" and ","; a size in
    // inches has no "mm" and is not read.
    void tsplSize(std::string_view rest)
    {
        std::optional<double> width = eatReal(rest);
        skipSpace(rest);
        if (!width || !reading::startsWithNoCase(rest, "mm")) return;
        rest.remove_prefix(2);
        skipSpace(rest);
        if (!eat(rest, ',')) return;
        skipSpace(rest);
        std::optional<double> length = eatReal(rest);
        skipSpace(rest);
        if (!length || !reading::startsWithNoCase(rest, "mm")) return;
        m_widthMm = *width;
        m_lengthMm = *length;
        m_image.reset();
    }

    // "x,y,rowbytes,rows,mode," and the bitmap bytes at once after that
    // comma, LF and CR bytes included; the line's own end follows them.
    void tsplBitmap(std::string_view rest, std::size_t restOffset)
    {
        std::string_view fieldsText = rest;
        std::optional<std::string_view> f[5];
        for (auto& field : f)
            if (!(field = eatField(fieldsText))) return;
        std::size_t dataStart = restOffset + (fieldsText.data() - rest.data());
        inlineBitmap(dataStart, fieldInteger(*f[0]).value_or(0), fieldInteger(*f[1]).value_or(0),
                     fieldInteger(*f[2]).value_or(0), fieldInteger(*f[3]).value_or(0));
    }

    // "x,y,level,cell,mode,rotation", anything but a quote, then the quoted
    // data to the end of the line. Manual mode data starts with "B" and a
    // four-digit byte count, which is not part of the text.
    void tsplQr(std::string_view rest)
    {
        std::size_t quote = rest.find('"');
        if (quote == std::string_view::npos) return;
        std::string_view head = rest.substr(0, quote);
        std::optional<std::string_view> f[6];
        for (std::size_t i = 0; i < 5; ++i)
            if (!(f[i] = eatField(head))) return;
        f[5] = head; // the rotation and whatever follows it before the quote
        std::string_view level = reading::trimWhiteSpace(*f[2]);
        std::string_view mode = reading::trimWhiteSpace(*f[4]);
        if (level.size() != 1 || std::string_view("LMQHlmqh").find(level[0]) == std::string_view::npos) return;
        if (mode.size() != 1 || std::string_view("AMam").find(mode[0]) == std::string_view::npos) return;
        std::optional<std::string> data = quotedToEnd(rest.substr(quote));
        if (!data) return;
        std::string_view text = *data;
        bool manual = mode[0] == 'M' || mode[0] == 'm';
        if (manual && text.size() >= 5 && text[0] == 'B' &&
            std::all_of(text.begin() + 1, text.begin() + 5, [](char c) { return c >= '0' && c <= '9'; }))
            text.remove_prefix(5);
        std::int64_t x = fieldInteger(*f[0]).value_or(0), y = fieldInteger(*f[1]).value_or(0);
        std::int64_t cell = fieldInteger(*f[3]).value_or(0);
        MonoBitmap& image = currentImage();
        m_budget.countCode(text.size());
        std::int64_t side = satMul(kMaxQrModules, cell);
        m_budget.chargeDrawing(reading::clippedArea(image, x, y, side, side));
        if (draws()) drawQr(image, clampToInt(x), clampToInt(y), clampToInt(cell), text);
    }

    // x,y,"128",height,readable,rotation,narrow,wide,"data"
    void tsplBarcode(std::string_view rest)
    {
        auto x = eatField(rest), y = eatField(rest);
        if (!x || !y) return;
        skipSpace(rest);
        if (!eat(rest, '"')) return;
        std::size_t close = rest.find('"');
        if (close == std::string_view::npos) return;
        std::string_view type = rest.substr(0, close);
        rest.remove_prefix(close + 1);
        if (!eat(rest, ',')) return;
        std::optional<std::string_view> f[5]; // height, readable, rotation, narrow, wide
        for (auto& field : f)
            if (!(field = eatField(rest))) return;
        std::string_view readable = reading::trimWhiteSpace(*f[1]);
        if (readable.size() != 1 || readable[0] < '0' || readable[0] > '9') return;
        std::optional<std::string> data = quotedToEnd(rest);
        if (!data) return;
        if (!isCode128Type(type)) return; // other symbologies are not drawn
        std::int64_t left = fieldInteger(*x).value_or(0), top = fieldInteger(*y).value_or(0);
        std::int64_t height = fieldInteger(*f[0]).value_or(0), narrow = fieldInteger(*f[3]).value_or(0);
        MonoBitmap& image = currentImage();
        m_budget.countCode();
        m_budget.chargeDrawing(
            reading::clippedArea(image, left, top, std::numeric_limits<std::int64_t>::max(), height));
        if (draws())
            drawCode128(image, clampToInt(left), clampToInt(top), clampToInt(height), clampToInt(narrow), *data);
    }

    // "PRINT m[,n]": the label is printed m x n times.
    void tsplPrint(std::string_view rest)
    {
        std::size_t comma = rest.find(',');
        std::int64_t sets = fieldInteger(rest.substr(0, comma)).value_or(0);
        std::int64_t each = 1;
        if (comma != std::string_view::npos) each = fieldInteger(rest.substr(comma + 1)).value_or(1);
        endLabel();
        m_copies.push_back(clampToInt(satMul(sets, each)));
    }

    // --- EZPL: upper case only; the first rule that matches wins.
    void ezplLine(std::string_view line)
    {
        if (line.substr(0, 2) == "^Q" && ezplLength(line.substr(2))) return;
        if (line.substr(0, 2) == "^W" && ezplWidth(line.substr(2))) return;
        if (line.substr(0, 2) == "^L") {
            m_image.reset();
            return;
        }
        if (ezplBitmapLine(line)) return;
        if (line.substr(0, 2) == "^P") {
            std::optional<std::int64_t> copies = reading::leadingInteger(line.substr(2));
            if (copies) {
                // More copies than labels are cut at the end anyway.
                if (m_copies.size() < reader_limits::kMaxLabels) m_copies.push_back(clampToInt(*copies));
                return;
            }
        }
        if (line.substr(0, 1) == "E" && reading::trimWhiteSpace(line.substr(1)).empty()) endLabel();
    }

    // "^Q" length "," gap: only the length is read.
    bool ezplLength(std::string_view rest)
    {
        std::optional<double> length = eatReal(rest);
        if (!length || !eat(rest, ',') || !eatReal(rest)) return false;
        m_lengthMm = *length;
        return true;
    }

    bool ezplWidth(std::string_view rest)
    {
        std::optional<double> width = eatReal(rest);
        if (!width) return false;
        m_widthMm = *width;
        return true;
    }

    // Exactly "Q" x,y,rowbytes,rows; the bitmap bytes follow the line's LF.
    bool ezplBitmapLine(std::string_view line)
    {
        if (!eat(line, 'Q')) return false;
        std::int64_t v[4];
        for (int i = 0; i < 4; ++i) {
            std::size_t used = 0;
            std::optional<std::int64_t> n = reading::leadingInteger(line, &used);
            if (!n) return false;
            v[i] = *n;
            line.remove_prefix(used);
            if (i < 3 && !eat(line, ',')) return false;
        }
        if (!line.empty()) return false;
        inlineBitmap(m_pos, v[0], v[1], v[2], v[3]);
        return true;
    }

    // --- Both languages.

    // rowBytes x rows bytes from `dataStart` drawn at (x, y); reading goes on
    // after the line end that follows them.
    void inlineBitmap(std::size_t dataStart, std::int64_t x, std::int64_t y, std::int64_t rowBytes, std::int64_t rows)
    {
        std::int64_t declared = rowBytes > 0 && rows > 0 ? satMul(rowBytes, rows) : 0;
        std::size_t available = m_bytes.size() - std::min(dataStart, m_bytes.size());
        std::size_t taken = static_cast<std::uint64_t>(declared) < available ? static_cast<std::size_t>(declared)
                                                                             : available;
        MonoBitmap& image = currentImage();
        m_budget.chargeDrawing(reading::clippedArea(image, x, y, satMul(rowBytes, 8), rows));
        if (draws())
            reading::blitInvertedClipped(image, m_bytes.substr(std::min(dataStart, m_bytes.size()), taken), x, y,
                                         rowBytes, rows);
        std::size_t after = std::min(dataStart, m_bytes.size()) + taken;
        std::size_t lf = m_bytes.find('\n', after);
        m_pos = lf == std::string_view::npos ? m_bytes.size() : lf + 1;
    }

    std::int64_t sizeDots(double mm) const
    {
        double dots = roundHalfUp(mm * m_dotsPerMm);
        // Anything past the cap fails in makeImage; keep the cast defined.
        if (!(dots < 1e15)) return static_cast<std::int64_t>(1e15);
        return static_cast<std::int64_t>(dots);
    }

    MonoBitmap& currentImage()
    {
        if (!m_image) {
            std::int64_t w = sizeDots(m_widthMm), h = sizeDots(m_lengthMm);
            m_budget.makeImage(w, h);
            m_image.emplace(reading::labelImage(w, h, m_depth));
        }
        return *m_image;
    }

    // An outline reads every command and draws nothing.
    bool draws() const { return m_depth == ReadDepth::Images; }

    void endLabel()
    {
        MonoBitmap& image = currentImage();
        m_budget.addLabel();
        m_out.labels.push_back(std::move(image));
        reading::dropImagePast(m_out.labels, m_keptImages);
        m_image.reset();
    }

    std::string_view m_bytes;
    bool m_ezpl;
    int m_dotsPerMm;
    ReadDepth m_depth;
    std::size_t m_keptImages;
    std::size_t m_pos = 0;
    double m_widthMm = 0, m_lengthMm = 0;
    std::optional<MonoBitmap> m_image;
    std::vector<int> m_copies;
    PrinterFileContents m_out;
    reading::ReadBudget m_budget;
};

} // namespace

PrinterFileContents readTsplEzplFile(std::string_view bytes, PrinterLanguage lang, int dotsPerMm, ReadDepth depth,
                                     std::size_t keptImages)
{
    if (lang == PrinterLanguage::Zpl) throw Failure("not_a_printer_file");
    return TsplEzplReader(bytes, lang == PrinterLanguage::Ezpl, dotsPerMm, depth, keptImages).run();
}

} // namespace kamuro
