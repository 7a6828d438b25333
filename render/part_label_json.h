#pragma once
// The part record in its JSON form, as the portal keeps it for a label.
// Reading takes what it can from any JSON value: a member that is missing or
// of the wrong type keeps its default, so every value yields a record (the
// layout then refuses codes it cannot draw).

#include <nlohmann/json.hpp>

#include "part_label.h"

namespace kamuro {

// Numbers: reals must be finite, whole numbers must be whole and fit an int;
// `order` may be a text or a whole number. `edges` members that are not
// objects mean no band; `orient` and `spot` are taken only as objects.
PartLabelData partLabelFromJson(const nlohmann::ordered_json& value);

} // namespace kamuro
