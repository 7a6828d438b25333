// Printer files read back: language detection, the entry point, inline
// bitmaps, display bytes and the helpers both readers share.
//
// Hostile files. Any file a user opens lands here, so the reader bounds what
// it allocates and what it draws (reader_limits in printer_reader.h):
// - one label may not exceed 32,000 dots a side or 64 million dots; a file
//   with such a label (ZPL ^PW/^LL, TSPL SIZE, EZPL ^Q/^W) fails as a whole
//   with "printer file: a label of WxH dots is too large", rather than being
//   shown without it;
// - a file of more than 10,000 labels, or whose label images hold more than
//   512 million dots together (images dropped unprinted count too), fails
//   ("printer file: more than 10000 labels", "printer file: the labels hold
//   more than 512000000 dots");
// - drawing (graphic fields, inline bitmaps, symbols) may touch at most 4
//   billion dots, and a file may hold at most 20,000 symbols with at most
//   500,000 bytes of QR data (a 2,300-byte QR takes some 20 ms to encode);
//   past that the file fails ("printer file: too much to draw", "printer
//   file: more than 20000 codes", "printer file: more than 500000 bytes of
//   QR data"), so no file keeps the reader busy for more than seconds;
// - graphic fields and inline bitmaps are drawn only where they meet the
//   label, so their own declared size allocates nothing (see zpl_reader.cpp);
// - numbers saturate at the 64-bit range and every sum or product of them
//   saturates too, so no position or size overflows.
// Everything past a cap fails the whole file with its text: a preview that
// silently leaves labels out would show a job that was not the one sent.

#include "printer/printer_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <limits>
#include <vector>

#include "core/failure.h"
#include "core/text.h"
#include "printer/reader_support.h"
#include "printer/row_bits.h"
#include "render/rasterize.h"

namespace kamuro {

namespace reading {

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool isWhiteSpace(char c)
{
    auto u = static_cast<unsigned char>(c);
    return (u >= 9 && u <= 13) || u == 32 || u == 160;
}

std::string_view trimWhiteSpace(std::string_view text)
{
    while (!text.empty() && isWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::int64_t> leadingInteger(std::string_view text, std::size_t* used)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || !isDigit(text[i])) return std::nullopt;
    // The magnitude saturates at INT64_MAX; a negative number at -INT64_MAX.
    std::int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        int digit = text[i] - '0';
        value = value > (kInt64Max - digit) / 10 ? kInt64Max : value * 10 + digit;
    }
    if (used) *used = i;
    return negative ? -value : value;
}

std::optional<std::int64_t> fieldInteger(std::string_view field) { return leadingInteger(trimWhiteSpace(field)); }

std::optional<double> leadingReal(std::string_view text, std::size_t* used)
{
    std::size_t i = 0;
    while (i < text.size() && isDigit(text[i])) ++i;
    std::size_t whole = i;
    if (i < text.size() && text[i] == '.') {
        std::size_t f = i + 1;
        while (f < text.size() && isDigit(text[f])) ++f;
        if (f > i + 1 || whole > 0) i = f; // "." alone is no number
    }
    if (i == 0) return std::nullopt;
    double value = 0;
    // from_chars reads the C locale's way whatever the process locale is.
    auto [end, error] = std::from_chars(text.data(), text.data() + i, value);
    if (error == std::errc::result_out_of_range)
        value = std::numeric_limits<double>::infinity();
    else if (error != std::errc() || end != text.data() + i)
        return std::nullopt;
    *used = i;
    return value;
}

std::int64_t satAdd(std::int64_t a, std::int64_t b)
{
    if (b > 0 && a > kInt64Max - b) return kInt64Max;
    if (b < 0 && a < kInt64Min - b) return kInt64Min;
    return a + b;
}

std::int64_t satMul(std::int64_t a, std::int64_t b)
{
    if (a == 0 || b == 0) return 0;
    bool negative = (a < 0) != (b < 0);
    // Magnitudes as unsigned so that INT64_MIN has one too.
    auto ua = a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
    auto ub = b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
    if (ua > static_cast<std::uint64_t>(kInt64Max) / ub) return negative ? kInt64Min : kInt64Max;
    auto product = static_cast<std::int64_t>(ua * ub);
    return negative ? -product : product;
}

int clampToInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

std::int64_t clippedArea(const MonoBitmap& bitmap, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h)
{
    if (w <= 0 || h <= 0) return 0;
    std::int64_t x0 = std::max<std::int64_t>(x, 0), x1 = std::min<std::int64_t>(satAdd(x, w), bitmap.w);
    std::int64_t y0 = std::max<std::int64_t>(y, 0), y1 = std::min<std::int64_t>(satAdd(y, h), bitmap.h);
    if (x0 >= x1 || y0 >= y1) return 0;
    return (x1 - x0) * (y1 - y0); // at most kMaxImageDots
}

void blitInvertedClipped(MonoBitmap& bitmap, std::string_view bytes, std::int64_t x, std::int64_t y,
                         std::int64_t rowBytes, std::int64_t rows)
{
    if (rowBytes <= 0 || rows <= 0) return;
    // Rows r and bit columns c of the source that land inside the bitmap.
    std::int64_t r0 = std::max<std::int64_t>(0, satMul(y, -1)), r1 = std::min(rows, satAdd(bitmap.h, satMul(y, -1)));
    std::int64_t c0 = std::max<std::int64_t>(0, satMul(x, -1));
    std::int64_t c1 = std::min(satMul(rowBytes, 8), satAdd(bitmap.w, satMul(x, -1)));
    if (r0 >= r1 || c0 >= c1) return;
    // The source bytes of those columns, inverted row by row (a 0 bit is a
    // black dot; missing bytes are 0, so they draw black), then laid into
    // the row whole bytes at a time.
    const std::int64_t k0 = c0 / 8, k1 = (c1 - 1) / 8;
    std::vector<std::uint8_t> black(static_cast<std::size_t>(k1 - k0 + 2), 0);
    const auto size = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t r = r0; r < r1; ++r) {
        std::int64_t rowStart = satMul(r, rowBytes);
        if (rowStart < size && k1 < size - rowStart) {
            // The row's bytes are all there.
            const char* row = bytes.data() + rowStart;
            for (std::int64_t k = k0; k <= k1; ++k)
                black[static_cast<std::size_t>(k - k0)] = static_cast<std::uint8_t>(~row[k]);
        } else {
            for (std::int64_t k = k0; k <= k1; ++k) {
                auto index = static_cast<std::uint64_t>(satAdd(rowStart, k));
                std::uint8_t byte = index < bytes.size() ? static_cast<std::uint8_t>(bytes[index]) : 0;
                black[static_cast<std::size_t>(k - k0)] = static_cast<std::uint8_t>(~byte);
            }
        }
        std::uint8_t* line = bitmap.data.data() + static_cast<std::ptrdiff_t>(y + r) * bitmap.row;
        orRowBits(line, x + c0, black.data(), c0 - k0 * 8, c1 - c0);
    }
}

