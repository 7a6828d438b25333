#pragma once
// The printers, machines and scanning station of this PC, as the portal
// configures them. Normalisation turns any JSON value into a configuration
// that every later use can trust: bounded lists, valid ids, known connection
// kinds, bounded texts and complete printer profiles. It never fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/enum_text.h"
#include "core/stations.h" // station codes and their names
#include "printer/printer_profile.h"

namespace kamuro {

inline constexpr std::size_t kMaxPrinters = 12;
inline constexpr std::size_t kMaxMachines = 30;

// How a printer is reached: a Windows (spooler) printer, a network printer,
// a folder that takes the printer file, or a folder for a PDF document.
enum class ConnectionKind { Windows, Tcp, File, Pdf };
template <>
struct EnumWords<ConnectionKind> {
    static constexpr std::array kWords{std::pair{ConnectionKind::Windows, std::string_view("windows")},
                                       std::pair{ConnectionKind::Tcp, std::string_view("tcp")},
                                       std::pair{ConnectionKind::File, std::string_view("file")},
                                       std::pair{ConnectionKind::Pdf, std::string_view("pdf")}};
};

struct PrinterConnection {
    ConnectionKind kind = ConnectionKind::Windows;
    std::string target; // spooler name, host[:port], or a folder

    bool operator==(const PrinterConnection&) const = default;
};

struct PrinterEntry {
    std::string id;   // 1-24 of A-Z a-z 0-9 _ -
    std::string name; // at most 60 UTF-16 units, never empty
    PrinterConnection conn;
    PrinterProfile profile;
    std::optional<std::string> pdfPages; // "label" or "a4"; only for kind "pdf"

    bool operator==(const PrinterEntry&) const = default;
};

struct MachineEntry {
    std::string id;
    std::string name;               // at most 60, never empty
    std::string folder;             // at most 300, trimmed
    std::vector<std::string> types; // at most 10, each 1-8 of a-z 0-9
    std::optional<std::string> station;

    bool operator==(const MachineEntry&) const = default;
};

struct WorkshopConfig {
    std::vector<PrinterEntry> printers;
    std::vector<MachineEntry> machines;
    std::optional<std::string> station; // a station code, or none (null)

    bool operator==(const WorkshopConfig&) const = default;
};

WorkshopConfig normalizeWorkshopConfig(const nlohmann::ordered_json& value);

// Keys in stored order; `station` written as null when none.
nlohmann::ordered_json toJson(const WorkshopConfig& config);
nlohmann::ordered_json toJson(const PrinterEntry& printer);
nlohmann::ordered_json toJson(const MachineEntry& machine);

// The first entry with this id, or null.
const PrinterEntry* findPrinter(const WorkshopConfig& config, std::string_view id);
const MachineEntry* findMachine(const WorkshopConfig& config, std::string_view id);

} // namespace kamuro
