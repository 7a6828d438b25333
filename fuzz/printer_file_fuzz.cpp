// Any file a user opens in the file viewer: language detection, the ZPL,
// TSPL and EZPL readers and the preview's texts. Properties:
// - a file reads into at least one well-formed label per copy count, in the
//   language detection names, within the reader's caps, or is refused with a
//   text the preview can show;
// - every label image survives the ZPL bitmap compression and expansion
//   the writer and the reader use (the first label: the others are alike);
// - the outline (printer_file_parse) agrees: the same sizes, copies,
//   warnings and commands left out, and a refusal with the same text unless
//   drawing alone failed.

#include <string>

#include "core/failure.h"
#include "fuzz/support/fuzz_check.h"
#include "printer/preview_text.h"
#include "printer/printer_file.h"
#include "printer/printer_reader.h"

namespace {

using namespace kamuro;

void checkLabel(const MonoBitmap& label)
{
    FUZZ_CHECK(label.w >= 0 && label.h >= 0 && label.w <= reader_limits::kMaxSide && label.h <= reader_limits::kMaxSide,
               std::to_string(label.w) + "x" + std::to_string(label.h));
    FUZZ_CHECK(static_cast<long long>(label.w) * label.h <= reader_limits::kMaxImageDots, "label too large");
    FUZZ_CHECK(label.row == (label.w + 7) / 8 && label.data.size() == static_cast<std::size_t>(label.row) * label.h,
               "label bytes");
    if (label.w % 8 == 0) return;
    const auto padding = static_cast<std::uint8_t>(0xFF >> (label.w % 8));
    for (int y = 0; y < label.h; ++y)
        FUZZ_CHECK((label.data[static_cast<std::size_t>(y) * label.row + label.row - 1] & padding) == 0,
                   "padding bits set in row " + std::to_string(y));
}

void checkContents(const PrinterFileContents& contents, PrinterLanguage detected, int dpi)
{
    FUZZ_CHECK(contents.lang == detected,
               std::string(enumText(contents.lang)) + " / " + std::string(enumText(detected)));
    FUZZ_CHECK(!contents.labels.empty(), "a read file without labels");
    FUZZ_CHECK(contents.labels.size() <= reader_limits::kMaxLabels, std::to_string(contents.labels.size()));
    FUZZ_CHECK(contents.copies.size() == contents.labels.size(),
               std::to_string(contents.copies.size()) + " copy counts");
    long long dots = 0;
    for (const MonoBitmap& label : contents.labels) {
        checkLabel(label);
        dots += static_cast<long long>(label.w) * label.h;
    }
    FUZZ_CHECK(dots <= reader_limits::kMaxTotalDots, std::to_string(dots));
    for (const std::string& warning : contents.warnings) FUZZ_CHECK(fuzz::isUtf8(warning), warning);
    FUZZ_CHECK(fuzz::isUtf8(previewSummary(contents, dpi)), previewSummary(contents, dpi));
    FUZZ_CHECK(fuzz::isUtf8(previewMoreText(contents.labels.size())), "more text");

    const MonoBitmap& first = contents.labels.front();
    const std::vector<std::uint8_t> expanded = expandZplHex(compressZplHex(first), first.row, first.h);
    if (first.row > 0 && first.h > 0) FUZZ_CHECK(expanded == first.data, "the ZPL bitmap data does not read back");
}

// The outline of a file that read: the labels' sizes, copies, warnings and commands left out.
void checkOutlineAgrees(std::string_view bytes, int dpi, const PrinterFileContents& contents)
{
    const PrinterFileOutline outline = outlinePrinterFile(bytes, dpi);
    FUZZ_CHECK(outline.lang == contents.lang && outline.copies == contents.copies &&
                   outline.warnings == contents.warnings && outline.leftOut == contents.leftOut &&
                   outline.labels.size() == contents.labels.size(),
               "the outline differs from the file read");
    for (std::size_t i = 0; i < outline.labels.size(); ++i)
        FUZZ_CHECK(outline.labels[i] == (PrinterFileOutline::Size{contents.labels[i].w, contents.labels[i].h}),
                   "label " + std::to_string(i) + " has another size in the outline");
}

// A file refused while reading: its outline fails with the same text. One
// refused by a symbol's own drawing failure may outline either way, as the
// read stopped there and the outline goes on past it.
void checkOutlineRefuses(std::string_view bytes, int dpi, const std::string& failure)
{
    const bool reading = failure == "not_a_printer_file" || failure == "no_labels" ||
                         failure.starts_with("printer file:") || failure.starts_with("bitmap:");
    if (!reading) return;
    try {
        outlinePrinterFile(bytes, dpi);
        FUZZ_CHECK(false, "the outline read a file refused with " + failure);
    } catch (const Failure& outlined) {
        FUZZ_CHECK(outlined.what() == failure, std::string(outlined.what()) + " / " + failure);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::asText(data, size);
    const int dpi = size % 2 ? 300 : 203;
    const std::optional<PrinterLanguage> detected = detectPrinterLanguage(bytes);
    try {
        const PrinterFileContents contents = readPrinterFile(bytes, dpi);
        FUZZ_CHECK(detected.has_value(), "read without a language");
        checkContents(contents, *detected, dpi);
        checkOutlineAgrees(bytes, dpi, contents);
    } catch (const Failure& failure) {
        checkOutlineRefuses(bytes, dpi, failure.what());
        FUZZ_CHECK(detected || std::string(failure.what()) == "not_a_printer_file", failure.what());
        FUZZ_CHECK(fuzz::isUtf8(previewFailureText(failure.what())), failure.what());
    }
    return 0;
}
