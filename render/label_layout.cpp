#include "label_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>

#include "core/failure.h"
#include "core/text.h"
#include "limits.h"

namespace kamuro {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void fail(const std::string& message) { throw Failure("layout: " + message); }

std::string keyPath(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }

// The value of `key`, or nullptr when it is absent or null.
const Json* find(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

double asNumber(const Json& value, const std::string& path)
{
    if (!value.is_number()) fail("`" + path + "` must be a number");
    double number = value.get<double>();
    if (!std::isfinite(number)) fail("`" + path + "` must be a finite number");
    return number;
}

double requireNumber(const Json& object, const std::string& path, const char* key)
{
    const Json* value = find(object, key);
    if (!value) fail("missing key `" + keyPath(path, key) + "`");
    return asNumber(*value, keyPath(path, key));
}

std::optional<double> optionalNumber(const Json& object, const std::string& path, const char* key)
{
    const Json* value = find(object, key);
    if (!value) return std::nullopt;
    return asNumber(*value, keyPath(path, key));
}

bool optionalBool(const Json& object, const std::string& path, const char* key)
{
    const Json* value = find(object, key);
    if (!value) return false;
    if (!value->is_boolean()) fail("`" + keyPath(path, key) + "` must be true or false");
    return value->get<bool>();
}

std::string requireText(const Json& object, const std::string& path, const char* key)
{
    const Json* value = find(object, key);
    if (!value) fail("missing key `" + keyPath(path, key) + "`");
    if (!value->is_string()) fail("`" + keyPath(path, key) + "` must be text");
    return value->get<std::string>();
}

const Json& requireObject(const Json& value, const std::string& path)
{
    if (!value.is_object()) fail(path.empty() ? "expected a JSON object" : "`" + path + "` must be an object");
    return value;
}

double labelSide(const Json& object, const char* key)
{
    double side = requireNumber(object, "", key);
    if (!(side > 0 && side <= limits::kMaxLabelSideMm))
        fail("`" + std::string(key) + "` must be greater than 0 and at most 1000 mm, got " + numberText(side));
    return side;
}

TextPrim readText(const Json& p, const std::string& path)
{
    TextPrim text;
    text.x = requireNumber(p, path, "x");
    text.y = requireNumber(p, path, "y");
    text.s = requireText(p, path, "s");
    text.size = requireNumber(p, path, "size");
    text.bold = optionalBool(p, path, "bold");
    // Any anchor other than "middle" and "end" starts the text at x.
    if (const Json* anchor = find(p, "anchor"); anchor && anchor->is_string()) text.anchor = anchor->get<std::string>();
    // Quarter turns only; any other angle draws unturned.
    if (std::optional<double> rot = optionalNumber(p, path, "rot")) {
        if (*rot == 90 || *rot == 180 || *rot == 270) text.rot = static_cast<int>(*rot);
    }
    return text;
}

LinePrim readLine(const Json& p, const std::string& path)
{
    LinePrim line;
    line.x1 = requireNumber(p, path, "x1");
    line.y1 = requireNumber(p, path, "y1");
    line.x2 = requireNumber(p, path, "x2");
    line.y2 = requireNumber(p, path, "y2");
    line.w = requireNumber(p, path, "w");
    line.dash = optionalBool(p, path, "dash");
    return line;
}

RectPrim readRect(const Json& p, const std::string& path)
{
    RectPrim rect;
    rect.x = requireNumber(p, path, "x");
    rect.y = requireNumber(p, path, "y");
    rect.w = requireNumber(p, path, "w");
    rect.h = requireNumber(p, path, "h");
    rect.fill = optionalBool(p, path, "fill");
    rect.lw = optionalNumber(p, path, "lw");
    // Only presence counts: any value that is not empty text marks a module.
    if (const Json* k = find(p, "k")) rect.k = k->is_string() ? k->get<std::string>() : k->dump();
    return rect;
}

CirclePrim readCircle(const Json& p, const std::string& path)
{
    CirclePrim circle;
    circle.x = requireNumber(p, path, "x");
    circle.y = requireNumber(p, path, "y");
    circle.r = requireNumber(p, path, "r");
    circle.fill = optionalBool(p, path, "fill");
    circle.lw = optionalNumber(p, path, "lw");
    return circle;
}

PolyPrim readPoly(const Json& p, const std::string& path)
{
    PolyPrim poly;
    const Json* pts = find(p, "pts");
    if (!pts) fail("missing key `" + keyPath(path, "pts") + "`");
    if (!pts->is_array() || pts->size() < 3)
        fail("`" + keyPath(path, "pts") + "` must be a list of at least three [x, y] points");
    for (std::size_t i = 0; i < pts->size(); ++i) {
        const Json& pt = (*pts)[i];
        std::string ptPath = keyPath(path, "pts") + "[" + std::to_string(i) + "]";
        if (!pt.is_array() || pt.size() != 2) fail("`" + ptPath + "` must be an [x, y] pair");
        poly.pts.push_back({asNumber(pt[0], ptPath), asNumber(pt[1], ptPath)});
    }
    poly.fill = optionalBool(p, path, "fill");
    return poly;
}

// One primitive, or nothing for a kind no renderer draws.
std::optional<LabelPrimitive> readPrimitive(const Json& p, const std::string& path)
{
    requireObject(p, path);
    std::string kind = requireText(p, path, "t");
    if (kind == "text") return readText(p, path);
    if (kind == "line") return readLine(p, path);
    if (kind == "rect") return readRect(p, path);
    if (kind == "circle") return readCircle(p, path);
    if (kind == "poly") return readPoly(p, path);
    return std::nullopt;
}

BarcodePlacement readBarcode(const Json& b, const std::string& path)
{
    requireObject(b, path);
    BarcodePlacement bar;
    bar.x = requireNumber(b, path, "x");
    bar.y = requireNumber(b, path, "y");
    bar.w = requireNumber(b, path, "w");
    bar.h = requireNumber(b, path, "h");
    bar.module = requireNumber(b, path, "module");
    bar.data = requireText(b, path, "data");
    return bar;
}

QrPlacement readQr(const Json& q, const std::string& path)
{
    requireObject(q, path);
    QrPlacement qr;
    qr.x = requireNumber(q, path, "x");
    qr.y = requireNumber(q, path, "y");
    qr.size = requireNumber(q, path, "size");
    double n = requireNumber(q, path, "n");
    if (!(n >= 1 && n <= 177 && n == std::floor(n)))
        fail("`" + keyPath(path, "n") + "` must be a whole number of modules from 1 to 177");
    qr.n = static_cast<int>(n);
    qr.data = requireText(q, path, "data");
    return qr;
}

// Whole numbers are written without a fraction, as the portal writes them.
Json number(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) return static_cast<std::int64_t>(value);
    return value;
}

Json primitiveToJson(const LabelPrimitive& primitive)
{
    Json j;
    std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, TextPrim>) {
                j = {{"t", "text"}, {"x", number(p.x)}, {"y", number(p.y)}, {"s", p.s}, {"size", number(p.size)}};
                if (p.bold) j["bold"] = true;
                if (!p.anchor.empty()) j["anchor"] = p.anchor;
                if (p.rot != 0) j["rot"] = p.rot;
            } else if constexpr (std::is_same_v<T, LinePrim>) {
                j = {{"t", "line"},        {"x1", number(p.x1)}, {"y1", number(p.y1)},
                     {"x2", number(p.x2)}, {"y2", number(p.y2)}, {"w", number(p.w)}};
                if (p.dash) j["dash"] = true;
            } else if constexpr (std::is_same_v<T, RectPrim>) {
                j = {{"t", "rect"}, {"x", number(p.x)}, {"y", number(p.y)}, {"w", number(p.w)}, {"h", number(p.h)}};
                if (p.fill) j["fill"] = true;
                if (p.lw) j["lw"] = number(*p.lw);
                if (!p.k.empty()) j["k"] = p.k;
            } else if constexpr (std::is_same_v<T, CirclePrim>) {
                j = {{"t", "circle"}, {"x", number(p.x)}, {"y", number(p.y)}, {"r", number(p.r)}};
                if (p.fill) j["fill"] = true;
                if (p.lw) j["lw"] = number(*p.lw);
            } else {
                Json pts = Json::array();
                for (const Point& pt : p.pts) pts.push_back({number(pt.x), number(pt.y)});
                j = {{"t", "poly"}, {"pts", pts}};
                if (p.fill) j["fill"] = true;
            }
        },
        primitive);
    return j;
}

