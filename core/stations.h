#pragma once
// The stations of the workshop's route, in route order, with the names
// people see: the scanner view names this PC's station, the part label names
// the stations of a part's route.

#include <optional>
#include <string_view>
#include <vector>

namespace kamuro {

struct Station {
    std::string_view code; // as the portal sends it: "saw", "edge", ...
    std::string_view name; // Russian, as shown
};

// All eight stations in route order; the views list them in this order.
const std::vector<Station>& stations();

// The name of the station with exactly this code (case-sensitive), or none
// for a code that names no station.
std::optional<std::string_view> stationName(std::string_view code);

} // namespace kamuro
