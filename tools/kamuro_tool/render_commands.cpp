// Commands over the rendering core: raster, code128, measure.

#include <iostream>
#include <numeric>

#include "cli.h"
#include "commands.h"
#include "core/failure.h"
#include "core/text.h"
#include "render/code128.h"
#include "render/fonts.h"
#include "render/part_label.h"
#include "render/pbm.h"
#include "render/rasterize.h"

namespace kamuro::tool {

int rasterCommand(const std::vector<std::string>& args)
{
    const std::string usage = "kamuro-tool raster LAYOUT.json [--dpi 203|300] [--no-codes] -o OUT.pbm";
    Arguments a(args, {"--dpi", "-o"}, {"--no-codes"});
    a.expectPositional(1, usage);
    std::string out = a.required("-o", usage);
    nlohmann::ordered_json json = readJsonFile(a.positional()[0], "layout");
    MonoBitmap bitmap = rasterizeLabel(layoutFromJson(json), a.integer("--dpi", 203), loadLabelFonts(),
                                       !a.flag("--no-codes"));
    writeFile(out, toPbm(bitmap));
    return 0;
}

int testLabelCommand(const std::vector<std::string>& args)
{
    const std::string usage = "kamuro-tool test-label [--size 58x40] [--code CODE] -o LAYOUT.json";
    Arguments a(args, {"--size", "--code", "-o"}, {});
    a.expectPositional(0, usage);
    std::string out = a.required("-o", usage);
    LabelLayout layout = testLabel(a.value("--size").value_or("58x40"), loadLabelFonts(),
                                   a.value("--code").value_or("0000x000x1"));
    writeFile(out, layoutToJson(layout).dump() + "\n");
    return 0;
}

int code128Command(const std::vector<std::string>& args)
{
    Arguments a(args, {}, {});
    a.expectPositional(1, "kamuro-tool code128 TEXT");
    const std::string& text = a.positional()[0];
    std::vector<int> values = code128Values(text);
    std::vector<int> modules = code128Modules(text);
    for (std::size_t i = 0; i < values.size(); ++i) std::cout << (i ? " " : "") << values[i];
    std::cout << "\n" << std::accumulate(modules.begin(), modules.end(), 0) << "\n";
    return 0;
}

int measureCommand(const std::vector<std::string>& args)
{
    Arguments a(args, {}, {"--bold"});
    a.expectPositional(2, "kamuro-tool measure SIZE TEXT [--bold]");
    double size = parseNumber(a.positional()[0], "SIZE");
    std::cout << numberText(measureText(loadLabelFonts(), a.positional()[1], size, a.flag("--bold"))) << "\n";
    return 0;
}

} // namespace kamuro::tool
