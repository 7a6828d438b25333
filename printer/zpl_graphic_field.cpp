// ZPL graphic fields read back.
//
// A field is expanded row by row straight onto the label: only the digits
// of the columns that land on it are kept and only rows down to its bottom
// edge are expanded, so a field's declared size (which a hostile file may
// set to anything) allocates nothing. expandZplHex itself, which does
// return the whole field, refuses more than reader_limits::kMaxHexBytes.
// White space in the data is skipped.

#include "printer/zpl_graphic_field.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "printer/printer_reader.h"

namespace kamuro {

namespace {

using reading::hexValue;
using reading::satAdd;
using reading::satMul;

// The rows of ZPL ASCII-hex data (the inverse of compressZplHex). A row
// holds 2 x rowBytes digits, of which only those at [first, last) are kept;
// completed rows go to the sink as (first row, how many equal rows, digits).
class HexRows {
public:
    using Sink = std::function<void(std::int64_t row, std::int64_t count, std::string_view digits)>;

    HexRows(std::int64_t rowBytes, std::int64_t rows, std::int64_t first, std::int64_t last, Sink sink)
        : m_rowDigits(satMul(rowBytes, 2)), m_rows(rows), m_first(first),
          m_row(static_cast<std::size_t>(last - first), '0'), m_last(m_row), m_sink(std::move(sink))
    {
    }

    void run(std::string_view text)
    {
        for (char c : text) {
            if (m_done >= m_rows) return;
            if (c == ',')
                completeRow('0');
            else if (c == '!')
                completeRow('F');
            else if (c == ':')
                repeatRow();
            else if (c >= 'G' && c <= 'Y')
                m_count = satAdd(m_count, c - 70);
            else if (c >= 'g' && c <= 'z')
                m_count = satAdd(m_count, (c - 102) * 20);
            else if (hexValue(c) >= 0)
                appendDigit(c, m_count > 0 ? m_count : 1);
            if (c == ',' || c == '!' || c == ':' || hexValue(c) >= 0) m_count = 0;
        }
        if (m_length > 0 && m_done < m_rows) completeRow('0');
    }

private:
    void write(std::int64_t from, std::int64_t to, char digit)
    {
        std::int64_t a = std::max(from, m_first);
        std::int64_t b = std::min<std::int64_t>(to, m_first + static_cast<std::int64_t>(m_row.size()));
        if (a < b) std::fill(m_row.begin() + (a - m_first), m_row.begin() + (b - m_first), digit);
    }

    void emit(std::int64_t count)
    {
        m_sink(m_done, count, m_row);
        m_done += count;
        m_last = m_row;
        m_hasLast = true;
        m_length = 0;
    }

    void appendDigit(char digit, std::int64_t times)
    {
        if (digit >= 'a') digit = static_cast<char>(digit - 'a' + 'A');
        while (times > 0 && m_done < m_rows) {
            if (m_length == 0 && times >= m_rowDigits) {
                // Whole rows of one digit at once: a count may stand for far
                // more rows than it would be sensible to walk one by one.
                std::int64_t whole = std::min(times / m_rowDigits, m_rows - m_done);
                write(0, m_rowDigits, digit);
                emit(whole);
                times -= whole * m_rowDigits;
                continue;
            }
            std::int64_t take = std::min(times, m_rowDigits - m_length);
            write(m_length, m_length + take, digit);
            m_length += take;
            times -= take;
            if (m_length == m_rowDigits) emit(1);
        }
    }

    void completeRow(char fill)
    {
        write(m_length, m_rowDigits, fill);
        emit(1);
    }

    void repeatRow()
    {
        if (m_length > 0) completeRow('0');
        if (m_done >= m_rows) return;
        if (m_hasLast)
            m_row = m_last;
        else
            std::fill(m_row.begin(), m_row.end(), '0');
        emit(1);
    }

    std::int64_t m_rowDigits;
    std::int64_t m_rows;
    std::int64_t m_first;
    std::string m_row;  // kept digits of the row being filled
    std::string m_last; // kept digits of the last completed row
    bool m_hasLast = false;
    std::int64_t m_length = 0; // digits in the row being filled
    std::int64_t m_done = 0;   // rows completed
    std::int64_t m_count = 0;  // pending repeat count
    Sink m_sink;
};

void drawHexRow(MonoBitmap& image, std::int64_t x, std::int64_t y, std::string_view digits, std::int64_t firstDigit,
                std::int64_t c0, std::int64_t c1)
{
    for (std::size_t i = 0; i < digits.size(); ++i) {
        int value = hexValue(digits[i]);
        if (value <= 0) continue;
        for (int bit = 0; bit < 4; ++bit) {
            std::int64_t c = (firstDigit + static_cast<std::int64_t>(i)) * 4 + bit;
            if (c < c0 || c >= c1 || !(value & (8 >> bit))) continue;
            setPixel(image, static_cast<int>(x + c), static_cast<int>(y));
        }
    }
}

} // namespace

void reading::drawGraphicField(MonoBitmap& image, ReadBudget& budget, bool draws, std::int64_t x, std::int64_t y,
                               std::int64_t count, std::int64_t rowBytes, std::string_view text)
{
    if (count <= 0 || rowBytes <= 0) return;
    std::int64_t rows = count / rowBytes;
    // Rows [r0, r1) and bit columns [c0, c1) of the field meet the label.
    std::int64_t r0 = std::max<std::int64_t>(0, satMul(y, -1));
    std::int64_t r1 = std::min(rows, satAdd(image.h, satMul(y, -1)));
    std::int64_t c0 = std::max<std::int64_t>(0, satMul(x, -1));
    std::int64_t c1 = std::min(satMul(rowBytes, 8), satAdd(image.w, satMul(x, -1)));
    if (r0 >= r1 || c0 >= c1) return;
    std::string data;
    for (char c : text)
        if (!isWhiteSpace(c)) data += c;

    std::int64_t firstDigit = c0 / 4, lastDigit = (c1 + 3) / 4;
    std::int64_t rowWork = (lastDigit - firstDigit) * 4;
    HexRows hex(rowBytes, r1, firstDigit, lastDigit, [&](std::int64_t row, std::int64_t n, std::string_view digits) {
        std::int64_t from = std::max(row, r0), to = std::min(row + n, r1);
        budget.chargeDrawing(rowWork * (1 + std::max<std::int64_t>(to - from, 0)));
        if (!draws) return;
        for (std::int64_t r = from; r < to; ++r) drawHexRow(image, x, y + r, digits, firstDigit, c0, c1);
    });
    hex.run(data);
}

std::vector<std::uint8_t> expandZplHex(std::string_view text, int rowBytes, int rows)
{
    if (rowBytes <= 0 || rows <= 0) return {};
    std::int64_t size = static_cast<std::int64_t>(rowBytes) * rows;
    if (size > reader_limits::kMaxHexBytes)
        throw Failure("printer file: a graphic field of " + std::to_string(size) + " bytes is too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
    HexRows hex(rowBytes, rows, 0, 2LL * rowBytes, [&](std::int64_t row, std::int64_t n, std::string_view digits) {
        for (std::int64_t r = row; r < row + n; ++r)
            for (int i = 0; i < rowBytes; ++i)
                bytes[static_cast<std::size_t>(r * rowBytes + i)] = static_cast<std::uint8_t>(
                    hexValue(digits[2 * i]) * 16 + hexValue(digits[2 * i + 1]));
    });
    hex.run(text);
    return bytes;
}

} // namespace kamuro
