// ZPL graphic fields and inline printer bitmaps drawn by the reader, against
// plain references that decode a whole field digit by digit and draw it dot
// by dot: random fields of odd widths, at offsets that clip them on every
// side, in every form of ZPL's hex compression.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "printer/printer_reader.h"

namespace kamuro {
namespace {

int digitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The whole field as rows x 2 x rowBytes digit values, read one character
// at a time: a repeat count (G ... Y count 1 ... 19, g ... z 20 ... 400,
// summed) applies to the next digit; "," ends the row with 0s, "!" with
// Fs; ":" repeats the row before (0s when there is none) after ending a
// row begun; a row left unfinished at the end is ended with 0s; rows never
// reached stay 0; anything else is skipped.
std::vector<int> referenceDigits(const std::string& text, int rowBytes, int rows)
{
    const std::size_t rowDigits = 2 * static_cast<std::size_t>(rowBytes);
    std::vector<std::vector<int>> done;
    std::vector<int> row;
    long long count = 0;
    auto finish = [&](int fill) {
        row.resize(rowDigits, fill);
        done.push_back(row);
        row.clear();
    };
    for (char c : text) {
        if (done.size() >= static_cast<std::size_t>(rows)) break;
        if (c >= 'G' && c <= 'Y') {
            count += c - 'G' + 1;
            continue;
        }
        if (c >= 'g' && c <= 'z') {
            count += (c - 'g' + 1) * 20;
            continue;
        }
        if (c == ',' || c == '!') {
            finish(c == ',' ? 0 : 15);
        } else if (c == ':') {
            if (!row.empty()) finish(0);
            if (done.size() < static_cast<std::size_t>(rows))
                done.push_back(done.empty() ? std::vector<int>(rowDigits, 0) : done.back());
        } else if (digitValue(c) >= 0) {
            for (long long i = 0; i < (count > 0 ? count : 1) && done.size() < static_cast<std::size_t>(rows); ++i) {
                row.push_back(digitValue(c));
                if (row.size() == rowDigits) finish(0);
            }
        } else {
            continue; // not a count reset either
        }
        count = 0;
    }
    if (!row.empty() && done.size() < static_cast<std::size_t>(rows)) finish(0);
    std::vector<int> digits;
    for (const auto& r : done) digits.insert(digits.end(), r.begin(), r.end());
    digits.resize(rowDigits * static_cast<std::size_t>(rows), 0);
    return digits;
}

std::vector<std::uint8_t> referenceBytes(const std::string& text, int rowBytes, int rows)
{
    const std::vector<int> digits = referenceDigits(text, rowBytes, rows);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(digits[i] * 16 + digits[i + 1]));
    return bytes;
}

// Each set bit of the field (`black` false: each clear bit, missing bytes
// clear) as one dot at (x, y) plus its column and row.
void drawReference(MonoBitmap& bitmap, const std::vector<std::uint8_t>& bytes, int x, int y, int rowBytes, int rows,
                   bool black)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < rowBytes * 8; ++c) {
            const std::size_t index = static_cast<std::size_t>(r) * rowBytes + c / 8;
            const bool set = index < bytes.size() && (bytes[index] & (0x80 >> (c % 8)));
            if (set == black) setPixel(bitmap, x + c, y + r);
        }
}

// Random ZPL hex data: digits of both cases, repeat counts, row ends,
// repeated rows and white space, weighted so that rows fill and wrap.
std::string randomHex(std::mt19937& random, std::size_t length)
{
    static const std::string kDigits = "0123456789ABCDEFabcdef";
    static const std::string kOthers = ",!:GHIJKXYghiyz \r\n\t#Z";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned pick = random() % 10;
        if (pick < 7)
            text += kDigits[random() % kDigits.size()];
        else
            text += kOthers[random() % kOthers.size()];
    }
    return text;
}

int between(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// A label of w x h dots and a field of rowBytes x rows at (x, y): odd sizes,
// and positions from wholly off the label's left or top to past its right
// or bottom edge.
struct Placement {
    int w, h, x, y, rowBytes, rows;
};

Placement randomPlacement(std::mt19937& random)
{
    Placement p{};
    p.w = between(random, 1, 70);
    p.h = between(random, 1, 40);
    p.rowBytes = between(random, 1, 9);
    p.rows = between(random, 1, 30);
    p.x = between(random, -p.rowBytes * 8 - 4, p.w + 4);
    p.y = between(random, -p.rows - 3, p.h + 3);
    return p;
}

TEST(InlineGraphics, GraphicFieldsDrawAsTheirDigitsSay)
{
    std::mt19937 random(20270104);
    for (int round = 0; round < 2000; ++round) {
        const auto [w, h, x, y, rowBytes, rows] = randomPlacement(random);
        // A count that is not a whole number of rows leaves its rest out.
        const int count = rowBytes * rows + between(random, 0, rowBytes - 1);
        const std::string data = randomHex(random, static_cast<std::size_t>(between(random, 0, rowBytes * rows * 3)));
        SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(w) + "x" + std::to_string(h) + " at " +
                     std::to_string(x) + "," + std::to_string(y) + ", " + std::to_string(rowBytes) + "x" +
                     std::to_string(rows) + ": " + data);
        const std::string file = "^XA^PW" + std::to_string(w) + "^LL" + std::to_string(h) + "^FO" + std::to_string(x) +
                                 "," + std::to_string(y) + "^GFA," + std::to_string(count) + "," +
                                 std::to_string(count) + "," + std::to_string(rowBytes) + "," + data + "^FS^XZ";
        const std::vector<std::uint8_t> bytes = referenceBytes(data, rowBytes, rows);
        MonoBitmap expected(w, h);
        drawReference(expected, bytes, x, y, rowBytes, rows, true);
        const PrinterFileContents contents = readPrinterFile(file);
        ASSERT_EQ(contents.labels.size(), 1u);
        EXPECT_EQ(contents.labels[0], expected);
        EXPECT_EQ(expandZplHex(data, rowBytes, rows), bytes);
    }
}

TEST(InlineGraphics, LongRepeatsFillWholeRows)
{
    struct Case {
        std::string data;
        int rowBytes, rows;
    };
    const Case kCases[] = {
        {"zzzF", 3, 300},     // 1,201 digits: 200 rows and one digit
        {"zzG0:!,zA", 5, 90}, // 401 zeros, then row ends and repeats
        {"GgF", 1, 4},        // 21 digits: more than the field holds
        {":::7", 2, 5},       // repeats before any row
        {"A:B:", 1, 6},       // repeats after an unfinished row
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(expandZplHex(c.data, c.rowBytes, c.rows), referenceBytes(c.data, c.rowBytes, c.rows));
    }
}

TEST(InlineGraphics, InlineBitmapsDrawTheirClearBits)
{
    std::mt19937 random(4012027);
    for (int round = 0; round < 2000; ++round) {
        const auto [w, h, x, y, rowBytes, rows] = randomPlacement(random);
        // Sometimes fewer bytes than declared: the missing ones draw black.
        std::string bytes(static_cast<std::size_t>(between(random, 0, rowBytes * rows)), '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 4 == 0 ? 0xFF : random() % 256);
        SCOPED_TRACE("round " + std::to_string(round));
        MonoBitmap expected(w, h), drawn(w, h);
        drawReference(expected, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), x, y, rowBytes, rows, false);
        blitInverted(drawn, bytes, x, y, rowBytes, rows);
        EXPECT_EQ(drawn, expected);
    }
}

} // namespace
} // namespace kamuro
