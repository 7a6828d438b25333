// Layout JSON as a label job's payload carries it, drawn as the printers get
// it (203 and 300 dpi) and written as a PDF document. The input is one
// layout object (one PDF page of its own size) or a list of layouts (tiled
// on A4 sheets). Properties:
// - a layout either reads or is refused with a "layout:" text; what reads
//   survives layoutToJson and reads back equal;
// - each raster has the label's size in whole dots and white padding bits,
//   or the drawing is refused with a Failure text;
// - the PDF is whole: every object its cross-reference table lists starts
//   where the table says, and the table is where startxref points.

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/failure.h"
#include "core/text.h"
#include "fuzz/support/fuzz_check.h"
#include "render/fonts.h"
#include "render/label_layout.h"
#include "render/pdf_writer.h"
#include "render/rasterize.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace kamuro;

// Enough labels for tiling over several sheets; more only repeats the work.
constexpr std::size_t kMaxLayouts = 8;

std::vector<LabelLayout> readLayouts(const Json& input)
{
    std::vector<LabelLayout> layouts;
    const Json list = input.is_array() ? input : Json::array({input});
    for (const Json& item : list) {
        if (layouts.size() == kMaxLayouts) break;
        try {
            LabelLayout layout = layoutFromJson(item);
            FUZZ_CHECK(layoutFromJson(layoutToJson(layout)) == layout, layoutToJson(layout).dump());
            layouts.push_back(std::move(layout));
        } catch (const Failure& failure) {
            FUZZ_CHECK(std::string(failure.what()).starts_with("layout: "), failure.what());
        }
    }
    return layouts;
}

void checkRaster(const LabelLayout& layout, int dpi, bool drawCodes)
{
    MonoBitmap bitmap;
    try {
        bitmap = rasterizeLabel(layout, dpi, loadLabelFonts(), drawCodes);
    } catch (const Failure& failure) {
        FUZZ_CHECK(fuzz::isUtf8(failure.what()), failure.what());
        return;
    }
    const int d = dotsPerMm(dpi);
    FUZZ_CHECK(bitmap.w == static_cast<int>(roundHalfUp(layout.w * d)), std::to_string(bitmap.w));
    FUZZ_CHECK(bitmap.h == static_cast<int>(roundHalfUp(layout.h * d)), std::to_string(bitmap.h));
    FUZZ_CHECK(bitmap.data.size() == static_cast<std::size_t>(bitmap.row) * bitmap.h, "raster size");
    if (bitmap.w % 8 != 0) {
        const auto padding = static_cast<std::uint8_t>(0xFF >> (bitmap.w % 8));
        for (int y = 0; y < bitmap.h; ++y)
            FUZZ_CHECK((bitmap.data[static_cast<std::size_t>(y) * bitmap.row + bitmap.row - 1] & padding) == 0,
                       "padding bits set in row " + std::to_string(y));
    }
}

// The decimal number that starts at `at`, or -1 when none does.
long long numberAt(const std::string& pdf, std::size_t at)
{
    long long value = -1;
    while (at < pdf.size() && pdf[at] >= '0' && pdf[at] <= '9') value = std::max(0LL, value) * 10 + (pdf[at++] - '0');
    return value;
}

void checkPdfStructure(const std::string& pdf)
{
    FUZZ_CHECK(pdf.starts_with("%PDF-1.4\n"), pdf.substr(0, 16));
    FUZZ_CHECK(pdf.ends_with("\n%%EOF\n"), "no end marker");
    const std::size_t startxref = pdf.rfind("startxref\n");
    FUZZ_CHECK(startxref != std::string::npos, "no startxref");
    const long long xref = numberAt(pdf, startxref + 10);
    FUZZ_CHECK(xref > 0 && pdf.compare(static_cast<std::size_t>(xref), 7, "xref\n0 ") == 0, std::to_string(xref));
    const long long count = numberAt(pdf, static_cast<std::size_t>(xref) + 7);
    std::size_t entry = pdf.find('\n', static_cast<std::size_t>(xref) + 7) + 1 + 20; // after object 0
    for (long long id = 1; id < count; ++id, entry += 20) {
        const long long offset = numberAt(pdf, entry);
        const std::string header = std::to_string(id) + " 0 obj\n";
        FUZZ_CHECK(offset > 0 && pdf.compare(static_cast<std::size_t>(offset), header.size(), header) == 0,
                   "object " + std::to_string(id) + " is not at " + std::to_string(offset));
    }
}

void checkPdf(const std::vector<LabelLayout>& layouts, const std::string& pageMode)
{
    std::string pdf;
    try {
        pdf = renderPdf(layouts, loadLabelFonts(), pageMode, "fuzz");
    } catch (const Failure& failure) {
        FUZZ_CHECK(fuzz::isUtf8(failure.what()), failure.what());
        return;
    }
    checkPdfStructure(pdf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Json input = Json::parse(fuzz::asText(data, size), nullptr, false);
    if (input.is_discarded()) return 0;
    const std::vector<LabelLayout> layouts = readLayouts(input);
    if (layouts.empty()) return 0;
    // Codes drawn or left to the printer, as the profile decides; the input
    // picks one so both paths are fuzzed.
    const bool drawCodes = size % 2 == 0;
    for (const LabelLayout& layout : layouts) {
        checkRaster(layout, 203, drawCodes);
        checkRaster(layout, 300, drawCodes);
    }
    checkPdf(layouts, input.is_array() ? "a4" : "label");
    return 0;
}
