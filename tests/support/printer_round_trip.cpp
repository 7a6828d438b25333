#include "tests/support/printer_round_trip.h"

#include "core/text.h"
#include "printer/language_writers.h"
#include "render/code_placement.h"
#include "render/rasterize.h"

namespace kamuro::test {

namespace {

MonoBitmap negative(const MonoBitmap& bitmap)
{
    MonoBitmap out(bitmap.w, bitmap.h);
    for (int y = 0; y < bitmap.h; ++y)
        for (int x = 0; x < bitmap.w; ++x)
            if (!getPixel(bitmap, x, y)) setPixel(out, x, y);
    return out;
}

// Whether the printer draws a code itself: not under `raster` or a quarter
// turn, never in EZPL, and in TSPL only data its quoting can carry.
template <typename Code>
bool printerDraws(const PrinterProfile& p, const Code& code)
{
    return code && !p.raster && !p.rotate90 && p.lang != PrinterLanguage::Ezpl &&
           (p.lang != PrinterLanguage::Tspl || tsplCarriesData(code->data));
}

} // namespace

MonoBitmap expectedReadBack(const LabelLayout& layout, const PrinterProfile& p, const LabelFonts& fonts)
{
    const int d = dotsPerMm(p.dpi);
    const bool nativeQr = printerDraws(p, layout.codes.qr), nativeBar = printerDraws(p, layout.codes.bar);
    const int dx = static_cast<int>(roundHalfUp(p.offsetX * d));
    const int dy = static_cast<int>(roundHalfUp(p.offsetY * d));
    MonoBitmap image = shiftBitmap(rasterizeLabel(layout, p.dpi, fonts, DrawnCodes{!nativeQr, !nativeBar}), dx, dy);
    if (p.rotate90) image = rotateBitmap90(image);
    if (p.lang == PrinterLanguage::Ezpl && p.rotate180) image = rotateBitmap180(image);
    if (p.invert && p.lang != PrinterLanguage::Zpl) image = negative(image);
    const NativeCodePlacement codes = nativeCodePlacement(layout, d);
    if (nativeQr) drawQr(image, codes.qr->x + dx, codes.qr->y + dy, codes.qr->m, codes.qr->data);
    if (nativeBar)
        drawCode128(image, codes.bar->x + dx, codes.bar->y + dy, codes.bar->h, codes.bar->md, codes.bar->data);
    return image;
}

} // namespace kamuro::test