bool isModuleRect(const LabelPrimitive& primitive)
{
    const RectPrim* rect = std::get_if<RectPrim>(&primitive);
    return rect && !rect->k.empty();
}

} // namespace

LabelLayout layoutFromJson(const Json& json)
{
    requireObject(json, "");
    LabelLayout layout;
    layout.w = labelSide(json, "w");
    layout.h = labelSide(json, "h");

    const Json* prims = find(json, "prims");
    if (!prims) fail("missing key `prims`");
    if (!prims->is_array()) fail("`prims` must be a list");
    layout.prims.reserve(prims->size());
    for (std::size_t i = 0; i < prims->size(); ++i) {
        if (auto primitive = readPrimitive((*prims)[i], "prims[" + std::to_string(i) + "]"))
            layout.prims.push_back(std::move(*primitive));
    }

    layout.compact = optionalBool(json, "", "compact");
    layout.module = optionalNumber(json, "", "module").value_or(0);
    if (const Json* codes = find(json, "codes")) {
        requireObject(*codes, "codes");
        if (const Json* bar = find(*codes, "bar")) layout.codes.bar = readBarcode(*bar, "codes.bar");
        if (const Json* qr = find(*codes, "qr")) layout.codes.qr = readQr(*qr, "codes.qr");
    }
    return layout;
}

