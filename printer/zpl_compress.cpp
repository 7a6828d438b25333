// ZPL ASCII-hex image compression for ^GFA, row by row:
//   ":"      the row repeats the previous row
//   ","  "!" the rest of the row is "0" / "F" digits (used for a trailing
//            run of two or more)
//   G ... Y  a repeat count of 1 ... 19 digits, g ... z one of 20 ... 400
//            (in twenties), written before the repeated digit.
// The reader's expandZplHex undoes exactly this.
//
// The rows are read as hex digits straight from the bitmap's bytes (the
// high nibble of a byte first); no row is ever written out as hex text
// first. A label row is mostly long runs of 0 (white), which are skipped
// eight bytes at a time.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/hex.h"
#include "printer/printer_file.h"

namespace kamuro {

namespace {

// How many hex digits equal to `digit` end a row of `count` bytes.
std::size_t trailing(const std::uint8_t* bytes, std::size_t count, unsigned digit)
{
    const unsigned both = digit * 0x11;
    std::size_t byte = count;
    while (byte > 0 && bytes[byte - 1] == both) --byte;
    std::size_t run = 2 * (count - byte);
    if (byte > 0 && (bytes[byte - 1] & 0x0F) == digit) ++run;
    return run;
}

// Count characters for a run of k >= 2 equal digits: twenties first, at most
// twenty twenties ("z" = 400) per character, then the remainder 1 ... 19.
char* writeCount(char* out, std::size_t k)
{
    for (std::size_t twenties = k / 20; twenties > 0;) {
        std::size_t step = twenties < 20 ? twenties : 20;
        *out++ = static_cast<char>(102 + step); // 'g' = 1 twenty ... 'z' = 20
        twenties -= step;
    }
    if (k % 20 != 0) *out++ = static_cast<char>(70 + k % 20); // 'G' = 1 ... 'Y' = 19
    return out;
}

// Hex digits in, their run-length code out: a run is written when a
// different digit ends it. Never more characters than digits (a run of
// k >= 2 takes at most k).
class RunCoder {
public:
    explicit RunCoder(char* out) : m_out(out) {}

    // The digit the current run repeats; 16 before the first.
    unsigned current() const { return m_digit; }
    void digit(unsigned d)
    {
        if (d == m_digit) {
            ++m_run;
            return;
        }
        flush();
        m_digit = d;
        m_run = 1;
    }
    // `count` more digits of the current run.
    void more(std::size_t count) { m_run += count; }
    char* finish()
    {
        flush();
        return m_out;
    }

private:
    void flush()
    {
        if (m_run == 0) return;
        if (m_run >= 2) m_out = writeCount(m_out, m_run);
        *m_out++ = kUpperHexDigits[m_digit];
    }

    char* m_out;
    unsigned m_digit = 16;
    std::size_t m_run = 0;
};

// The first `digits` hex digits of a row, run-length coded from `out` on;
// returns the end of what was written. A byte that goes on with the current
// run (both its digits equal to it) is taken whole, and eight at a time.
char* writeRuns(char* out, const std::uint8_t* bytes, std::size_t digits)
{
    RunCoder coder(out);
    const std::size_t whole = digits / 2;
    for (std::size_t b = 0; b < whole;) {
        const unsigned byte = bytes[b];
        if (byte == coder.current() * 0x11) {
            const std::uint64_t word = 0x0101010101010101ULL * byte;
            std::size_t c = b + 1;
            for (std::uint64_t next; c + 8 <= whole && (std::memcpy(&next, bytes + c, 8), next == word);) c += 8;
            while (c < whole && bytes[c] == byte) ++c;
            coder.more(2 * (c - b));
            b = c;
            continue;
        }
        coder.digit(byte >> 4);
        coder.digit(byte & 0x0F);
        ++b;
    }
    if (digits % 2 == 1) coder.digit(bytes[whole] >> 4);
    return coder.finish();
}

} // namespace

void appendZplHex(std::string& out, const MonoBitmap& bitmap)
{
    const std::size_t bytes = static_cast<std::size_t>(bitmap.row);
    std::size_t used = out.size();
    for (int y = 0; y < bitmap.h; ++y) {
        // Room for the row coded at its longest, and its end mark.
        const std::size_t room = used + 2 * bytes + 1;
        if (out.size() < room) out.resize(std::max(2 * out.size(), room));
        char* at = out.data() + used;
        const std::uint8_t* line = bitmap.data.data() + static_cast<std::size_t>(y) * bytes;
        // A bitmap without columns has no bytes at all (and no pointer to
        // give memcmp): each of its rows repeats the one above.
        if (y > 0 && (bytes == 0 || std::memcmp(line, line - bytes, bytes) == 0)) {
            *at++ = ':';
        } else {
            std::size_t digits = 2 * bytes;
            char endMark = 0;
            if (std::size_t zeros = trailing(line, bytes, 0x0); zeros >= 2) {
                digits -= zeros;
                endMark = ',';
            } else if (std::size_t ones = trailing(line, bytes, 0xF); ones >= 2) {
                digits -= ones;
                endMark = '!';
            }
            at = writeRuns(at, line, digits);
            if (endMark) *at++ = endMark;
        }
        used = static_cast<std::size_t>(at - out.data());
    }
    out.resize(used);
}

std::string compressZplHex(const MonoBitmap& bitmap)
{
    std::string out;
    appendZplHex(out, bitmap);
    return out;
}

} // namespace kamuro
