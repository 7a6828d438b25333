#include "part_label_json.h"

#include <cmath>
#include <limits>

namespace kamuro {

namespace {

using Json = nlohmann::ordered_json;

// The member `key` of an object, or nullptr.
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

void readText(const Json& object, const char* key, std::string& out)
{
    if (const Json* value = member(object, key); value && value->is_string()) out = value->get<std::string>();
}

void readBool(const Json& object, const char* key, bool& out)
{
    if (const Json* value = member(object, key); value && value->is_boolean()) out = value->get<bool>();
}

std::optional<double> realOf(const Json* value)
{
    if (!value || !value->is_number()) return std::nullopt;
    const double number = value->get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<int> wholeOf(const Json* value)
{
    const std::optional<double> number = realOf(value);
    if (!number || *number != std::floor(*number) || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

void readReal(const Json& object, const char* key, double& out)
{
    if (const std::optional<double> number = realOf(member(object, key))) out = *number;
}

void readWhole(const Json& object, const char* key, int& out)
{
    if (const std::optional<int> number = wholeOf(member(object, key))) out = *number;
}

// The elements of a list member, or an empty list for anything else.
const Json& listOf(const Json& object, const char* key)
{
    static const Json kEmpty = Json::array();
    const Json* value = member(object, key);
    return value && value->is_array() ? *value : kEmpty;
}

std::optional<EdgeBand> edgeOf(const Json& edges, const char* side)
{
    const Json* value = member(edges, side);
    if (!value || !value->is_object()) return std::nullopt;
    EdgeBand band;
    readText(*value, "name", band.name);
    readReal(*value, "thickness", band.thickness);
    readText(*value, "color", band.color);
    return band;
}

PartHole holeOf(const Json& value)
{
    PartHole hole;
    readText(value, "side", hole.side);
    readReal(value, "x", hole.x);
    readReal(value, "y", hole.y);
    readReal(value, "d", hole.d);
    readReal(value, "depth", hole.depth);
    readBool(value, "through", hole.through);
    readText(value, "kind", hole.kind);
    return hole;
}

SheetMap sheetMapOf(const Json& value)
{
    SheetMap map;
    readReal(value, "L", map.L);
    readReal(value, "W", map.W);
    for (const Json& item : listOf(value, "rects")) {
        SheetRect rect;
        readReal(item, "x", rect.x);
        readReal(item, "y", rect.y);
        readReal(item, "w", rect.w);
        readReal(item, "h", rect.h);
        map.rects.push_back(rect);
    }
    readWhole(value, "me", map.me);
    return map;
}

std::optional<SheetSpot> spotOf(const Json& part)
{
    const Json* value = member(part, "spot");
    if (!value || !value->is_object()) return std::nullopt;
    SheetSpot spot;
    readReal(*value, "sheet", spot.sheet);
    readReal(*value, "idx", spot.idx);
    readReal(*value, "of", spot.of);
    if (const Json* map = member(*value, "map")) spot.map = sheetMapOf(*map);
    return spot;
}

std::optional<PartOrient> orientOf(const Json& part)
{
    const Json* value = member(part, "orient");
    if (!value || !value->is_object()) return std::nullopt;
    PartOrient orient;
    readBool(*value, "square", orient.square);
    readBool(*value, "free", orient.free);
    return orient;
}

void readOrder(const Json& part, std::string& out)
{
    readText(part, "order", out);
    if (const Json* number = member(part, "order"); number && number->is_number_integer()) out = number->dump();
}

} // namespace

PartLabelData partLabelFromJson(const Json& value)
{
    PartLabelData part;
    readOrder(value, part.order);
    readWhole(value, "pos", part.pos);
    readWhole(value, "total", part.total);
    readWhole(value, "piece", part.piece);
    readWhole(value, "qty", part.qty);
    readBool(value, "redo", part.redo);
    readText(value, "part", part.part);
    readReal(value, "L", part.L);
    readReal(value, "W", part.W);
    readReal(value, "T", part.T);
    readText(value, "material", part.material);
    readText(value, "item", part.item);
    readWhole(value, "itemNo", part.itemNo);
    readText(value, "client", part.client);
    readText(value, "date", part.date);
    for (const Json& sheet : listOf(value, "sheets"))
        if (const std::optional<int> number = wholeOf(&sheet)) part.sheets.push_back(*number);
    for (const Json& station : listOf(value, "route"))
        if (station.is_string()) part.route.push_back(station.get<std::string>());
    if (const Json* edges = member(value, "edges")) {
        part.edges.L1 = edgeOf(*edges, "L1");
        part.edges.L2 = edgeOf(*edges, "L2");
        part.edges.W1 = edgeOf(*edges, "W1");
        part.edges.W2 = edgeOf(*edges, "W2");
    }
    for (const Json& hole : listOf(value, "holes"))
        if (hole.is_object()) part.holes.push_back(holeOf(hole));
    readBool(value, "grain", part.grain);
    readText(value, "face", part.face);
    part.orient = orientOf(value);
    part.spot = spotOf(value);
    readText(value, "barcode", part.barcode);
    readText(value, "qr", part.qr);
    readText(value, "code", part.code);
    return part;
}

} // namespace kamuro