Json layoutToJson(const LabelLayout& layout)
{
    Json prims = Json::array();
    for (const LabelPrimitive& primitive : layout.prims) prims.push_back(primitiveToJson(primitive));
    Json codes = Json::object();
    if (const auto& bar = layout.codes.bar)
        codes["bar"] = {{"x", number(bar->x)}, {"y", number(bar->y)},           {"w", number(bar->w)},
                        {"h", number(bar->h)}, {"module", number(bar->module)}, {"data", bar->data}};
    if (const auto& qr = layout.codes.qr)
        codes["qr"] = {
            {"x", number(qr->x)}, {"y", number(qr->y)}, {"size", number(qr->size)}, {"n", qr->n}, {"data", qr->data}};
    return {{"w", number(layout.w)},     {"h", number(layout.h)},           {"prims", prims},
            {"compact", layout.compact}, {"module", number(layout.module)}, {"codes", codes}};
}

std::optional<std::pair<double, double>> parseLabelSize(std::string_view text)
{
    auto readSide = [](std::string_view piece) -> std::optional<double> {
        std::string trimmed = trimText(piece);
        double value = 0;
        const char* end = trimmed.data() + trimmed.size();
        auto [ptr, ec] = std::from_chars(trimmed.data(), end, value, std::chars_format::fixed);
        if (ec != std::errc() || ptr != end || !(value > 0) || !std::isfinite(value)) return std::nullopt;
        return value;
    };
    std::size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(x + 1);
    auto width = readSide(text.substr(0, x));
    auto height = readSide(rest.substr(0, rest.find('x')));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

LabelLayout stripModuleRects(const LabelLayout& layout)
{
    LabelLayout stripped = layout;
    std::erase_if(stripped.prims, isModuleRect);
    return stripped;
}

} // namespace kamuro
