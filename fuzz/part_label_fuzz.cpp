// A part record as the portal keeps it, laid out as a part label and written
// as a printer file in each language, then read back. The input is the
// part's JSON object; three more members choose the label: "size" (the size
// text, default "58x40"), "profile" (a printer profile; its `lang` is set to
// each language in turn) and "copies". Properties:
// - the layout is refused only with a Failure text, has the size asked for,
//   and survives layoutToJson;
// - each printer file reads back in its language as one label with the
//   copies asked for and exactly the image the generator drew, codes the
//   printer draws itself included.

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "core/failure.h"
#include "core/text.h"
#include "fuzz/support/fuzz_check.h"
#include "printer/printer_file.h"
#include "printer/printer_profile.h"
#include "printer/printer_reader.h"
#include "render/fonts.h"
#include "render/limits.h"
#include "render/part_label.h"
#include "render/part_label_json.h"
#include "tests/support/printer_round_trip.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace kamuro;

std::string textMember(const Json& input, const char* key, const char* fallback)
{
    const Json value = input.value(key, Json());
    return value.is_string() ? value.get<std::string>() : fallback;
}

// The copies as a label job reads them: a number, else 1.
double copiesOf(const Json& input)
{
    const Json copies = input.value("copies", Json());
    return copies.is_number() ? copies.get<double>() : 1;
}

LabelLayout layoutOf(const PartLabelData& part, const std::string& size)
{
    const LabelFonts& fonts = loadLabelFonts();
    const MeasureFn measure = [&fonts](std::string_view text, double em, bool bold) {
        return measureText(fonts, text, em, bold);
    };
    return layoutPartLabel(part, size, systemLabelTexts(), measure);
}

void checkLayout(const LabelLayout& layout, const std::string& size)
{
    const auto sides = parseLabelSize(size);
    FUZZ_CHECK(sides && layout.w == sides->first && layout.h == sides->second, size);
    if (layout.w > limits::kMaxLabelSideMm || layout.h > limits::kMaxLabelSideMm) return; // no printer takes it
    FUZZ_CHECK(layoutFromJson(layoutToJson(layout)) == layout, layoutToJson(layout).dump());
}

void checkRoundTrip(const LabelLayout& layout, PrinterProfile profile, const std::string& lang, double copies)
{
    profile.lang = enumFromText<PrinterLanguage>(lang).value();
    std::string file;
    try {
        file = buildPrinterFile({layout}, profile, loadLabelFonts(), copies);
    } catch (const Failure& failure) {
        FUZZ_CHECK(fuzz::isUtf8(failure.what()), failure.what());
        return;
    }
    const PrinterFileContents contents = readPrinterFile(file, profile.dpi);
    FUZZ_CHECK(enumText(contents.lang) == lang, std::string(enumText(contents.lang)));
    FUZZ_CHECK(contents.warnings.empty(), contents.warnings.front());
    FUZZ_CHECK(contents.labels.size() == 1, std::to_string(contents.labels.size()) + " labels");
    // Halves up, then 1 ... 999 (a JSON number is never NaN).
    const int expectedCopies = static_cast<int>(std::clamp(roundHalfUp(copies), 1.0, 999.0));
    FUZZ_CHECK(contents.copies == std::vector<int>{expectedCopies}, lang + " copies");
    FUZZ_CHECK(contents.labels.front() == test::expectedReadBack(layout, profile, loadLabelFonts()),
               lang + ": the label read back is not the label drawn");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Json input = Json::parse(fuzz::asText(data, size), nullptr, false);
    if (input.is_discarded() || !input.is_object()) return 0;
    const std::string labelSize = textMember(input, "size", "58x40");
    LabelLayout layout;
    try {
        layout = layoutOf(partLabelFromJson(input), labelSize);
    } catch (const Failure& failure) {
        FUZZ_CHECK(fuzz::isUtf8(failure.what()), failure.what());
        return 0;
    }
    checkLayout(layout, labelSize);
    const PrinterProfile profile = normalizePrinterProfile(input.value("profile", Json()));
    for (const char* lang : {"zpl", "tspl", "ezpl"}) checkRoundTrip(layout, profile, lang, copiesOf(input));
    return 0;
}
