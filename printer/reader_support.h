#pragma once
// What the ZPL and the TSPL/EZPL readers share: white space and numbers as
// command text spells them, saturating 64-bit arithmetic for numbers that
// come from an untrusted file, clipped drawing, and the caps of one read.
// Private to the printer library.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_reader.h"
#include "render/mono_bitmap.h"

namespace kamuro::reading {

// Bytes 9 ... 13, 32 and 160 (no-break space in windows-1252).
bool isWhiteSpace(char c);
std::string_view trimWhiteSpace(std::string_view text);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
// The value of a hexadecimal digit of either case, or -1.
int hexValue(char c);

// A decimal whole number at the start of `text`: optional sign, then digits;
// whatever follows is left. Saturates at the int64 range. Nothing when no
// digit comes first ("", "-", "x12").
std::optional<std::int64_t> leadingInteger(std::string_view text, std::size_t* used = nullptr);
// The same after trimming white space: how command parameters are read.
std::optional<std::int64_t> fieldInteger(std::string_view field);
// An unsigned decimal real at the start of `text`: digits with an optional
// fraction ("58", "43.5", ".5"). Sets *used to the characters read.
std::optional<double> leadingReal(std::string_view text, std::size_t* used);

std::int64_t satAdd(std::int64_t a, std::int64_t b);
std::int64_t satMul(std::int64_t a, std::int64_t b);
int clampToInt(std::int64_t value);

// The white image of a label of w x h dots (the budget's makeImage has
// checked the size), or with ReadDepth::Outline its size alone: `data` is
// left empty and nothing may be drawn on it.
MonoBitmap labelImage(std::int64_t w, std::int64_t h, ReadDepth depth);

// The last of `labels` loses its dots (not its size) when it is past the
// first `keptImages`: a label drawn and then no longer needed.
void dropImagePast(std::vector<MonoBitmap>& labels, std::size_t keptImages);

// Dots of the w x h rectangle at (x, y) that lie inside the bitmap.
std::int64_t clippedArea(const MonoBitmap& bitmap, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);

// blitInverted with 64-bit arguments: only the part inside the bitmap is
// visited, so huge or negative positions and sizes cost nothing extra.
void blitInvertedClipped(MonoBitmap& bitmap, std::string_view bytes, std::int64_t x, std::int64_t y,
                         std::int64_t rowBytes, std::int64_t rows);

// Counts one more `name` among the commands left out. A hostile file may
// spell endless different names: past kMaxLeftOutNames they are counted
// together under "…", so the list stays short and the count stays true.
inline constexpr std::size_t kMaxLeftOutNames = 40;
void noteLeftOut(std::vector<LeftOutCommand>& leftOut, std::string_view name);

// The caps of reader_limits applied to one read. Every check happens before
// the memory or the work it guards, and throws Failure when past the cap.
class ReadBudget {
public:
    // A label image of w x h dots is about to be made: either side beyond
    // kMaxSide or more than kMaxImageDots fails, and its dots count towards
    // kMaxTotalDots whether the image is printed or dropped (TSPL "CLS",
    // EZPL "^L"), so the images a file makes are bounded together.
    // Negative sides count as 0.
    void makeImage(std::int64_t w, std::int64_t h);
    // One more label (an image already made) joins the file.
    void addLabel();
    // Drawing that touches up to `dots` dots of a label.
    void chargeDrawing(std::int64_t dots);
    // One more QR or Code 128 symbol is encoded and drawn; a QR symbol also
    // brings `qrBytes` bytes of data to encode.
    void countCode(std::size_t qrBytes = 0);
    // A text in a printer's font was read (drawn, or sized for an outline):
    // the preview then says its letters are approximated.
    void countText() { m_texts = true; }
    bool hadText() const { return m_texts; }

private:
    std::size_t m_labels = 0;
    std::int64_t m_totalDots = 0;
    std::int64_t m_drawnDots = 0;
    std::size_t m_codes = 0;
    bool m_texts = false;
    std::size_t m_qrBytes = 0;
};

} // namespace kamuro::reading
