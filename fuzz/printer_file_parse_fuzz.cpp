// Any file a user opens in the file viewer, read as far as its text goes:
// language detection and the ZPL, TSPL and EZPL readers' outline (every
// command parsed, every cap checked, no image made, no symbol encoded or
// drawn). A fast companion of printer_file, which draws every label and so
// runs about a hundred inputs a second. Properties:
// - detection looks at the first 400 bytes only;
// - an outline names the detected language and, per label, a size within
//   the reader's caps and a copy count, or the file is refused with a text
//   the preview can show.

#include <string>

#include "core/failure.h"
#include "fuzz/support/fuzz_check.h"
#include "printer/preview_text.h"
#include "printer/printer_reader.h"

namespace {

using namespace kamuro;

void checkOutline(const PrinterFileOutline& outline, PrinterLanguage detected)
{
    FUZZ_CHECK(outline.lang == detected, std::string(enumText(outline.lang)) + " / " + std::string(enumText(detected)));
    FUZZ_CHECK(!outline.labels.empty(), "an outline without labels");
    FUZZ_CHECK(outline.labels.size() <= reader_limits::kMaxLabels, std::to_string(outline.labels.size()));
    FUZZ_CHECK(outline.copies.size() == outline.labels.size(), std::to_string(outline.copies.size()) + " copy counts");
    long long dots = 0;
    for (const PrinterFileOutline::Size& label : outline.labels) {
        const std::string size = std::to_string(label.w) + "x" + std::to_string(label.h);
        FUZZ_CHECK(label.w >= 0 && label.h >= 0 && label.w <= reader_limits::kMaxSide &&
                       label.h <= reader_limits::kMaxSide,
                   size);
        FUZZ_CHECK(static_cast<long long>(label.w) * label.h <= reader_limits::kMaxImageDots, size);
        dots += static_cast<long long>(label.w) * label.h;
    }
    FUZZ_CHECK(dots <= reader_limits::kMaxTotalDots, std::to_string(dots));
    for (const std::string& warning : outline.warnings) FUZZ_CHECK(fuzz::isUtf8(warning), warning);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::asText(data, size);
    const int dpi = size % 2 ? 300 : 203;
    const std::optional<PrinterLanguage> detected = detectPrinterLanguage(bytes);
    FUZZ_CHECK(detected == detectPrinterLanguage(bytes.substr(0, 400)), "detection looked past 400 bytes");
    try {
        const PrinterFileOutline outline = outlinePrinterFile(bytes, dpi);
        FUZZ_CHECK(detected.has_value(), "read without a language");
        checkOutline(outline, *detected);
    } catch (const Failure& failure) {
        FUZZ_CHECK(detected || std::string(failure.what()) == "not_a_printer_file", failure.what());
        FUZZ_CHECK(fuzz::isUtf8(previewFailureText(failure.what())), failure.what());
    }
    return 0;
}
