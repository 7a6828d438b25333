// The workshop configuration as every poll answer brings it, and the printer
// profile inside it. The input is one JSON value, normalised both as a whole
// configuration and as a profile. Properties:
// - every bound holds: list lengths, ids, name, target, folder and type
//   lengths and alphabets, known connection kinds and stations, pdfPages
//   only for PDF printers, every profile number inside its range;
// - normalising is idempotent: the stored form of a normalised value
//   normalises to the same value (what the engine relies on at start-up).

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "engine/workshop_config.h"
#include "fuzz/support/fuzz_check.h"
#include "printer/printer_profile.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace kamuro;

bool isId(const std::string& id)
{
    return !id.empty() && id.size() <= 24 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// At most `units` UTF-16 code units of well-formed UTF-8.
bool isBoundedText(const std::string& text, std::size_t units)
{
    return utf16Length(text) <= units && fuzz::isUtf8(text);
}

bool isTrimmed(const std::string& text) { return trimText(text) == text; }

bool isStation(const std::optional<std::string>& code) { return !code || stationName(*code).has_value(); }

void checkProfile(const PrinterProfile& p)
{
    const std::string shown = printerProfileToJson(p).dump();
    FUZZ_CHECK(enumFromText<PrinterLanguage>(printerProfileToJson(p)["lang"].get<std::string>()).has_value(), shown);
    FUZZ_CHECK(p.dpi == 203 || p.dpi == 300, shown);
    FUZZ_CHECK(p.darkness >= 0 && p.darkness <= 15 && p.speed >= 1 && p.speed <= 8, shown);
    FUZZ_CHECK(p.offsetX >= -10 && p.offsetX <= 10 && p.offsetY >= -10 && p.offsetY <= 10, shown);
    FUZZ_CHECK(p.gap >= 0 && p.gap <= 10, shown);
    FUZZ_CHECK(normalizePrinterProfile(printerProfileToJson(p)) == p, shown);
}

void checkPrinter(const PrinterEntry& printer)
{
    const std::string shown = toJson(printer).dump();
    FUZZ_CHECK(isId(printer.id), shown);
    FUZZ_CHECK(!printer.name.empty() && isBoundedText(printer.name, 60), shown);
    FUZZ_CHECK(enumFromText<ConnectionKind>(toJson(printer)["conn"]["kind"].get<std::string>()).has_value(), shown);
    FUZZ_CHECK(isBoundedText(printer.conn.target, 300) && isTrimmed(printer.conn.target), shown);
    FUZZ_CHECK(printer.pdfPages.has_value() == (printer.conn.kind == ConnectionKind::Pdf), shown);
    FUZZ_CHECK(!printer.pdfPages || *printer.pdfPages == "label" || *printer.pdfPages == "a4", shown);
    checkProfile(printer.profile);
}

void checkMachine(const MachineEntry& machine)
{
    const std::string shown = toJson(machine).dump();
    FUZZ_CHECK(isId(machine.id), shown);
    FUZZ_CHECK(!machine.name.empty() && isBoundedText(machine.name, 60), shown);
    FUZZ_CHECK(isBoundedText(machine.folder, 300) && isTrimmed(machine.folder), shown);
    FUZZ_CHECK(machine.types.size() <= 10, shown);
    for (const std::string& type : machine.types)
        FUZZ_CHECK(!type.empty() && type.size() <= 8 &&
                       std::all_of(type.begin(), type.end(),
                                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }),
                   shown);
    FUZZ_CHECK(isStation(machine.station), shown);
}

void checkConfig(const WorkshopConfig& config)
{
    const std::string shown = toJson(config).dump();
    FUZZ_CHECK(config.printers.size() <= kMaxPrinters && config.machines.size() <= kMaxMachines, shown);
    for (const PrinterEntry& printer : config.printers) {
        checkPrinter(printer);
        FUZZ_CHECK(findPrinter(config, printer.id)->id == printer.id, printer.id);
    }
    for (const MachineEntry& machine : config.machines) {
        checkMachine(machine);
        FUZZ_CHECK(findMachine(config, machine.id)->id == machine.id, machine.id);
    }
    FUZZ_CHECK(isStation(config.station), shown);
    FUZZ_CHECK(normalizeWorkshopConfig(toJson(config)) == config, shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Json input = Json::parse(fuzz::asText(data, size), nullptr, false);
    if (input.is_discarded()) return 0;
    checkConfig(normalizeWorkshopConfig(input));
    checkProfile(normalizePrinterProfile(input));
    return 0;
}
