#include "symbol.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "core/failure.h"
#include "limits.h"

namespace kamuro {

namespace {

struct SymbologyInfo {
    int zint; // zint's BARCODE_ number
    SymbolShape shape;
    int wideModules; // zint's wide element of a two-width symbology, else 0
    int padTo;       // digits the main part is filled up to with zeros in front, 0: as it stands
};

// The wide elements are zint's: Code 39, Codabar and MSI at twice the
// narrow width, the 2 of 5 family at three times.
SymbologyInfo infoOf(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Code128: return {BARCODE_CODE128, SymbolShape::Linear, 0, 0};
    case Symbology::Code39: return {BARCODE_CODE39, SymbolShape::Linear, 2, 0};
    case Symbology::Code93: return {BARCODE_CODE93, SymbolShape::Linear, 0, 0};
    case Symbology::Ean13: return {BARCODE_EANX, SymbolShape::Linear, 0, 12};
    case Symbology::Ean8: return {BARCODE_EANX, SymbolShape::Linear, 0, 7};
    case Symbology::UpcA: return {BARCODE_UPCA, SymbolShape::Linear, 0, 11};
    case Symbology::UpcE: return {BARCODE_UPCE, SymbolShape::Linear, 0, 0};
    case Symbology::Interleaved2of5: return {BARCODE_C25INTER, SymbolShape::Linear, 3, 0};
    case Symbology::Itf14: return {BARCODE_ITF14, SymbolShape::Linear, 3, 13};
    case Symbology::Industrial2of5: return {BARCODE_C25IND, SymbolShape::Linear, 3, 0};
    case Symbology::Codabar: return {BARCODE_CODABAR, SymbolShape::Linear, 2, 0};
    case Symbology::Msi: return {BARCODE_MSI_PLESSEY, SymbolShape::Linear, 2, 0};
    case Symbology::DataMatrix: return {BARCODE_DATAMATRIX, SymbolShape::Matrix, 0, 0};
    case Symbology::Pdf417: return {BARCODE_PDF417, SymbolShape::Stacked, 0, 0};
    case Symbology::MicroPdf417: return {BARCODE_MICROPDF417, SymbolShape::Stacked, 0, 0};
    case Symbology::Aztec: return {BARCODE_AZTEC, SymbolShape::Matrix, 0, 0};
    case Symbology::Qr: return {BARCODE_QRCODE, SymbolShape::Matrix, 0, 0};
    case Symbology::MicroQr: return {BARCODE_MICROQR, SymbolShape::Matrix, 0, 0};
    }
    throw Failure("symbol: unknown symbology");
}

struct ZintDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintDeleter>;

// zint's number of each ECC 200 size (its option 2), in its order: the 24
// square sizes of ISO/IEC 16022, then the 6 rectangular ones.
struct DataMatrixSize {
    int rows, columns;
};
constexpr DataMatrixSize kDataMatrixSizes[] = {
    {10, 10},   {12, 12},   {14, 14},   {16, 16},   {18, 18}, {20, 20}, {22, 22}, {24, 24}, {26, 26}, {32, 32},
    {36, 36},   {40, 40},   {44, 44},   {48, 48},   {52, 52}, {64, 64}, {72, 72}, {80, 80}, {88, 88}, {96, 96},
    {104, 104}, {120, 120}, {132, 132}, {144, 144}, {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36}, {16, 48},
};

int dataMatrixSizeNumber(int rows, int columns)
{
    for (int i = 0; i < static_cast<int>(std::size(kDataMatrixSizes)); ++i)
        if (kDataMatrixSizes[i].rows == rows && kDataMatrixSizes[i].columns == columns) return i + 1;
    return 0;
}

bool allDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// EAN and UPC data shorter than the symbology's digits gets zeros in front,
// as label printers do; left alone, zint would take a short EAN-13 for an
// EAN-8 or an add-on. Data that is not all digits goes to zint as it is,
// for zint's own error.
std::string padded(std::string_view data, int padTo)
{
    const std::size_t plus = data.find('+');
    const std::string_view main = data.substr(0, plus);
    if (padTo == 0 || main.empty() || main.size() >= static_cast<std::size_t>(padTo) || !allDigits(main))
        return std::string(data);
    return std::string(static_cast<std::size_t>(padTo) - main.size(), '0') + std::string(data);
}

// zint's EAN symbology is EAN-8 or EAN-13 by the data's length: data of
// more than 8 digits would silently make an EAN-13.
void checkEan8Length(Symbology symbology, std::string_view data)
{
    if (symbology == Symbology::Ean8 && data.substr(0, data.find('+')).size() > 8)
        throw Failure("symbol: EAN-8 takes at most 8 digits");
}

// EAN data that carries its check digit goes to zint's variant that checks it.
int zintSymbologyFor(Symbology symbology, std::string_view data, const SymbolOptions& options)
{
    const std::size_t digits = data.substr(0, data.find('+')).size();
    if (symbology == Symbology::Ean13 && digits == 13) return BARCODE_EANX_CHK;
    if (symbology == Symbology::Ean8 && digits == 8) return BARCODE_EANX_CHK;
    if (symbology == Symbology::Code39 && options.fullAscii) return BARCODE_EXCODE39;
    if (symbology == Symbology::Code128 && options.gs1) return BARCODE_GS1_128;
    return infoOf(symbology).zint;
}

void setQrOptions(zint_symbol& symbol, const SymbolOptions& options)
{
    symbol.option_1 = static_cast<int>(options.qrLevel) + 1;
    symbol.option_2 = options.qrVersion;
    if (options.qrMask >= 0) symbol.option_3 = (options.qrMask + 1) << 8;
}

void setOptions(zint_symbol& symbol, Symbology symbology, const SymbolOptions& options)
{
    symbol.input_mode = DATA_MODE;
    if (options.gs1) symbol.input_mode = GS1_MODE | (options.gs1Parentheses ? GS1PARENS_MODE : 0);
    switch (symbology) {
    case Symbology::Code39:
    case Symbology::Interleaved2of5:
    case Symbology::Industrial2of5:
    case Symbology::Codabar:
    case Symbology::Msi:
        if (options.checkDigit) symbol.option_2 = 1;
        break;
    case Symbology::Qr:
    case Symbology::MicroQr: setQrOptions(symbol, options); break;
    case Symbology::DataMatrix:
        symbol.option_2 = dataMatrixSizeNumber(options.dataMatrixRows, options.dataMatrixColumns);
        if (!options.dataMatrixRectangular) symbol.option_3 = DM_SQUARE;
        break;
    case Symbology::Pdf417:
        symbol.option_1 = options.pdf417Security;
        symbol.option_2 = options.pdf417Columns;
        symbol.option_3 = options.pdf417Rows;
        break;
    case Symbology::MicroPdf417: symbol.option_2 = options.pdf417Columns; break;
    case Symbology::Aztec:
        symbol.option_1 = options.aztecErrorLevel > 0 ? options.aztecErrorLevel : -1;
        symbol.option_2 = options.aztecSize;
        break;
    default: break;
    }
}

std::vector<int> rowHeightsOf(const zint_symbol& symbol, SymbolShape shape)
{
    if (shape == SymbolShape::Linear) return std::vector<int>(static_cast<std::size_t>(symbol.rows), 0);
    if (shape == SymbolShape::Matrix) return std::vector<int>(static_cast<std::size_t>(symbol.rows), 1);
    // zint leaves the rows of a stacked symbol at 0 and gives the symbol's
    // height, in modules, shared by them alike.
    std::vector<int> heights;
    const float shared = symbol.height / static_cast<float>(symbol.rows);
    for (int r = 0; r < symbol.rows; ++r) {
        const float height = symbol.row_height[r] > 0 ? symbol.row_height[r] : shared;
        heights.push_back(std::max(1, static_cast<int>(std::lround(height))));
    }
    return heights;
}

// zint's rows are bit-packed, least significant bit first.
SymbolModules modulesOf(const zint_symbol& symbol, const SymbologyInfo& info)
{
    SymbolModules out;
    out.shape = info.shape;
    out.width = symbol.width;
    out.rows = symbol.rows;
    out.modules.reserve(static_cast<std::size_t>(symbol.width) * static_cast<std::size_t>(symbol.rows));
    for (int r = 0; r < symbol.rows; ++r)
        for (int c = 0; c < symbol.width; ++c)
            out.modules.push_back(static_cast<std::uint8_t>((symbol.encoded_data[r][c >> 3] >> (c & 7)) & 1));
    out.rowHeights = rowHeightsOf(symbol, info.shape);
    out.wideModules = info.wideModules;
    out.text = reinterpret_cast<const char*>(symbol.text);
    return out;
}

} // namespace

SymbolModules encodeSymbol(Symbology symbology, std::string_view data, const SymbolOptions& options)
{
    if (data.size() > limits::kMaxSymbolDataBytes)
        throw Failure("symbol: the data is longer than " + std::to_string(limits::kMaxSymbolDataBytes) + " bytes");
    const SymbologyInfo info = infoOf(symbology);
    checkEan8Length(symbology, data);
    const std::string input = padded(data, info.padTo);
    ZintSymbol symbol(ZBarcode_Create());
    if (!symbol) throw Failure("symbol: out of memory");
    symbol->symbology = zintSymbologyFor(symbology, input, options);
    setOptions(*symbol, symbology, options);
    const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()),
                                       static_cast<int>(input.size()));
    // Warnings (an option zint replaced, a symbol outside the standard's
    // recommendations) still give a symbol, as a printer still prints one.
    if (result >= ZINT_ERROR) throw Failure(symbol->errtxt);
    if (symbol->width <= 0 || symbol->rows <= 0) throw Failure("symbol: zint gave an empty symbol");
    return modulesOf(*symbol, info);
}

} // namespace kamuro