void ReadBudget::makeImage(std::int64_t w, std::int64_t h)
{
    w = std::max<std::int64_t>(w, 0);
    h = std::max<std::int64_t>(h, 0);
    if (w > reader_limits::kMaxSide || h > reader_limits::kMaxSide || w * h > reader_limits::kMaxImageDots)
        throw Failure("printer file: a label of " + std::to_string(w) + "x" + std::to_string(h) + " dots is too large");
    if (m_totalDots + w * h > reader_limits::kMaxTotalDots)
        throw Failure("printer file: the labels hold more than " + std::to_string(reader_limits::kMaxTotalDots) +
                      " dots");
    m_totalDots += w * h;
}

void ReadBudget::addLabel()
{
    if (m_labels >= reader_limits::kMaxLabels)
        throw Failure("printer file: more than " + std::to_string(reader_limits::kMaxLabels) + " labels");
    ++m_labels;
}

void ReadBudget::chargeDrawing(std::int64_t dots)
{
    m_drawnDots = satAdd(m_drawnDots, std::max<std::int64_t>(dots, 0));
    if (m_drawnDots > reader_limits::kMaxDrawnDots) throw Failure("printer file: too much to draw");
}

MonoBitmap labelImage(std::int64_t w, std::int64_t h, ReadDepth depth)
{
    // A side below 0 is refused by the bitmap itself, at either depth.
    if (depth == ReadDepth::Images || w < 0 || h < 0) return MonoBitmap(static_cast<int>(w), static_cast<int>(h));
    MonoBitmap outline;
    outline.w = static_cast<int>(w);
    outline.h = static_cast<int>(h);
    outline.row = (outline.w + 7) / 8;
    return outline;
}

void dropImagePast(std::vector<MonoBitmap>& labels, std::size_t keptImages)
{
    if (labels.size() > keptImages) std::vector<std::uint8_t>().swap(labels.back().data);
}

