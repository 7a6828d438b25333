#pragma once
// Printer files (ZPL, TSPL, EZPL) read back into label images for preview.
// Reading never sends anything anywhere and finishes on every input within
// bounded memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_language.h"
#include "render/mono_bitmap.h"

namespace kamuro {

// A command the reader met and could not draw, with how many times it came:
// the preview says what it leaves out rather than showing less in silence.
// `name` is the command as the file spells it ("^BZ", "~DY", "PDF417").
struct LeftOutCommand {
    std::string name;
    int count = 0;

    bool operator==(const LeftOutCommand&) const = default;
};

struct PrinterFileContents {
    PrinterLanguage lang = PrinterLanguage::Zpl; // the language read
    std::vector<MonoBitmap> labels;              // file order; set bit = black
    std::vector<int> copies;                     // one per label
    std::vector<std::string> warnings;           // ZPL: "no ^PW/^LL" per skipped block
    std::vector<LeftOutCommand> leftOut;         // in the order first met
    // Some text is in a printer's own font, which our fonts stand in for:
    // its size and place are the printer's, its letters' shapes are not.
    bool printerFonts = false;
};

// Reads a whole file. Throws Failure("not_a_printer_file") when no language
// is recognised, Failure("no_labels") when no label can be read, and passes
// on the symbol drawing's own failure text. `dpi` sets the dots per mm of
// the millimetre sizes of TSPL and EZPL.
PrinterFileContents readPrinterFile(std::string_view bytes, int dpi = 203);
// The same, keeping the dots of the first `keptImages` labels only: every
// label is still read and drawn, so a file reads or fails exactly as above,
// but the later ones come back with their sizes and no dots (`data` empty,
// as in an outline). A preview that shows a few labels holds no more.
PrinterFileContents readPrinterFile(std::string_view bytes, int dpi, std::size_t keptImages);

// What a file holds, read as readPrinterFile reads it but without making or
// drawing any image: every command is parsed and every cap of
// reader_limits checked as there, only symbols are neither encoded nor
// drawn, so its cost follows the file's length, not its labels' size. A
// file readPrinterFile reads gives the same sizes, copies and warnings here;
// a file it refuses fails here with the same text, or reads when only
// drawing it failed (a symbol's own failure).
struct PrinterFileOutline {
    struct Size {
        int w = 0, h = 0; // dots
        bool operator==(const Size&) const = default;
    };
    PrinterLanguage lang = PrinterLanguage::Zpl;
    std::vector<Size> labels;
    std::vector<int> copies;
    std::vector<std::string> warnings;
    std::vector<LeftOutCommand> leftOut;
};
PrinterFileOutline outlinePrinterFile(std::string_view bytes, int dpi = 203);

// The language of a file from its first 400 bytes, or none.
std::optional<PrinterLanguage> detectPrinterLanguage(std::string_view bytes);

// Caps that keep a hostile file from exhausting memory or time. A file that
// goes past any of them fails as a whole with a "printer file: ..." text that
// names the cap; nothing is cut off silently.
namespace reader_limits {
inline constexpr long long kMaxSide = 32'000;                  // dots, either side of one label
inline constexpr long long kMaxImageDots = 64'000'000;         // dots of one label (8 MB)
inline constexpr std::size_t kMaxLabels = 10'000;              // labels of one file
inline constexpr long long kMaxTotalDots = 512'000'000;        // dots of all label images made (64 MB)
inline constexpr long long kMaxDrawnDots = 4'000'000'000;      // dots touched by all drawing
inline constexpr std::size_t kMaxCodes = 20'000;               // QR and Code 128 symbols drawn
inline constexpr std::size_t kMaxQrBytes = 500'000;            // data of all QR symbols (encoding time)
inline constexpr long long kMaxHexBytes = kMaxImageDots / 8;   // expandZplHex output
inline constexpr std::size_t kMaxFields = 500'000;             // text fields and shapes drawn
inline constexpr std::size_t kMaxStoredObjects = 10'000;       // ZPL graphics and formats a file stores
inline constexpr std::size_t kMaxRecalledCommands = 2'000'000; // ZPL commands carried out from formats
} // namespace reader_limits

// Bytes as windows-1252 text, in UTF-8: one character per byte, 0x80 ... 0x9F
// as that code page assigns them (0x80 -> U+20AC), the five bytes it leaves
// unassigned and all others as the character of the same number.
std::string decodeWindows1252(std::string_view bytes);

// The readers of each language; bytes are read as windows-1252 text. With
// ReadDepth::Outline (outlinePrinterFile) the labels come back with their
// sizes and no dots (`data` empty); so do the labels past the first
// `keptImages`, once drawn.
enum class ReadDepth { Images, Outline };
inline constexpr std::size_t kAllImages = static_cast<std::size_t>(-1);
PrinterFileContents readZplFile(std::string_view text, ReadDepth depth = ReadDepth::Images,
                                std::size_t keptImages = kAllImages);
PrinterFileContents readTsplEzplFile(std::string_view bytes, PrinterLanguage lang, int dotsPerMm,
                                     ReadDepth depth = ReadDepth::Images, std::size_t keptImages = kAllImages);

// The inverse of compressZplHex: rowBytes x rows bytes; empty when either is
// 0 or less. Throws Failure above reader_limits::kMaxHexBytes.
std::vector<std::uint8_t> expandZplHex(std::string_view text, int rowBytes, int rows);

// Draws an inline printer bitmap whose 0 bits are black; bytes missing at
// the end count as 0 (black). Dots outside the bitmap are ignored.
void blitInverted(MonoBitmap& bitmap, std::string_view bytes, int x, int y, int rowBytes, int rows);

// Four bytes (R, G, B, A) per dot, row by row: black or white, opaque.
std::vector<std::uint8_t> bitmapToRgba(const MonoBitmap& bitmap);

} // namespace kamuro
