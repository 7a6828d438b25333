// TSPL: one label "SIZE" ... "PRINT", every line ending in CR LF.
//
// String escapes (what a reader must undo): inside the double-quoted QR and
// barcode data exactly three bytes are replaced, with TSPL's own escapes:
//   '"' (0x22) -> \["]    CR (0x0D) -> \[R]    LF (0x0A) -> \[L]
// Every other byte, backslash and UTF-8 included, is written as it is. The QR
// byte count after "B" counts the data's own UTF-8 bytes, before escaping.
// A bare quote would end the string and a bare CR or LF the command, so the
// rest of the data would run as commands.
//
// TSPL has no escape for the backslash, so data that holds one of the three
// escape texts itself cannot be written so that the printer reads it back;
// such a code is drawn into the bitmap (tsplCarriesData, prepareLabel).

#include <cstdio>
#include <string_view>

#include "core/text.h"
#include "printer/language_writers.h"

namespace kamuro {

namespace {

constexpr const char* kEnd = "\r\n";

std::string quoted(const std::string& data)
{
    std::string out = "\"";
    for (char c : data) {
        switch (c) {
        case '"': out += "\\[\"]"; break;
        case '\r': out += "\\[R]"; break;
        case '\n': out += "\\[L]"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

} // namespace

bool tsplCarriesData(const std::string& data)
{
    for (std::string_view escape : {"\\[L]", "\\[R]", "\\[\"]"})
        if (data.find(escape) != std::string::npos) return false;
    return true;
}

namespace {

std::string n(int value) { return std::to_string(value); }

std::string qrByteCount(const std::string& data)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04zu", data.size());
    return text;
}

// Level M, cell width m, manual mode, no rotation, model 2, mask 7.
std::string qrLine(const QrDots& qr)
{
    return "QRCODE " + n(qr.x) + "," + n(qr.y) + ",M," + n(qr.m) + ",M,0,M2,S7," +
           quoted("B" + qrByteCount(qr.data) + qr.data);
}

// Code 128, no human-readable line, no rotation, narrow = wide = md.
std::string barcodeLine(const BarcodeDots& bar)
{
    return "BARCODE " + n(bar.x) + "," + n(bar.y) + ",\"128\"," + n(bar.h) + ",0,0," + n(bar.md) + "," + n(bar.md) +
           "," + quoted(bar.data);
}

} // namespace

std::vector<std::string> tsplLabelCommands(const PreparedLabel& label, const PrinterProfile& profile)
{
    const MonoBitmap& image = label.image;
    std::vector<std::string> pieces;
    auto line = [&](std::string text) { pieces.push_back(std::move(text) + kEnd); };

    line("SIZE " + numberText(label.widthMm) + " mm," + numberText(label.lengthMm) + " mm");
    line("GAP " + numberText(profile.gap) + " mm,0 mm");
    line(profile.rotate180 ? "DIRECTION 0" : "DIRECTION 1");
    line("REFERENCE 0,0");
    line("DENSITY " + n(profile.darkness));
    line("SPEED " + n(profile.speed));
    line("CLS");
    pieces.push_back("BITMAP 0,0," + n(image.row) + "," + n(image.h) + ",0,");
    pieces.push_back(profile.invert ? plainBytes(image) : invertedBytes(image));
    pieces.push_back(kEnd);
    if (label.qr) line(qrLine(*label.qr));
    if (label.bar) line(barcodeLine(*label.bar));
    line("PRINT 1," + n(label.copies));
    return pieces;
}

} // namespace kamuro
