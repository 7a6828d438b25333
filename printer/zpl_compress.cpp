// ZPL ASCII-hex image compression for ^GFA, row by row:
//   ":"      the row repeats the previous row
//   ","  "!" the rest of the row is "0" / "F" digits (used for a trailing
//            run of two or more)
//   G ... Y  a repeat count of 1 ... 19 digits, g ... z one of 20 ... 400
//            (in twenties), written before the repeated digit.
// The reader's expandZplHex undoes exactly this.

#include <cstdint>
#include <string>
#include <string_view>

#include "printer/printer_file.h"

namespace kamuro {

namespace {

std::string rowHex(const MonoBitmap& bitmap, int y)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(static_cast<std::size_t>(bitmap.row) * 2);
    const std::uint8_t* row = bitmap.data.data() + static_cast<std::size_t>(y) * bitmap.row;
    for (int i = 0; i < bitmap.row; ++i) {
        hex += kDigits[row[i] >> 4];
        hex += kDigits[row[i] & 0x0F];
    }
    return hex;
}

std::size_t trailingRun(std::string_view hex, char digit)
{
    std::size_t run = 0;
    while (run < hex.size() && hex[hex.size() - 1 - run] == digit) ++run;
    return run;
}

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

void writeRuns(std::string& out, std::string_view hex)
{
    for (std::size_t i = 0; i < hex.size();) {
        std::size_t j = i + 1;
        while (j < hex.size() && hex[j] == hex[i]) ++j;
        if (j - i >= 2) writeCount(out, j - i);
        out += hex[i];
        i = j;
    }
}

} // namespace

std::string compressZplHex(const MonoBitmap& bitmap)
{
    std::string out;
    std::string previous;
    for (int y = 0; y < bitmap.h; ++y) {
        std::string hex = rowHex(bitmap, y);
        if (y > 0 && hex == previous) {
            out += ':';
            continue;
        }
        std::string_view rest = hex;
        char endMark = 0;
        if (std::size_t zeros = trailingRun(rest, '0'); zeros >= 2) {
            rest.remove_suffix(zeros);
            endMark = ',';
        } else if (std::size_t ones = trailingRun(rest, 'F'); ones >= 2) {
            rest.remove_suffix(ones);
            endMark = '!';
        }
        writeRuns(out, rest);
        if (endMark) out += endMark;
        previous = std::move(hex);
    }
    return out;
}

} // namespace kamuro
