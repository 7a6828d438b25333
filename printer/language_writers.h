#pragma once
// The three command languages behind buildLabelCommands. Each writer turns
// one prepared label into its command pieces; it rounds, rotates and places
// nothing itself, so the three differ only in their tables of lines.

#include <optional>
#include <string>
#include <vector>

#include "printer/printer_profile.h"
#include "render/code_placement.h"
#include "render/mono_bitmap.h"

namespace kamuro {

// One label, ready to be written.
struct PreparedLabel {
    MonoBitmap image;               // shifted and turned; set bit = black
    double widthMm = 0;             // size commands: width across the media
    double lengthMm = 0;            // and length along it (swapped by rotate90)
    int copies = 1;                 // 1 ... 999
    std::optional<QrDots> qr;       // printer-drawn codes with the offset added,
    std::optional<BarcodeDots> bar; // absent when the raster holds them
};

// False when `data` holds one of TSPL's own escape texts (\[L], \[R], \["]):
// the printer would read it as an LF, a CR or a quote, and TSPL has no way to
// write it literally, so such a code goes into the raster instead.
bool tsplCarriesData(const std::string& data);

std::vector<std::string> zplLabelCommands(const PreparedLabel& label, const PrinterProfile& profile);
std::vector<std::string> tsplLabelCommands(const PreparedLabel& label, const PrinterProfile& profile);
std::vector<std::string> ezplLabelCommands(const PreparedLabel& label, const PrinterProfile& profile);

// The image's bytes with every byte replaced by 255 minus it, row padding
// included (the TSPL and EZPL sense: 0 = black).
std::string invertedBytes(const MonoBitmap& image);
// The image's bytes as they are (1 = black).
std::string plainBytes(const MonoBitmap& image);

} // namespace kamuro
