// ZPL graphic fields read back.
//
// A field is expanded row by row straight onto the label: only the digits
// of the columns that land on it are kept and only rows down to its bottom
// edge are expanded, so a field's declared size (which a hostile file may
// set to anything) allocates nothing. expandZplHex itself, which does
// return the whole field, refuses more than reader_limits::kMaxHexBytes.
// Digits are decoded into bits as they come and laid into the label's rows
// whole bytes at a time. White space in the data is skipped.

#include "printer/zpl_graphic_field.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/hex.h"
#include "printer/printer_reader.h"
#include "printer/row_bits.h"

namespace kamuro {

namespace {

using reading::satAdd;
using reading::satMul;

// What each byte of the data is to the decoder: a digit's value (0 ... 15),
// a row end, a repeat, a repeat count, or nothing (white space and any
// other byte are skipped).
enum Symbol : std::uint8_t { kZeroEnd = 16, kOnesEnd, kRepeat, kCount, kSkip };

constexpr std::array<std::uint8_t, 256> kSymbols = [] {
    std::array<std::uint8_t, 256> symbols{};
    symbols.fill(kSkip);
    for (int value = 0; value < 16; ++value) {
        symbols[static_cast<std::size_t>(kUpperHexDigits[value])] = static_cast<std::uint8_t>(value);
        symbols[static_cast<std::size_t>(kHexDigits[value])] = static_cast<std::uint8_t>(value);
    }
    for (int c = 'G'; c <= 'Y'; ++c) symbols[static_cast<std::size_t>(c)] = kCount;
    for (int c = 'g'; c <= 'z'; ++c) symbols[static_cast<std::size_t>(c)] = kCount;
    symbols[','] = kZeroEnd;
    symbols['!'] = kOnesEnd;
    symbols[':'] = kRepeat;
    return symbols;
}();

// The rows of ZPL ASCII-hex data (the inverse of compressZplHex). A row
// holds 2 x rowBytes digits, of which only those at [first, last) are kept,
// a byte each while the row fills (no digit waits on the one before), then
// packed two to a byte: bit b of the kept bits is column 4 x first + b of
// the field. Completed rows go to the sink as (first row, how many equal
// rows, the kept bits), the bits followed by one spare byte.
template <typename Sink>
class HexRows {
public:
    HexRows(std::int64_t rowBytes, std::int64_t rows, std::int64_t first, std::int64_t last, Sink sink)
        : m_rowDigits(satMul(rowBytes, 2)), m_rows(rows), m_first(first), m_kept(last - first),
          m_digits(static_cast<std::size_t>(m_kept + 1), 0), m_row(static_cast<std::size_t>((m_kept + 1) / 2 + 1), 0),
          m_last(m_row), m_sink(std::move(sink))
    {
    }

    void run(std::string_view text)
    {
        for (char c : text) {
            if (m_done >= m_rows) return;
            std::uint8_t symbol = kSymbols[static_cast<unsigned char>(c)];
            if (symbol < 16) {
                if (m_count > 1)
                    appendDigits(symbol, m_count);
                else
                    appendDigit(symbol);
            } else if (symbol == kZeroEnd) {
                completeRow(0);
            } else if (symbol == kOnesEnd) {
                completeRow(15);
            } else if (symbol == kRepeat) {
                repeatRow();
            } else if (symbol == kCount) {
                m_count = satAdd(m_count, c <= 'Y' ? c - 70 : (c - 102) * 20);
                continue;
            } else {
                continue; // skipped: a pending count stays
            }
            m_count = 0;
        }
        if (m_length > 0 && m_done < m_rows) completeRow(0);
    }

private:
    // Digits [from, to) of the row (field columns 4 x from ... 4 x to) set
    // to `value` where they are kept.
    void write(std::int64_t from, std::int64_t to, std::uint8_t value)
    {
        std::int64_t a = std::max(from, m_first) - m_first;
        std::int64_t b = std::min(to, m_first + m_kept) - m_first;
        if (a < b) std::fill(m_digits.begin() + a, m_digits.begin() + b, value);
    }

    void emit(std::int64_t count)
    {
        // An odd count of kept digits packs the spare 0 after the last.
        for (std::size_t i = 0; 2 * i < static_cast<std::size_t>(m_kept); ++i)
            m_row[i] = static_cast<std::uint8_t>(m_digits[2 * i] << 4 | m_digits[2 * i + 1]);
        m_sink(m_done, count, m_row.data());
        m_done += count;
        // The bits are packed afresh for each row, so the row's old bits need
        // not be kept: the two buffers trade places.
        std::swap(m_row, m_last);
        m_hasLast = true;
        m_length = 0;
    }

