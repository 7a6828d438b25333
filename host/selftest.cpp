// The diagnostic run. Each check is one function answering its line; a check
// catches every exception of the service it calls, because a diagnostic that
// stops at the first broken service would hide the state of the others.

#include "host/selftest.h"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host/store.h"

namespace kamuro::host {

namespace {

// The 15 bytes that go through data protection and must come back unchanged.
constexpr std::string_view kProtectProbe = "kamuro-selftest";

constexpr std::string_view kProbeFileName = "0001x001x1.txt";
constexpr std::string_view kProbeFileContent = "selftest";
// A name the file service must refuse: it climbs out of the folder.
constexpr std::string_view kBadFileName = "..\\x.txt";
constexpr std::string_view kNoSuchPrinter = "KAMURO no such printer";
constexpr std::string_view kPrintProbe = "^XA^XZ"; // an empty ZPL label
constexpr std::string_view kPrintTitle = "selftest";

constexpr std::string_view kLineEnd = "\r\n";

struct CheckResult {
    std::string line;
    bool failed = false;
};

// A blob equal to its input would mean nothing was protected at all.
CheckResult checkProtection(const ProtectFunctions& protect)
{
    try {
        const std::string blob = protect.protect(kProtectProbe);
        const std::string opened = protect.unprotect(blob);
        if (opened != kProtectProbe || blob == kProtectProbe) return {"dpapi: WRONG", true};
        return {"dpapi: ok (" + std::to_string(blob.size()) + " bytes)", false};
    } catch (const std::exception& error) {
        return {"dpapi: " + std::string(error.what()), true};
    }
}

CheckResult checkFileWrite(HostServices& services, const std::string& folder)
{
    try {
        const std::string path = services.writeFile(folder, std::string(kProbeFileName),
                                                    std::string(kProbeFileContent));
        return {"file: ok " + path, false};
    } catch (const std::exception& error) {
        return {"file: " + std::string(error.what()), true};
    }
}

std::string checkBadNameRefused(HostServices& services, const std::string& folder)
{
    bool refused = false;
    try {
        services.writeFile(folder, std::string(kBadFileName), {});
    } catch (const std::exception&) {
        refused = true;
    }
    return std::string("bad name refused: ") + (refused ? "true" : "false");
}

// A printer name in double quotes, with "\" and """ preceded by "\".
std::string quotedName(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string checkPrinters(HostServices& services)
{
    try {
        std::string line = "printers: [";
        const std::vector<std::string> names = services.listPrinters();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) line += ", ";
            line += quotedName(names[i]);
        }
        return line + "]";
    } catch (const std::exception& error) {
        return "printers: " + std::string(error.what());
    }
}

std::string checkPrintRefused(HostServices& services)
{
    try {
        services.printRaw(std::string(kNoSuchPrinter), std::string(kPrintProbe), std::string(kPrintTitle));
        return "print to nothing: ok?";
    } catch (const std::exception& error) {
        return "print to nothing refused: " + std::string(error.what());
    }
}

void addCounted(SelfTestReport& report, CheckResult result)
{
    report.lines.push_back(std::move(result.line));
    if (result.failed) ++report.failures;
}

// The system's temporary folder as UTF-8 text; empty when the system names
// none, so that the file line reports the missing folder.
std::string temporaryFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return {};
    const std::u8string text = folder.u8string();
    return std::string(text.begin(), text.end());
}

// The report file is a convenience next to standard output; a folder that
// cannot take it must not change the result.
void writeReportFile(HostServices& services, const std::string& folder, const std::string& text)
{
    try {
        services.writeFile(folder, std::string(kSelfTestReportFile), text);
    } catch (const std::exception&) {
    }
}

} // namespace

ProtectFunctions nativeProtection() { return ProtectFunctions{protectBytes, unprotectBytes}; }

SelfTestReport runSelfTest(HostServices& services, const std::string& folder, const ProtectFunctions& protect)
{
    SelfTestReport report;
    addCounted(report, checkProtection(protect));
    addCounted(report, checkFileWrite(services, folder));
    report.lines.push_back(checkBadNameRefused(services, folder));
    report.lines.push_back(checkPrinters(services));
    report.lines.push_back(checkPrintRefused(services));
    report.lines.push_back("bad: " + std::to_string(report.failures));
    return report;
}

std::string selfTestText(const SelfTestReport& report)
{
    std::string text;
    for (std::size_t i = 0; i < report.lines.size(); ++i) {
        if (i > 0) text += kLineEnd;
        text += report.lines[i];
    }
    return text;
}

int selfTestMain(HostServices& services, std::optional<std::string> folder, std::ostream& out)
{
    return selfTestMain(services, std::move(folder), out, nativeProtection());
}

int selfTestMain(HostServices& services, std::optional<std::string> folder, std::ostream& out,
                 const ProtectFunctions& protect)
{
    const std::string dir = folder ? *folder : temporaryFolder();
    const SelfTestReport report = runSelfTest(services, dir, protect);
    const std::string text = selfTestText(report);
    out << text << '\n' << std::flush;
    writeReportFile(services, dir, text);
    return report.failures;
}

} // namespace kamuro::host
