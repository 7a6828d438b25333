// EZPL (GoDEX): one label "^Q" ... "E", every line ending in CR LF. The label
// is the bitmap alone; upside-down printing comes from the caller turning
// the image, since no orientation command is sent.

#include "core/text.h"
#include "printer/language_writers.h"

namespace kamuro {

namespace {

constexpr const char* kEnd = "\r\n";

std::string n(int value) { return std::to_string(value); }

// The profile's darkness 0 ... 15 on EZPL's heat scale 0 ... 19.
int heat(int darkness) { return static_cast<int>(roundHalfUp(darkness * 19.0 / 15.0)); }

} // namespace

std::vector<std::string> ezplLabelCommands(const PreparedLabel& label, const PrinterProfile& profile)
{
    const MonoBitmap& image = label.image;
    std::vector<std::string> pieces;
    auto line = [&](std::string text) { pieces.push_back(std::move(text) + kEnd); };

    line("^Q" + numberText(label.lengthMm) + "," + numberText(profile.gap));
    line("^W" + numberText(label.widthMm));
    line("^H" + n(heat(profile.darkness)));
    line("^S" + n(profile.speed));
    line("^P" + n(label.copies));
    line("^L");
    line("Q0,0," + n(image.row) + "," + n(image.h));
    pieces.push_back(profile.invert ? plainBytes(image) : invertedBytes(image));
    pieces.push_back(kEnd);
    line("E");
    return pieces;
}

} // namespace kamuro
