#pragma once
// Laid-out labels to the bytes of one printer file in ZPL, TSPL or EZPL:
// every label as one bitmap image, its QR and Code 128 symbols as the
// printer's own commands where the profile allows.

#include <string>
#include <vector>

#include "printer/printer_profile.h"
#include "render/fonts.h"
#include "render/label_layout.h"
#include "render/mono_bitmap.h"

namespace kamuro {

// The command pieces of one label, in order; a piece is text (UTF-8) or raw
// bitmap bytes, both held as bytes. `copies` is rounded (halves up) and kept
// within 1 ... 999; NaN counts as 1.
std::vector<std::string> buildLabelCommands(const LabelLayout& layout, const PrinterProfile& profile,
                                            const LabelFonts& fonts, double copies);

// All labels' pieces joined, nothing between labels; no labels give "".
// Throws Failure for a layout that cannot be drawn (e.g. barcode data).
// With threads > 1 the labels are drawn by that many threads, the caller's
// included (labelThreads() suits the machine); the file is the same byte for
// byte, and so is the failure: the first failing label's, in order.
std::string buildPrinterFile(const std::vector<LabelLayout>& layouts, const PrinterProfile& profile,
                             const LabelFonts& fonts, double copies = 1, int threads = 1);

// The ZPL ^GFA data of a bitmap: upper-case hex rows with ZPL's ASCII
// compression (",", "!", ":" and the G...Y / g...z repeat counts).
std::string compressZplHex(const MonoBitmap& bitmap);
// The same data appended to `out`.
void appendZplHex(std::string& out, const MonoBitmap& bitmap);

// The file name extension of a language: "zpl", "tspl" or "prn" (EZPL).
std::string printerFileExtension(PrinterLanguage lang);

} // namespace kamuro
