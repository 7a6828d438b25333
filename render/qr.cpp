#include "qr.h"

#include <cstdint>
#include <span>
#include <utility>

#include "qr_codewords.h"
#include "qr_mask.h"
#include "qr_symbol.h"

namespace kamuro {

QrMatrix qrMatrix(std::string_view text)
{
    // The text's own bytes: ASCII as it is, anything else as its UTF-8
    // bytes, exactly what the printers' QR commands receive (byte mode, no
    // ECI), so a job's symbol is the same on every path. Level M exactly:
    // the printed symbol must be the one the layout measured.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const qr::Codewords codewords = qr::encodeCodewords(bytes);
    // Drawn under one mask, then the best of all eight chosen by their
    // penalty scores without redrawing the whole symbol eight times.
    constexpr int kDrawnMask = 0;
    std::vector<std::uint8_t> symbol = qr::drawSymbol(codewords, kDrawnMask);
    qr::applyBestMask(symbol, codewords.version, kDrawnMask);

    return QrMatrix{qr::symbolSize(codewords.version), std::move(symbol)};
}

} // namespace kamuro