void ReadBudget::countCode(std::size_t qrBytes)
{
    if (++m_codes > reader_limits::kMaxCodes)
        throw Failure("printer file: more than " + std::to_string(reader_limits::kMaxCodes) + " codes");
    m_qrBytes += std::min(qrBytes, reader_limits::kMaxQrBytes + 1);
    if (m_qrBytes > reader_limits::kMaxQrBytes)
        throw Failure("printer file: more than " + std::to_string(reader_limits::kMaxQrBytes) + " bytes of QR data");
}

} // namespace reading

namespace {

// windows-1252 at 0x80 ... 0x9F; the code page leaves 0x81, 0x8D, 0x8F, 0x90
// and 0x9D unassigned, which we read as the character of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80 ... 87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88 ... 8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90 ... 97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98 ... 9F
};

// A line begins at the start of the text and after every LF or CR.
bool isLineStart(std::string_view text, std::size_t i) { return i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r'; }

bool tsplSizeLine(std::string_view text, std::size_t i)
{
    while (i < text.size() && reading::isWhiteSpace(text[i])) ++i;
    return text.substr(i, 4) == "SIZE" && i + 4 < text.size() && reading::isWhiteSpace(text[i + 4]);
}

bool ezplLine(std::string_view text, std::size_t i)
{
    std::string_view rest = text.substr(i);
    if (rest.size() >= 3 && rest.substr(0, 2) == "^Q" && rest[2] >= '0' && rest[2] <= '9') return true;
    // "^L" alone on its line, with or without a CR before the LF.
    return rest.substr(0, 2) == "^L" && (rest.size() == 2 || rest[2] == '\n' || rest[2] == '\r');
}

} // namespace

std::string decodeWindows1252(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        auto u = static_cast<unsigned char>(c);
        text.push_back(u >= 0x80 && u <= 0x9F ? kHighControls[u - 0x80] : static_cast<char16_t>(u));
    }
    return toUtf8(text);
}

std::optional<PrinterLanguage> detectPrinterLanguage(std::string_view bytes)
{
    // Every marker is ASCII, so the first 400 bytes are searched as they are:
    // decoding changes no byte below 0x80 and keeps offsets.
    std::string_view head = bytes.substr(0, 400);
    if (head.find("^XA") != std::string_view::npos || head.find("~SD") != std::string_view::npos)
        return PrinterLanguage::Zpl;
    bool ezpl = false;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (!isLineStart(head, i)) continue;
        if (tsplSizeLine(head, i)) return PrinterLanguage::Tspl; // TSPL wins over EZPL anywhere in the head
        ezpl = ezpl || ezplLine(head, i);
    }
    if (ezpl) return PrinterLanguage::Ezpl;
    return std::nullopt;
}

namespace {

PrinterFileContents readAtDepth(std::string_view bytes, int dpi, ReadDepth depth, std::size_t keptImages = kAllImages)
{
    const std::optional<PrinterLanguage> lang = detectPrinterLanguage(bytes);
    if (!lang) throw Failure("not_a_printer_file");
    if (*lang == PrinterLanguage::Zpl) return readZplFile(bytes, depth, keptImages);
    return readTsplEzplFile(bytes, *lang, dotsPerMm(dpi), depth, keptImages);
}

} // namespace

PrinterFileContents readPrinterFile(std::string_view bytes, int dpi)
{
    return readAtDepth(bytes, dpi, ReadDepth::Images);
}

PrinterFileContents readPrinterFile(std::string_view bytes, int dpi, std::size_t keptImages)
{
    return readAtDepth(bytes, dpi, ReadDepth::Images, keptImages);
}

PrinterFileOutline outlinePrinterFile(std::string_view bytes, int dpi)
{
    PrinterFileContents contents = readAtDepth(bytes, dpi, ReadDepth::Outline);
    PrinterFileOutline outline{
        contents.lang, {}, std::move(contents.copies), std::move(contents.warnings), std::move(contents.leftOut)};
    outline.labels.reserve(contents.labels.size());
    for (const MonoBitmap& label : contents.labels) outline.labels.push_back({label.w, label.h});
    return outline;
}

void blitInverted(MonoBitmap& bitmap, std::string_view bytes, int x, int y, int rowBytes, int rows)
{
    reading::blitInvertedClipped(bitmap, bytes, x, y, rowBytes, rows);
}

std::vector<std::uint8_t> bitmapToRgba(const MonoBitmap& bitmap)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(bitmap.w) * static_cast<std::size_t>(bitmap.h) * 4);
    for (int y = 0; y < bitmap.h; ++y) {
        for (int x = 0; x < bitmap.w; ++x) {
            std::uint8_t level = getPixel(bitmap, x, y) ? 0 : 255;
            rgba.insert(rgba.end(), {level, level, level, 255});
        }
    }
    return rgba;
}

} // namespace kamuro
