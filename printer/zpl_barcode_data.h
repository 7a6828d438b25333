#pragma once
// The field data of ZPL barcodes as the symbol encoder takes it: Code 128
// invocation codes and modes, QR data with its level and input mode, and
// the modulo-10 check digit of GS1 data. Private to the printer library.

#include <optional>
#include <string>
#include <string_view>

#include "render/symbol.h"

namespace kamuro::zpl {

// Code 128 data of mode N with its invocation codes read: start codes
// (">9", ">:", ">;") and code set changes (">5", ">6", ">7") choose how the
// printer encodes, which the encoder chooses itself, so they go; "><",
// ">0", ">=" and ">1" stand for "^", ">", "~" and DEL; FNC 1 (">8") and the
// other function codes carry no data and go. In code set C only digits
// count. A ">" before anything else stands for itself.
std::string code128Data(std::string_view data);

// The GS1 modulo-10 check digit of a string of digits.
char gs1CheckDigit(std::string_view digits);

// Code 128 data of UCC case mode (U): 19 digits (cut or filled with zeros on
// the right), the first two the application identifier, with the check
// digit of the rest appended: GS1 data in brackets.
std::string uccCaseData(std::string_view data);

// A QR field's data: the error level and input mode before the text
// ("QA,text", "HM,B0004text" with "B" and four digits of byte count,
// "LM,Ntext" with a character mode, ...), and the text itself. Data without
// that start is all text.
struct QrField {
    std::optional<QrErrorLevel> level; // when the data names one
    std::string_view text;
    bool ownForm = false; // level M, or no level: drawn by our own QR encoder at level M
};
QrField qrField(std::string_view data);

} // namespace kamuro::zpl
