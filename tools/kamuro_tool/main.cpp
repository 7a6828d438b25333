// kamuro-tool: the console face of the libraries. Exit 0 on success; on
// failure exit 1 with "error: <message>" on stderr.

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include "commands.h"

namespace {

using Command = std::function<int(const std::vector<std::string>&)>;

#ifdef KAMURO_TOOL_HOST_ONLY
// The Windows cross-build carries the host layer only.
const char* const kUsage =
    "usage: kamuro-tool COMMAND ...\n"
    "  host COMMAND ['JSON' | -]      (-: the JSON from standard input)\n";

const std::map<std::string, Command> kCommands = {
    {"host", kamuro::tool::hostCommand},
};
#else
const char* const kUsage =
    "usage: kamuro-tool COMMAND ...\n"
    "  raster LAYOUT.json [--dpi 203|300] [--no-codes] -o OUT.pbm\n"
    "  code128 TEXT\n"
    "  measure SIZE TEXT [--bold]\n"
    "  test-label [--size 58x40] [--code CODE] -o LAYOUT.json\n"
    "  print LAYOUTS.json --profile PROFILE.json [--copies N] -o OUT\n"
    "  pdf LAYOUTS.json [--pages label|a4] [--title TEXT] -o OUT.pdf\n"
    "  preview FILE [--dpi 203|300] [-o DIR]\n"
    "  host COMMAND ['JSON' | -]      (-: the JSON from standard input)\n"
    "-- ends the options: what follows is a value even if it begins with -\n";

const std::map<std::string, Command> kCommands = {
    {"raster", kamuro::tool::rasterCommand},
    {"code128", kamuro::tool::code128Command},
    {"measure", kamuro::tool::measureCommand},
    {"test-label", kamuro::tool::testLabelCommand},
    {"print", kamuro::tool::printCommand},
    {"pdf", kamuro::tool::pdfCommand},
    {"preview", kamuro::tool::previewCommand},
    {"host", kamuro::tool::hostCommand},
};
#endif

// The arguments as UTF-8. On Windows argv is in the ANSI code page, which
// cannot hold every name, so the wide command line is converted instead.
std::vector<std::string> utf8Arguments(int argc, char** argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        if (size > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args = utf8Arguments(argc, argv);
    if (args.size() < 2 || !kCommands.count(args[1])) {
        std::cerr << kUsage;
        return 1;
    }
    try {
        return kCommands.at(args[1])(std::vector<std::string>(args.begin() + 2, args.end()));
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << "\n";
        return 1;
    }
}
