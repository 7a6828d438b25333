#pragma once
// The portal's side of station scans: a table of part and box codes, the
// parts already counted at each station, and the scans already accepted (by
// the device's clientId), so a scan delivered twice counts once.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/portal_sim/wire.h"

namespace kamuro::portal_sim {

// One part label's code and what the portal answers for it; the JSON values
// are echoed as they are.
struct PartEntry {
    std::string raw;
    Json pos;   // label position in the order
    Json info;  // {"name", "L", "W"}
    Json order; // {"number"}
    Json total; // labels in the order
};

struct BoxEntry {
    std::string raw;
    std::string code;
};

struct ScanVerdict {
    int status = 200;
    Json body;
};

// An entry from its admin JSON form ({"raw", "pos", "info", "order",
// "total"} / {"raw", "code"}); none when "raw" (or "code") is not a
// non-empty text.
std::optional<PartEntry> partFromJson(const Json& json);
std::optional<BoxEntry> boxFromJson(const Json& json);

class ScanDesk {
public:
    // Starts with the sample order's parts and box.
    ScanDesk();

    // The verdict on one scan record ({"clientId", "raw", "action", "at"})
    // from a device with the raw workshop configuration `config`:
    //   400 unreadable  the record is not an object with a text "raw";
    //   200 duplicate   its clientId was accepted before;
    //   409 no_station  the configuration names none of the eight stations;
    //   200 box         the code of a box;
    //   404 no_part     a code the table does not know;
    //   200 part        counted, with "warn": "repeat" when this part was
    //                   already counted at this station.
    ScanVerdict judge(const Json& scan, const Json& config);

    // Adds an entry, or replaces the one with the same raw code.
    void putPart(PartEntry part);
    void putBox(BoxEntry box);

    // {"parts": [...], "boxes": [...]} in their admin JSON form.
    Json tableJson() const;

    // Forgets the counted parts and accepted scans; the table stays.
    void clearCounts();

private:
    const PartEntry* findPart(const std::string& raw) const;
    const BoxEntry* findBox(const std::string& raw) const;
    ScanVerdict countPart(const PartEntry& part, const std::string& station);

    std::vector<PartEntry> m_parts;
    std::vector<BoxEntry> m_boxes;
    std::set<std::string> m_acceptedClientIds;
    std::set<std::pair<std::string, std::string>> m_counted; // (station, raw)
};

} // namespace kamuro::portal_sim
