#include "core/stations.h"

#include <algorithm>

namespace kamuro {

const std::vector<Station>& stations()
{
    // The route of a part through the workshop, from cutting to fitting.
    static const std::vector<Station> kStations = {
        {"saw", "Распил"},      {"edge", "Кромка"},   {"drill", "Присадка"}, {"cnc", "ЧПУ"},
        {"assembly", "Сборка"}, {"pack", "Упаковка"}, {"ship", "Отгрузка"},  {"install", "Монтаж"},
    };
    return kStations;
}

std::optional<std::string_view> stationName(std::string_view code)
{
    const std::vector<Station>& all = stations();
    auto it = std::find_if(all.begin(), all.end(), [code](const Station& s) { return s.code == code; });
    if (it == all.end()) return std::nullopt;
    return it->name;
}

} // namespace kamuro
