#include "engine/workshop_config.h"

#include <algorithm>

#include "core/text.h"

namespace kamuro {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxIdLength = 24;
constexpr std::size_t kMaxNameUnits = 60;
constexpr std::size_t kMaxPathUnits = 300; // a printer's target, a machine's folder
constexpr std::size_t kMaxTypeUnits = 8;
constexpr std::size_t kMaxTypes = 10;

// The member `key` of `object` when `object` is an object holding it. Any
// other value reads as an empty object, so every field takes its fallback.
const Json* field(const Json& object, std::string_view key)
{
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* textField(const Json& object, std::string_view key)
{
    const Json* value = field(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// The first `limit` elements of the list `key`; a value that is not a list
// holds none. Invalid elements are dropped later, so they count here.
std::vector<const Json*> firstElements(const Json& object, std::string_view key, std::size_t limit)
{
    std::vector<const Json*> elements;
    const Json* list = field(object, key);
    if (!list || !list->is_array()) return elements;
    for (const Json& element : *list) {
        if (elements.size() == limit) break;
        elements.push_back(&element);
    }
    return elements;
}

bool isIdChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// An id is a text of 1 to 24 characters from A-Z a-z 0-9 _ -. All of them
// are ASCII, so bytes and characters count the same.
bool isValidId(const std::string* id)
{
    return id && !id->empty() && id->size() <= kMaxIdLength && std::all_of(id->begin(), id->end(), isIdChar);
}

// The text cut to `units` UTF-16 code units, or `fallback` when that is empty
// (missing, not a text, or an empty text).
std::string boundedName(const Json& object, std::string_view fallback)
{
    const std::string* name = textField(object, "name");
    std::string cut = name ? utf16Prefix(*name, kMaxNameUnits) : std::string();
    return cut.empty() ? std::string(fallback) : cut;
}

// Cut first, trimmed after: white space that the cut brings to the end goes.
std::string boundedPath(const std::string* text)
{
    return text ? trimText(utf16Prefix(*text, kMaxPathUnits)) : std::string();
}

std::optional<std::string> validStation(const Json& object)
{
    const std::string* code = textField(object, "station");
    if (!code || !stationName(*code)) return std::nullopt;
    return *code;
}

// An unknown or missing kind is a Windows printer.
ConnectionKind connectionKind(const Json* conn)
{
    const std::string* kind = conn ? textField(*conn, "kind") : nullptr;
    return (kind ? enumFromText<ConnectionKind>(*kind) : std::nullopt).value_or(ConnectionKind::Windows);
}

PrinterEntry normalizePrinter(const Json& element)
{
    const Json* conn = field(element, "conn");
    PrinterEntry printer;
    printer.id = *textField(element, "id");
    printer.name = boundedName(element, "Принтер");
    printer.conn.kind = connectionKind(conn);
    printer.conn.target = boundedPath(conn ? textField(*conn, "target") : nullptr);
    const Json* profile = field(element, "profile");
    // Both sides a reference: a conditional with a temporary would copy
    // the profile, however large the answer made it.
    static const Json kNoProfile;
    printer.profile = normalizePrinterProfile(profile ? *profile : kNoProfile);
    if (printer.conn.kind == ConnectionKind::Pdf) {
        const std::string* pages = textField(element, "pdfPages");
        printer.pdfPages = pages && *pages == "a4" ? "a4" : "label";
    }
    return printer;
}

// The letters a-z and digits 0-9 a code unit leaves after lower-casing, or
// 0 for none. Beside A-Z only two characters lower-case into that set: the
// Kelvin sign into "k" and the capital I with dot into "i" plus a combining
// dot, which the filter then removes.
char16_t typeChar(char16_t unit)
{
    if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit - u'A' + u'a');
    if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9')) return unit;
    if (unit == 0x212A) return u'k';
    if (unit == 0x0130) return u'i';
    return 0;
}

// Cut to 8 before filtering: "A-b c123x" keeps "abc123", not "abc123x".
std::string normalizeType(const std::string& text)
{
    std::string type;
    for (char16_t unit : toUtf16(utf16Prefix(text, kMaxTypeUnits))) {
        if (char16_t c = typeChar(unit)) type.push_back(static_cast<char>(c));
    }
    return type;
}

std::vector<std::string> normalizeTypes(const Json* list)
{
    std::vector<std::string> types;
    if (!list || !list->is_array()) return types;
    for (const Json& element : *list) {
        if (types.size() == kMaxTypes) break;
        if (!element.is_string()) continue;
        std::string type = normalizeType(element.get_ref<const std::string&>());
        if (!type.empty()) types.push_back(std::move(type));
    }
    return types;
}

MachineEntry normalizeMachine(const Json& element)
{
    MachineEntry machine;
    machine.id = *textField(element, "id");
    machine.name = boundedName(element, "Станок");
    machine.folder = boundedPath(textField(element, "folder"));
    machine.types = normalizeTypes(field(element, "types"));
    machine.station = validStation(element);
    return machine;
}

bool isKept(const Json* element) { return element->is_object() && isValidId(textField(*element, "id")); }

template <typename Entry>
std::vector<Entry> normalizeList(const Json& value, std::string_view key, std::size_t limit,
                                 Entry (*normalize)(const Json&))
{
    std::vector<Entry> entries;
    for (const Json* element : firstElements(value, key, limit)) {
        if (isKept(element)) entries.push_back(normalize(*element));
    }
    return entries;
}

template <typename Entry>
const Entry* findById(const std::vector<Entry>& entries, std::string_view id)
{
    auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    return it == entries.end() ? nullptr : &*it;
}

} // namespace

WorkshopConfig normalizeWorkshopConfig(const nlohmann::ordered_json& value)
{
    WorkshopConfig config;
    config.printers = normalizeList(value, "printers", kMaxPrinters, normalizePrinter);
    config.machines = normalizeList(value, "machines", kMaxMachines, normalizeMachine);
    config.station = validStation(value);
    return config;
}

nlohmann::ordered_json toJson(const PrinterEntry& printer)
{
    Json json = {{"id", printer.id},
                 {"name", printer.name},
                 {"conn", {{"kind", enumText(printer.conn.kind)}, {"target", printer.conn.target}}},
                 {"profile", printerProfileToJson(printer.profile)}};
    if (printer.pdfPages) json["pdfPages"] = *printer.pdfPages;
    return json;
}

nlohmann::ordered_json toJson(const MachineEntry& machine)
{
    Json json = {{"id", machine.id}, {"name", machine.name}, {"folder", machine.folder}, {"types", machine.types}};
    if (machine.station) json["station"] = *machine.station;
    return json;
}

nlohmann::ordered_json toJson(const WorkshopConfig& config)
{
    Json printers = Json::array();
    for (const PrinterEntry& printer : config.printers) printers.push_back(toJson(printer));
    Json machines = Json::array();
    for (const MachineEntry& machine : config.machines) machines.push_back(toJson(machine));
    Json json = {{"printers", std::move(printers)}, {"machines", std::move(machines)}, {"station", nullptr}};
    if (config.station) json["station"] = *config.station;
    return json;
}

const PrinterEntry* findPrinter(const WorkshopConfig& config, std::string_view id)
{
    return findById(config.printers, id);
}

const MachineEntry* findMachine(const WorkshopConfig& config, std::string_view id)
{
    return findById(config.machines, id);
}

} // namespace kamuro
