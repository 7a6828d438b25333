// ZPL ASCII-hex image compression for ^GFA, row by row:
//   ":"      the row repeats the previous row
//   ","  "!" the rest of the row is "0" / "F" digits (used for a trailing
//            run of two or more)
//   G ... Y  a repeat count of 1 ... 19 digits, g ... z one of 20 ... 400
//            (in twenties), written before the repeated digit.
// The reader's expandZplHex undoes exactly this.
//
// The rows are read as hex digits straight from the bitmap's bytes (digit
// i of a row is the high nibble of byte i / 2 for even i, else the low
// one); no row is ever written out as hex text first. A label row is mostly
// long runs of 0 (white), which are skipped eight bytes at a time.

#include <cstdint>
#include <cstring>
#include <string>

#include "printer/printer_file.h"

namespace kamuro {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The hex digits of one row of bytes.
class HexRow {
public:
    HexRow(const std::uint8_t* bytes, std::size_t count) : m_bytes(bytes), m_digits(2 * count) {}

    std::size_t size() const { return m_digits; }
    unsigned digit(std::size_t i) const
    {
        const unsigned byte = m_bytes[i / 2];
        return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    }

    // How many digits equal to `digit` end the row.
    std::size_t trailing(unsigned digit) const
    {
        const unsigned both = digit * 0x11;
        std::size_t byte = m_digits / 2;
        while (byte > 0 && m_bytes[byte - 1] == both) --byte;
        std::size_t run = m_digits - 2 * byte;
        if (byte > 0 && (m_bytes[byte - 1] & 0x0F) == digit) ++run;
        return run;
    }

    // The end of the run of equal digits that starts at digit i, at most `end`.
    std::size_t runEnd(std::size_t i, std::size_t end) const
    {
        const unsigned d = digit(i);
        std::size_t j = i + 1;
        if (j % 2 == 1 && j < end && digit(j) == d) ++j;
        // Whole bytes of the digit: eight at a time, then one at a time.
        const std::uint64_t word = 0x1111111111111111ULL * d;
        while (j + 16 <= end && sameWord(j / 2, word)) j += 16;
        const unsigned both = d * 0x11;
        while (j + 2 <= end && m_bytes[j / 2] == both) j += 2;
        if (j < end && digit(j) == d) ++j;
        return j;
    }

private:
    bool sameWord(std::size_t byte, std::uint64_t word) const
    {
        std::uint64_t bytes;
        std::memcpy(&bytes, m_bytes + byte, sizeof bytes);
        return bytes == word;
    }

    const std::uint8_t* m_bytes;
    std::size_t m_digits;
};

// Count characters for a run of k >= 2 equal digits: twenties first, at most
// twenty twenties ("z" = 400) per character, then the remainder 1 ... 19.
void writeCount(std::string& out, std::size_t k)
{
    for (std::size_t twenties = k / 20; twenties > 0;) {
        std::size_t step = twenties < 20 ? twenties : 20;
        out += static_cast<char>(102 + step);  // 'g' = 1 twenty ... 'z' = 20
        twenties -= step;
    }
    if (k % 20 != 0) out += static_cast<char>(70 + k % 20);  // 'G' = 1 ... 'Y' = 19
}

// Digits [0, end) of a row, run-length coded.
void writeRuns(std::string& out, const HexRow& row, std::size_t end)
{
    for (std::size_t i = 0; i < end;) {
        const std::size_t j = row.runEnd(i, end);
        if (j - i >= 2) writeCount(out, j - i);
        out += kDigits[row.digit(i)];
        i = j;
    }
}

} // namespace

void appendZplHex(std::string& out, const MonoBitmap& bitmap)
{
    const std::size_t bytes = static_cast<std::size_t>(bitmap.row);
    for (int y = 0; y < bitmap.h; ++y) {
        const std::uint8_t* line = bitmap.data.data() + static_cast<std::size_t>(y) * bytes;
        if (y > 0 && std::memcmp(line, line - bytes, bytes) == 0) {
            out += ':';
            continue;
        }
        const HexRow row(line, bytes);
        std::size_t end = row.size();
        char endMark = 0;
        if (std::size_t zeros = row.trailing(0x0); zeros >= 2) {
            end -= zeros;
            endMark = ',';
        } else if (std::size_t ones = row.trailing(0xF); ones >= 2) {
            end -= ones;
            endMark = '!';
        }
        writeRuns(out, row, end);
        if (endMark) out += endMark;
    }
}

std::string compressZplHex(const MonoBitmap& bitmap)
{
    std::string out;
    appendZplHex(out, bitmap);
    return out;
}

} // namespace kamuro
