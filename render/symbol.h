#pragma once
// The barcode symbols of label files written by other programs, encoded by
// zint (Debian's libzint-dev, 2.11): the module matrix of a symbol and its
// human-readable text. Encoding only; symbol_image.h draws the modules.
// Our own labels keep our own Code 128 and QR encoders (code128.h, qr.h),
// whose symbols are part of what our printer files are checked against.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kamuro {

// The data each symbology takes is zint's rule; what is said here is what
// encodeSymbol adds to it.
enum class Symbology {
    Code128,         // code sets chosen by zint; with `gs1`, GS1-128
    Code39,          // `checkDigit` (modulo 43), `fullAscii` (extended Code 39)
    Code93,          // always with its two check characters
    Ean13,           // 12 digits (fewer: zeros in front) or 13 with the right check digit; "+NN"/"+NNNNN" add-on
    Ean8,            // 7 digits (fewer: zeros in front) or 8 with the right check digit (more fail); add-on
    UpcA,            // 11 digits (fewer: zeros in front) or 12 with the right check digit; add-on
    UpcE,            // 6 digits (number system 0), 7 (the number system first) or 8 with the check digit; add-on
    Interleaved2of5, // digits, an odd count gets a zero in front; `checkDigit` (modulo 10)
    Itf14,           // 13 digits (fewer: zeros in front) and its check digit
    Industrial2of5,  // digits; `checkDigit` (modulo 10)
    Codabar,         // start and stop characters (A to D) are part of the data; `checkDigit` (modulo 16)
    Msi,             // MSI Plessey, digits; `checkDigit` (modulo 10)
    DataMatrix,      // ECC 200
    Pdf417,
    MicroPdf417,
    Aztec,
    Qr, // QR Code model 2
    MicroQr,
};

enum class QrErrorLevel { L, M, Q, H };

// Linear: one row of bars; stacked: rows of bars (PDF417, MicroPDF417);
// matrix: square modules (Data Matrix, Aztec, QR).
enum class SymbolShape { Linear, Stacked, Matrix };

// What label languages set beside the data. Each field matters only for the
// symbologies named with it; the others ignore it.
struct SymbolOptions {
    bool checkDigit = false; // Code39, Interleaved2of5, Industrial2of5, Codabar, Msi
    bool fullAscii = false;  // Code39
    // GS1 data: application identifiers in square brackets, "[01]09501101530003",
    // or with gs1Parentheses in round ones (Code128, DataMatrix, Qr, Aztec).
    bool gs1 = false;
    bool gs1Parentheses = false;

    QrErrorLevel qrLevel = QrErrorLevel::M; // Qr, MicroQr (no H)
    int qrVersion = 0; // 1 ... 40 (MicroQr: 1 ... 4 for M1 ... M4); 0: the smallest that holds the data
    int qrMask = -1;   // 0 ... 7 (MicroQr: 0 ... 3); -1: the one of least penalty

    // An ECC 200 size, rows x columns; a pair that is no ECC 200 size (0 x 0
    // among them) leaves the size to the data: square only unless
    // dataMatrixRectangular.
    int dataMatrixRows = 0;
    int dataMatrixColumns = 0;
    bool dataMatrixRectangular = false;

    int pdf417Security = -1; // Pdf417: 0 ... 8; -1 by the data's length
    int pdf417Columns = 0;   // data columns, Pdf417 1 ... 30, MicroPdf417 1 ... 4; 0 by the data
    int pdf417Rows = 0;      // Pdf417: 3 ... 90; 0 by the data

    int aztecErrorLevel = 0; // 1 ... 4: 10, 23, 36, 50 % of the codewords (and 3 more); 0: 23 %
    int aztecSize = 0;       // 1 ... 4: compact with 1 ... 4 layers; 5 ... 36: full with 1 ... 32 layers; 0 by the data
};

// A symbol as modules: `width` x `rows`, row-major, 1 = dark, no quiet zone.
struct SymbolModules {
    SymbolShape shape = SymbolShape::Linear;
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> modules;
    // Each row's height in modules: 0 for the one row of a linear symbol (it
    // takes the bar height it is drawn with), 1 for a 2D matrix's rows, the
    // symbology's row height for a stacked symbol (PDF417 3, MicroPDF417 2).
    std::vector<int> rowHeights;
    // Symbologies of two element widths (Code 39, 2 of 5, ITF-14, Codabar,
    // MSI): the modules of a wide bar or space as zint encodes it, narrow
    // ones being 1, so that a drawing can re-space them to another ratio;
    // 0 for every other symbology.
    int wideModules = 0;
    // zint's human-readable text in UTF-8 (EAN-13 with its check digit,
    // Code 39 between asterisks), "" where the symbology has none.
    std::string text;

    bool dark(int row, int column) const
    {
        return modules[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(column)] != 0;
    }
};

// Encodes `data` (bytes as they stand in the label file; no character-set
// conversion, no ECI) with zint. Throws Failure with zint's own error text
// ("Error 275: Invalid check digit '8', expecting '7'") when zint refuses the
// data or the options, and before any encoding when the data is longer than
// any symbol holds (limits::kMaxSymbolDataBytes).
SymbolModules encodeSymbol(Symbology symbology, std::string_view data, const SymbolOptions& options = {});

} // namespace kamuro
