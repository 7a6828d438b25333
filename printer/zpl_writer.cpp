// ZPL: one label format "~SD" ... "^XZ", every line ending in LF.
//
// Field data escapes (what a reader must undo):
// - A QR or barcode field whose data holds "^", "~", "_" or a control
//   character (byte < 0x20) is written with "^FH" right before its "^FD"
//   ("...^FH^FD...^FS"); in such a field each of those bytes, and only
//   those, is written as "_" and two upper-case hex digits: "^" -> "_5E",
//   "~" -> "_7E", "_" -> "_5F", LF -> "_0A". Every other byte, UTF-8 included,
//   is written as it is.
// - A field without "^FH" holds its data byte for byte.
// - ">" is never escaped: the barcode uses ^BC automatic mode, in which the
//   printer takes the whole ASCII range as data and does not read Code 128
//   invocation codes (">5", "><", ...).
// - The QR byte count after "B" counts the data's own UTF-8 bytes, before
//   escaping: the printer undoes ^FH before it counts.

#include <cstdio>

#include "core/hex.h"
#include "printer/language_writers.h"
#include "printer/printer_file.h"

namespace kamuro {

namespace {

constexpr const char* kEnd = "\n";
constexpr char kHexIndicator = '_'; // ^FH's default indicator

// "^" and "~" start commands inside field data; "_" would read as an escape
// once ^FH is on; control characters are dropped from field data.
bool needsHex(unsigned char byte) { return byte == '^' || byte == '~' || byte == kHexIndicator || byte < 0x20; }

bool needsFieldHex(const std::string& data)
{
    for (unsigned char byte : data)
        if (needsHex(byte)) return true;
    return false;
}

std::string hexEscaped(const std::string& data)
{
    std::string out;
    out.reserve(data.size());
    for (unsigned char byte : data) {
        if (needsHex(byte)) {
            out += kHexIndicator;
            appendUpperHexDigits(out, byte, 2);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

// "^FD" and the data, preceded by "^FH" when the data needs escapes. `prefix`
// is command text that goes before the data inside the field ("MM,B0012").
std::string fieldData(const std::string& prefix, const std::string& data)
{
    if (!needsFieldHex(data)) return "^FD" + prefix + data;
    return "^FH^FD" + prefix + hexEscaped(data);
}

std::string n(int value) { return std::to_string(value); }

std::string darknessLine(int darkness)
{
    char text[16];
    std::snprintf(text, sizeof text, "~SD%02d", 2 * darkness);
    return text;
}

std::string qrByteCount(const std::string& data)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04zu", data.size());
    return text;
}

std::string imageLine(const MonoBitmap& image)
{
    std::string count = n(image.row * image.h);
    std::string line = "^FO0,0^GFA," + count + "," + count + "," + n(image.row) + ",";
    appendZplHex(line, image);
    line += "^FS";
    return line;
}

// Model 2, magnification m, level M, manual byte-mode input. The field
// origin sits two modules above the symbol's top edge.
std::string qrLine(const QrDots& qr)
{
    return "^FO" + n(qr.x) + "," + n(qr.y - 2 * qr.m) + "^BQN,2," + n(qr.m) +
           fieldData("MM,B" + qrByteCount(qr.data), qr.data) + "^FS";
}

// Code 128 in automatic mode, no interpretation line, ratio 3.
std::string barcodeLine(const BarcodeDots& bar)
{
    return "^BY" + n(bar.md) + ",3," + n(bar.h) + "^FO" + n(bar.x) + "," + n(bar.y) + "^BCN," + n(bar.h) + ",N,N,N,A" +
           fieldData("", bar.data) + "^FS";
}

} // namespace

std::vector<std::string> zplLabelCommands(const PreparedLabel& label, const PrinterProfile& profile)
{
    std::vector<std::string> lines;
    lines.push_back(darknessLine(profile.darkness));
    lines.push_back("^XA");
    lines.push_back("^PW" + n(label.image.w));
    lines.push_back("^LL" + n(label.image.h));
    lines.push_back("^LH0,0");
    lines.push_back("^PR" + n(profile.speed));
    lines.push_back(profile.rotate180 ? "^POI" : "^PON");
    lines.push_back(imageLine(label.image));
    if (label.qr) lines.push_back(qrLine(*label.qr));
    if (label.bar) lines.push_back(barcodeLine(*label.bar));
    lines.push_back("^PQ" + n(label.copies) + ",0,1,Y");
    lines.push_back("^XZ");
    for (std::string& line : lines) line += kEnd;
    return lines;
}

} // namespace kamuro
