#include "printer_file.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "printer/language_writers.h"
#include "printer/ordered_pool.h"
#include "render/code_placement.h"
#include "render/rasterize.h"

namespace kamuro {

namespace {

int roundToInt(double value) { return static_cast<int>(roundHalfUp(value)); }

// Halves up, then 1 ... 999; NaN asks for nothing sensible and prints once.
int copyCount(double copies)
{
    if (std::isnan(copies)) return 1;
    return static_cast<int>(std::clamp(roundHalfUp(copies), 1.0, 999.0));
}

// EZPL has no barcode commands of its own here; a quarter turn would have to
// turn the codes too, and `raster` asks for the image alone.
bool usesNativeCodes(const PrinterProfile& profile)
{
    return !profile.raster && !profile.rotate90 && profile.lang != PrinterLanguage::Ezpl;
}

QrDots shifted(QrDots qr, int dx, int dy)
{
    qr.x += dx;
    qr.y += dy;
    return qr;
}

BarcodeDots shifted(BarcodeDots bar, int dx, int dy)
{
    bar.x += dx;
    bar.y += dy;
    return bar;
}

PreparedLabel prepareLabel(const LabelLayout& layout, const PrinterProfile& profile, const LabelFonts& fonts,
                           double copies)
{
    const int dpm = dotsPerMm(profile.dpi);
    const bool nativeCodes = usesNativeCodes(profile);

    // A code whose data the language cannot carry goes into the raster.
    auto printerDraws = [&](const auto& code) {
        return nativeCodes && code && (profile.lang != PrinterLanguage::Tspl || tsplCarriesData(code->data));
    };
    const bool nativeQr = printerDraws(layout.codes.qr), nativeBar = printerDraws(layout.codes.bar);

    PreparedLabel label;
    label.image = rasterizeLabel(layout, profile.dpi, fonts, DrawnCodes{!nativeQr, !nativeBar});

    const int dx = roundToInt(profile.offsetX * dpm);
    const int dy = roundToInt(profile.offsetY * dpm);
    if (dx != 0 || dy != 0) label.image = shiftBitmap(label.image, dx, dy);

    // Computed whatever the settings: encoding the barcode here is what
    // refuses bad barcode data for every language alike.
    NativeCodePlacement codes = nativeCodePlacement(layout, dpm);

    // The shift above happened before the turn, so offsetX ends up moving
    // the printed image down and offsetY moving it left.
    if (profile.rotate90) label.image = rotateBitmap90(label.image);
    // ZPL and TSPL turn the page with a command; EZPL gets a turned image.
    if (profile.lang == PrinterLanguage::Ezpl && profile.rotate180) label.image = rotateBitmap180(label.image);

    label.widthMm = profile.rotate90 ? layout.h : layout.w;
    label.lengthMm = profile.rotate90 ? layout.w : layout.h;
    label.copies = copyCount(copies);

    // Printer-drawn codes keep unclipped coordinates: a code pushed past the
    // top or left edge gets a negative one.
    if (nativeQr && codes.qr) label.qr = shifted(*codes.qr, dx, dy);
    if (nativeBar && codes.bar) label.bar = shifted(*codes.bar, dx, dy);
    return label;
}

} // namespace

std::string plainBytes(const MonoBitmap& image) { return std::string(image.data.begin(), image.data.end()); }

std::string invertedBytes(const MonoBitmap& image)
{
    std::string bytes(image.data.size(), '\0');
    std::transform(image.data.begin(), image.data.end(), bytes.begin(),
                   [](std::uint8_t byte) { return static_cast<char>(255 - byte); });
    return bytes;
}

std::vector<std::string> buildLabelCommands(const LabelLayout& layout, const PrinterProfile& profile,
                                            const LabelFonts& fonts, double copies)
{
    PreparedLabel label = prepareLabel(layout, profile, fonts, copies);
    switch (profile.lang) {
    case PrinterLanguage::Zpl: return zplLabelCommands(label, profile);
    case PrinterLanguage::Ezpl: return ezplLabelCommands(label, profile);
    case PrinterLanguage::Tspl: break;
    }
    return tsplLabelCommands(label, profile);
}

std::string buildPrinterFile(const std::vector<LabelLayout>& layouts, const PrinterProfile& profile,
                             const LabelFonts& fonts, double copies, int threads)
{
    auto label = [&](std::size_t i) {
        std::string bytes;
        for (const std::string& piece : buildLabelCommands(layouts[i], profile, fonts, copies)) bytes += piece;
        return bytes;
    };
    std::string file;
    auto append = [&](std::string&& bytes) {
        const bool first = file.empty();
        file += bytes;
        // Room for all labels at the first one's size and a quarter more:
        // the file then grows at most rarely instead of doubling, each
        // doubling a copy into fresh memory whose pages all fault in.
        if (first) file.reserve(file.size() + file.size() * (layouts.size() - 1) / 4 * 5);
    };
    makeInOrder(layouts.size(), threads, label, append);
    return file;
}

std::string printerFileExtension(PrinterLanguage lang)
{
    return lang == PrinterLanguage::Ezpl ? "prn" : std::string(enumText(lang));
}

} // namespace kamuro
