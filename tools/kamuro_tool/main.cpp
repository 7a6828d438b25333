// kamuro-tool: the console face of the libraries. Exit 0 on success; on
// failure exit 1 with "error: <message>" on stderr.

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "host/process.h"

namespace {

using Command = std::function<int(const std::vector<std::string>&)>;

const char* const kUsage = "usage: kamuro-tool COMMAND ...\n"
                           "  raster LAYOUT.json [--dpi 203|300] [--no-codes] -o OUT.pbm\n"
                           "  code128 TEXT\n"
                           "  measure SIZE TEXT [--bold]\n"
                           "  test-label [--size 58x40] [--code CODE] -o LAYOUT.json\n"
                           "  print LAYOUTS.json --profile PROFILE.json [--copies N] -o OUT\n"
                           "  pdf LAYOUTS.json [--pages label|a4] [--title TEXT] -o OUT.pdf\n"
                           "  preview FILE [--dpi 203|300] [-o DIR]\n"
                           "  host COMMAND ['JSON' | -]      (-: the JSON from standard input)\n"
                           "  status --tcp HOST[:PORT] [--lang zpl|tspl|ezpl] | --spooler NAME\n"
                           "-- ends the options: what follows is a value even if it begins with -\n";

const std::map<std::string, Command> kCommands = {
    {"raster", kamuro::tool::rasterCommand},   {"code128", kamuro::tool::code128Command},
    {"measure", kamuro::tool::measureCommand}, {"test-label", kamuro::tool::testLabelCommand},
    {"print", kamuro::tool::printCommand},     {"pdf", kamuro::tool::pdfCommand},
    {"preview", kamuro::tool::previewCommand}, {"host", kamuro::tool::hostCommand},
    {"status", kamuro::tool::statusCommand},
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args = kamuro::host::programArguments(argc, argv);
    if (args.empty() || !kCommands.count(args[0])) {
        std::cerr << kUsage;
        return 1;
    }
    try {
        return kCommands.at(args[0])(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
}