    void appendDigit(std::uint8_t value)
    {
        std::int64_t k = m_length - m_first;
        if (k >= 0 && k < m_kept) m_digits[static_cast<std::size_t>(k)] = value;
        if (++m_length == m_rowDigits) emit(1);
    }

    void appendDigits(std::uint8_t value, std::int64_t times)
    {
        while (times > 0 && m_done < m_rows) {
            if (m_length == 0 && times >= m_rowDigits) {
                // Whole rows of one digit at once: a count may stand for far
                // more rows than it would be sensible to walk one by one.
                std::int64_t whole = std::min(times / m_rowDigits, m_rows - m_done);
                write(0, m_rowDigits, value);
                emit(whole);
                times -= whole * m_rowDigits;
                continue;
            }
            std::int64_t take = std::min(times, m_rowDigits - m_length);
            write(m_length, m_length + take, value);
            m_length += take;
            times -= take;
            if (m_length == m_rowDigits) emit(1);
        }
    }

    void completeRow(std::uint8_t fill)
    {
        write(m_length, m_rowDigits, fill);
        emit(1);
    }

    void repeatRow()
    {
        if (m_length > 0) completeRow(0);
        if (m_done >= m_rows) return;
        if (m_hasLast) {
            m_sink(m_done, 1, m_last.data());
            ++m_done;
            return;
        }
        std::fill(m_digits.begin(), m_digits.end(), 0);
        emit(1);
    }

    std::int64_t m_rowDigits;
    std::int64_t m_rows;
    std::int64_t m_first;
    std::int64_t m_kept;                // digits kept of each row
    std::vector<std::uint8_t> m_digits; // kept digits of the row being filled, one a byte
    std::vector<std::uint8_t> m_row;    // the row's bits once completed
    std::vector<std::uint8_t> m_last;   // the last completed row's bits
    bool m_hasLast = false;
    std::int64_t m_length = 0; // digits in the row being filled
    std::int64_t m_done = 0;   // rows completed
    std::int64_t m_count = 0;  // pending repeat count
    Sink m_sink;
};

} // namespace

void reading::drawGraphicField(MonoBitmap& image, ReadBudget& budget, bool draws, std::int64_t x, std::int64_t y,
                               std::int64_t count, std::int64_t rowBytes, std::string_view data)
{
    if (count <= 0 || rowBytes <= 0) return;
    std::int64_t rows = count / rowBytes;
    // Rows [r0, r1) and bit columns [c0, c1) of the field meet the label.
    std::int64_t r0 = std::max<std::int64_t>(0, satMul(y, -1));
    std::int64_t r1 = std::min(rows, satAdd(image.h, satMul(y, -1)));
    std::int64_t c0 = std::max<std::int64_t>(0, satMul(x, -1));
    std::int64_t c1 = std::min(satMul(rowBytes, 8), satAdd(image.w, satMul(x, -1)));
    if (r0 >= r1 || c0 >= c1) return;

    std::int64_t firstDigit = c0 / 4, lastDigit = (c1 + 3) / 4;
    std::int64_t rowWork = (lastDigit - firstDigit) * 4;
    auto draw = [&](std::int64_t row, std::int64_t n, const std::uint8_t* bits) {
        std::int64_t from = std::max(row, r0), to = std::min(row + n, r1);
        budget.chargeDrawing(rowWork * (1 + std::max<std::int64_t>(to - from, 0)));
        if (!draws) return;
        for (std::int64_t r = from; r < to; ++r) {
            std::uint8_t* line = image.data.data() + static_cast<std::ptrdiff_t>(y + r) * image.row;
            orRowBits(line, x + c0, bits, c0 - firstDigit * 4, c1 - c0);
        }
    };
    HexRows<decltype(draw)> hex(rowBytes, r1, firstDigit, lastDigit, draw);
    hex.run(data);
}

std::vector<std::uint8_t> expandZplHex(std::string_view text, int rowBytes, int rows)
{
    if (rowBytes <= 0 || rows <= 0) return {};
    std::int64_t size = static_cast<std::int64_t>(rowBytes) * rows;
    if (size > reader_limits::kMaxHexBytes)
        throw Failure("printer file: a graphic field of " + std::to_string(size) + " bytes is too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
    auto keep = [&](std::int64_t row, std::int64_t n, const std::uint8_t* bits) {
        for (std::int64_t r = row; r < row + n; ++r) std::copy_n(bits, rowBytes, bytes.begin() + r * rowBytes);
    };
    HexRows<decltype(keep)> hex(rowBytes, rows, 0, 2LL * rowBytes, keep);
    hex.run(text);
    return bytes;
}

} // namespace kamuro
