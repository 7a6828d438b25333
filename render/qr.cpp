#include "qr.h"

#include <cstdint>
#include <stdexcept>

#include <qrcodegen/qrcodegen.hpp>

#include "failure.h"
#include "qr_mask.h"

namespace kamuro {

namespace {

// The text's own bytes: ASCII as it is, anything else as its UTF-8 bytes,
// exactly what the printers' QR commands receive (byte mode, no ECI), so a
// job's symbol is the same on every path.
std::vector<std::uint8_t> segmentBytes(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

QrMatrix qrMatrix(std::string_view text)
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    try {
        std::vector<QrSegment> segments{QrSegment::makeBytes(segmentBytes(text))};
        // Level M exactly: the printed symbol must be the one the layout
        // measured, so the generator may not raise the level on its own.
        // The generator draws the symbol under one fixed mask; choosing
        // among all eight is done here (qr_mask.h), with the generator's
        // own scoring but without redrawing the whole symbol eight times.
        constexpr int kDrawnMask = 0;
        QrCode code = QrCode::encodeSegments(segments, QrCode::Ecc::MEDIUM, 1, 40, kDrawnMask, false);
        const int n = code.getSize();
        std::vector<std::uint8_t> symbol(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < n; ++col)
                symbol[static_cast<std::size_t>(row) * n + col] = code.getModule(col, row) ? 1 : 0;
        qr::applyBestMask(symbol, code.getVersion(), kDrawnMask);

        QrMatrix matrix;
        matrix.n = n;
        matrix.modules.assign(symbol.begin(), symbol.end());
        return matrix;
    } catch (const std::length_error& e) {
        // qrcodegen::data_too_long and the generator's own segment-length
        // check both derive from std::length_error.
        throw Failure(e.what());
    }
}

} // namespace kamuro
