// Commands over printer files and PDF: print, pdf, preview.

#include <filesystem>
#include <iostream>

#include "cli.h"
#include "commands.h"
#include "core/failure.h"
#include "printer/preview_text.h"
#include "printer/printer_file.h"
#include "printer/printer_reader.h"
#include "render/fonts.h"
#include "render/pbm.h"
#include "render/pdf_writer.h"

namespace kamuro::tool {

int printCommand(const std::vector<std::string>& args)
{
    const std::string usage = "kamuro-tool print LAYOUTS.json --profile PROFILE.json [--copies N] -o OUT";
    Arguments a(args, {"--profile", "--copies", "-o"}, {});
    a.expectPositional(1, usage);
    std::string out = a.required("-o", usage);
    PrinterProfile profile = normalizePrinterProfile(readJsonFile(a.required("--profile", usage), "profile"));
    double copies = a.value("--copies") ? parseNumber(*a.value("--copies"), "--copies") : 1;
    writeFile(out, buildPrinterFile(readLayouts(a.positional()[0]), profile, loadLabelFonts(), copies));
    return 0;
}

int pdfCommand(const std::vector<std::string>& args)
{
    const std::string usage = "kamuro-tool pdf LAYOUTS.json [--pages label|a4] [--title TEXT] -o OUT.pdf";
    Arguments a(args, {"--pages", "--title", "-o"}, {});
    a.expectPositional(1, usage);
    std::string out = a.required("-o", usage);
    writeFile(out, renderPdf(readLayouts(a.positional()[0]), loadLabelFonts(), a.value("--pages").value_or("label"),
                             a.value("--title").value_or("KAMURO")));
    return 0;
}

int previewCommand(const std::vector<std::string>& args)
{
    const std::string usage = "kamuro-tool preview FILE [--dpi 203|300] [-o DIR]";
    Arguments a(args, {"--dpi", "-o"}, {});
    a.expectPositional(1, usage);
    int dpi = a.integer("--dpi", 203);
    std::string bytes = readFile(a.positional()[0]);
    PrinterFileContents contents;
    try {
        contents = readPrinterFile(bytes, dpi);
    } catch (const Failure& failure) {
        throw Failure(previewFailureText(failure.what()));
    }
    std::cout << previewSummary(contents, dpi) << "\n";
    if (std::string more = previewMoreText(contents.labels.size()); !more.empty()) std::cout << more << "\n";
    if (std::optional<std::string> dir = a.value("-o")) {
        std::filesystem::create_directories(*dir);
        for (std::size_t i = 0; i < contents.labels.size(); ++i)
            writeFile(*dir + "/label-" + std::to_string(i + 1) + ".pbm", toPbm(contents.labels[i]));
    }
    return 0;
}

} // namespace kamuro::tool
