#include "tools/portal_sim/demo_content.h"

#include "core/base64.h"
#include "render/fonts.h"
#include "render/part_label.h"
#include "tools/portal_sim/sample_order.h"

namespace kamuro::portal_sim {

namespace {

constexpr const char* kLabelSize = "58x40";
constexpr const char* kSender = "Демо";

// The sample part as the label layout wants it; bands and holes are those a
// wardrobe panel of its kind would have.
PartLabelData labelData(const SamplePart& part, const std::string& serverUrl)
{
    PartLabelData data;
    data.order = std::to_string(kSampleOrderNumber);
    data.pos = part.pos;
    data.total = static_cast<int>(sampleParts().size());
    data.piece = part.piece;
    data.qty = part.qty;
    data.part = part.name;
    data.L = part.L;
    data.W = part.W;
    data.T = part.T;
    const bool board = part.T >= 10;
    data.material = board ? "ЛДСП Белый 16" : "ХДФ Белый 3";
    data.item = "Шкаф распашной";
    data.itemNo = 1;
    data.client = "Демо-клиент";
    data.date = todayDayMonth();
    data.sheets = {board ? 1 : 2};
    data.route = board ? std::vector<std::string>{"saw", "edge", "drill", "assembly"}
                       : std::vector<std::string>{"saw", "assembly"};
    if (board) {
        data.edges.L1 = EdgeBand{"Кромка ПВХ 2×19", 2, "#ccc"};
        data.edges.W1 = EdgeBand{"Кромка ПВХ 0,4×19", 0.4, "#ccc"};
        data.edges.W2 = EdgeBand{"Кромка ПВХ 0,4×19", 0.4, "#ccc"};
        data.holes = {{"A", 37, 100, 5, 12, false, "shelf_pin"}, {"A", part.L - 37, 100, 5, 12, false, "shelf_pin"}};
        data.grain = true;
    }
    data.barcode = data.code = part.code;
    data.qr = serverUrl + "?p=" + part.code;
    return data;
}

Json labelLayouts(const std::vector<SamplePart>& parts, const std::string& serverUrl)
{
    const LabelFonts& fonts = loadLabelFonts();
    const MeasureFn measure = [&fonts](std::string_view text, double size, bool bold) {
        return measureText(fonts, text, size, bold);
    };
    Json layouts = Json::array();
    for (const SamplePart& part : parts) {
        const LabelLayout layout = layoutPartLabel(labelData(part, serverUrl), kLabelSize, systemLabelTexts(), measure);
        layouts.push_back(Json(layoutToJson(layout)));
    }
    return layouts;
}

Json labelJob(const std::string& target, const std::string& title, Json layouts)
{
    return Json{{"kind", "labels"},
                {"target", target},
                {"title", title},
                {"by", kSender},
                {"payload", Json{{"layouts", std::move(layouts)}, {"copies", 1}}}};
}

// A contour cut of the panel: enough G-code for a machine folder to hold.
std::string contourProgram(const SamplePart& part)
{
    const std::string L = std::to_string(static_cast<int>(part.L));
    const std::string W = std::to_string(static_cast<int>(part.W));
    return "%\nO" + part.code.substr(0, 4) + " (" + part.code +
           ")\nG21 G90 G17\nT1 M6\nS18000 M3\nG0 Z20\n"
           "G0 X0 Y0\nG1 Z-" +
           std::to_string(static_cast<int>(part.T) + 1) + " F3000\nG1 X" + L +
           " Y0 F6000\n"
           "G1 X" +
           L + " Y" + W + "\nG1 X0 Y" + W + "\nG1 X0 Y0\nG0 Z20\nM5\nM30\n%\n";
}

Json fileJob(const std::vector<SamplePart>& parts)
{
    Json files = Json::array();
    for (const SamplePart& part : parts) {
        // "0012x001x1" -> "0012x001.nc": one program per part, not per piece.
        files.push_back(Json{{"name", part.code.substr(0, 8) + ".nc"}, {"data", base64Encode(contourProgram(part))}});
    }
    return Json{{"kind", "files"},
                {"target", "cnc"},
                {"title", "Заказ 12 — программы ЧПУ"},
                {"by", kSender},
                {"payload", Json{{"files", files}}}};
}

} // namespace

Json demoWorkspace()
{
    return Json{{"name", "Демо-цех"}, {"codeTemplate", "{order:4}x{part:3}x{qty}"}, {"labelSize", kLabelSize}};
}

std::vector<std::filesystem::path> demoFolders(const std::filesystem::path& dir)
{
    return {dir / "labels", dir / "pdf", dir / "cnc"};
}

Json demoConfig(const std::filesystem::path& dir, const std::vector<DemoPrinter>& networkPrinters)
{
    const Json profile{{"lang", "zpl"}, {"dpi", 203}};
    Json labels{{"id", "labels"},
                {"name", "Этикетки (папка)"},
                {"conn", Json{{"kind", "file"}, {"target", (dir / "labels").string()}}},
                {"profile", profile}};
    Json pdf{{"id", "pdf"},
             {"name", "PDF (папка)"},
             {"conn", Json{{"kind", "pdf"}, {"target", (dir / "pdf").string()}}},
             {"profile", profile},
             {"pdfPages", "label"}};
    Json cnc{{"id", "cnc"},
             {"name", "ЧПУ (папка)"},
             {"folder", (dir / "cnc").string()},
             {"types", Json::array({"mpr", "nc"})}};
    Json printers = Json::array({labels, pdf});
    for (std::size_t i = 0; i < networkPrinters.size(); ++i) {
        const DemoPrinter& printer = networkPrinters[i];
        printers.push_back(
            Json{{"id", "net-" + std::to_string(i + 1)},
                 {"name", printer.name},
                 {"conn", Json{{"kind", "tcp"}, {"target", "127.0.0.1:" + std::to_string(printer.port)}}},
                 {"profile", profile}});
    }
    return Json{{"printers", printers}, {"machines", Json::array({cnc})}, {"station", "saw"}};
}

std::vector<Json> demoJobs(const std::string& serverUrl)
{
    const std::vector<SamplePart>& parts = sampleParts();
    const std::vector<SamplePart> firstThree(parts.begin(), parts.begin() + 3);
    const std::vector<SamplePart> fourth(parts.begin() + 3, parts.begin() + 4);
    // Parts 1 and 3: two different programs (parts 1 and 2 share one).
    const std::vector<SamplePart> programs{parts[0], parts[2]};
    return {labelJob("labels", "Заказ 12 — детали 1–3", labelLayouts(firstThree, serverUrl)),
            labelJob("pdf", "Заказ 12 — деталь 4", labelLayouts(fourth, serverUrl)), fileJob(programs)};
}

} // namespace kamuro::portal_sim
