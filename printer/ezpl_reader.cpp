// EZPL (GoDEX): one command a line, names in upper case. Setup commands
// begin with "^" or "~", label format commands with their letter.
//
//   ^Qlength,gap[,offset]   label length (mm); the gap is not drawn
//   ^Wwidth                 label width (mm)
//   ^L                      a label begins: no current image
//   ^Pcopies                copies of the next label
//   E                       the label ends
//   Qx,y,rowbytes,rows      an inline bitmap; its bytes follow this line's LF
//
// Setup commands that never draw (^H heat, ^S speed, ^E, ^C, ^R, ^O, ^D,
// ^A, ~Q, ~R and the like) are passed over in silence; a label format
// command this reader cannot draw is listed as left out under its letters.

#include <string>

#include "printer/reader_support.h"
#include "printer/tspl_ezpl_lines.h"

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

class EzplReader {
public:
    EzplReader(std::string_view bytes, int dotsPerMm, ReadDepth depth) : m_lines(bytes, dotsPerMm, depth) {}

    PrinterFileContents run()
    {
        while (std::optional<std::string_view> line = m_lines.nextLine()) command(*line);
        return m_lines.finish(PrinterLanguage::Ezpl);
    }

private:
    // The first rule that matches wins.
    void command(std::string_view line)
    {
        if (line.substr(0, 2) == "^Q" && length(line.substr(2))) return;
        if (line.substr(0, 2) == "^W" && width(line.substr(2))) return;
        if (line.substr(0, 2) == "^L") {
            m_lines.dropImage();
            return;
        }
        if (bitmapLine(line)) return;
        if (line.substr(0, 2) == "^P") {
            std::optional<std::int64_t> copies = leadingInteger(line.substr(2));
            if (copies) {
                // More copies than labels are cut at the end anyway.
                if (m_lines.copies().size() < reader_limits::kMaxLabels)
                    m_lines.copies().push_back(clampToInt(*copies));
                return;
            }
        }
        if (line.substr(0, 1) == "E" && trimWhiteSpace(line.substr(1)).empty()) m_lines.endLabel();
    }

    // "^Q" length "," gap: only the length is read.
    bool length(std::string_view rest)
    {
        std::optional<double> mm = eatReal(rest);
        if (!mm || !eat(rest, ',') || !eatReal(rest)) return false;
        m_lines.setLengthMm(*mm);
        return true;
    }

    bool width(std::string_view rest)
    {
        std::optional<double> mm = eatReal(rest);
        if (!mm) return false;
        m_lines.setWidthMm(*mm);
        return true;
    }

    // Exactly "Q" x,y,rowbytes,rows; the bitmap bytes follow the line's LF.
    bool bitmapLine(std::string_view line)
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

    LabelLines m_lines;
};

} // namespace

PrinterFileContents readEzplFile(std::string_view bytes, int dotsPerMm, ReadDepth depth)
{
    return EzplReader(bytes, dotsPerMm, depth).run();
}

} // namespace kamuro::reading
