// The words of the part label and the texts built from them: edge and hole
// texts, lengths, and the part mirrored for its back face.

#include <algorithm>
#include <array>

#include "core/stations.h"
#include "core/text.h"
#include "part_label.h"
#include "part_label_detail.h"

namespace kamuro {

using part_label_detail::join;

namespace {

// --- the system's words --------------------------------------------------

std::string fromTable(const std::string& key, std::initializer_list<std::pair<const char*, const char*>> table,
                      const char* other)
{
    for (const auto& [k, v] : table)
        if (key == k) return v;
    return other;
}

// Drops a leading "Кромка", "Жиек" or "Edge" (any case) and the white space
// after it.
std::string stripEdgeWord(const std::string& name)
{
    static const std::array<std::u16string, 3> kWords = {u"кромка", u"жиек", u"edge"};
    std::u16string units = toUtf16(name);
    for (const std::u16string& word : kWords) {
        if (units.size() < word.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < word.size() && same; ++i) {
            char16_t c = units[i];
            // Lower-case Latin and Cyrillic capitals for the comparison.
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
            else if (c >= 0x0410 && c <= 0x042F)
                c = static_cast<char16_t>(c + 32);
            else if (c == 0x0401)
                c = 0x0451;
            same = c == word[i];
        }
        if (!same) continue;
        return trimTextStart(toUtf8(std::u16string_view(units).substr(word.size())));
    }
    return name;
}

LabelTexts makeSystemTexts()
{
    LabelTexts t;
    t.noEdge = "без кромки";
    t.dash = "—";
    t.sheet = "лист";
    t.item = "М";
    t.face = "Пласть";
    t.faceA = "лицо";
    t.faceB = "обр.";
    t.front = "ЛИЦО";
    t.redo = "ПОВТОР";
    t.piece = [](int n, int q) { return std::to_string(n) + " из " + std::to_string(q); };
    t.hole = [](const std::string& kind) {
        return fromTable(kind,
                         {{"dowel", "шкант"},
                          {"confirmat", "конфирмат"},
                          {"hinge", "петля"},
                          {"shelf_pin", "полкодерж."},
                          {"cam", "эксцентрик"}},
                         "отв.");
    };
    t.holeShort = [](const std::string& kind) {
        return fromTable(kind, {{"dowel", "ш"}, {"confirmat", "к"}, {"hinge", "п"}, {"shelf_pin", "пд"}, {"cam", "э"}},
                         "");
    };
    t.station = [](const std::string& id) { return std::string(stationName(id).value_or("")); };
    t.edgeName = stripEdgeWord;
    return t;
}

// --- texts of edges and holes ---------------------------------------------

const std::optional<EdgeBand>& bandOf(const PartEdges& edges, const std::string& side)
{
    static const std::optional<EdgeBand> kNone;
    if (side == "L1") return edges.L1;
    if (side == "L2") return edges.L2;
    if (side == "W1") return edges.W1;
    if (side == "W2") return edges.W2;
    return kNone;
}

std::string holeGroupsText(const std::vector<HoleGroup>& groups, const LabelTexts& t, bool shortForm)
{
    std::vector<std::string> parts;
    for (const HoleGroup& g : groups) {
        if (shortForm)
            parts.push_back(std::to_string(g.n) + "Ø" + formatMm(g.d) + t.holeShort(g.kind));
        else
            parts.push_back(std::to_string(g.n) + "×Ø" + formatMm(g.d) + " " + t.hole(g.kind));
    }
    return join(parts, shortForm ? " " : ", ");
}

} // namespace

namespace part_label_detail {

std::string squareText(const LabelTexts& t, const std::string& L, const std::string& W)
{
    if (t.square) return t.square(L, W);
    return "⚠ ПОЧТИ КВАДРАТ — сверь рулеткой L=" + L + ", W=" + W;
}

std::string spotText(const LabelTexts& t, double sheet, double idx, double of)
{
    if (t.spot) return t.spot(sheet, idx, of);
    return "лист " + numberText(sheet) + ", деталь " + numberText(idx) + " из " + numberText(of);
}

std::string freeText(const LabelTexts& t) { return t.free.value_or("ориентация не важна"); }
std::string backText(const LabelTexts& t) { return t.back.value_or("ОБОРОТ"); }

std::string join(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
    return out;
}

} // namespace part_label_detail

const LabelTexts& systemLabelTexts()
{
    static const LabelTexts kTexts = makeSystemTexts();
    return kTexts;
}

std::string formatMm(double mm) { return numberText(roundHalfUp(mm * 10) / 10); }

std::vector<HoleGroup> groupHoles(const std::vector<PartHole>& holes, const std::string& side)
{
    std::vector<HoleGroup> groups;
    for (const PartHole& hole : holes) {
        bool matches = side == "face" ? hole.side == "A" || hole.side == "B" : hole.side == side;
        if (!matches) continue;
        auto same = [&](const HoleGroup& g) {
            return g.d == hole.d && g.kind == hole.kind && g.through == hole.through;
        };
        auto it = std::find_if(groups.begin(), groups.end(), same);
        if (it != groups.end())
            ++it->n;
        else
            groups.push_back({1, hole.d, hole.kind, hole.through});
    }
    std::stable_sort(groups.begin(), groups.end(), [](const HoleGroup& a, const HoleGroup& b) { return a.d > b.d; });
    return groups;
}

EdgeText edgeText(const PartLabelData& part, const std::string& side, const LabelTexts& t, bool shortForm)
{
    const double length = side == "L1" || side == "L2" ? part.L : part.W;
    const std::optional<EdgeBand>& band = bandOf(part.edges, side);
    std::string bandText = !band       ? t.noEdge
                           : shortForm ? "К" + formatMm(band->thickness) + " " + t.edgeName(band->name)
                                       : t.edgeName(band->name);
    std::vector<HoleGroup> groups = groupHoles(part.holes, side);
    std::string holesText = groups.empty() ? t.dash : holeGroupsText(groups, t, shortForm);
    return {formatMm(length), bandText + " · " + holesText};
}

std::string faceHolesText(const PartLabelData& part, const LabelTexts& t, bool shortForm)
{
    std::vector<std::string> sides;
    for (const auto& [side, word] : {std::pair{"A", &t.faceA}, std::pair{"B", &t.faceB}}) {
        std::vector<HoleGroup> groups = groupHoles(part.holes, side);
        if (!groups.empty()) sides.push_back(*word + ": " + holeGroupsText(groups, t, shortForm));
    }
    return sides.empty() ? t.dash : t.face + ": " + join(sides, "; ");
}

PartLabelData flipToFaceB(const PartLabelData& part)
{
    PartLabelData flipped = part;
    std::swap(flipped.edges.L1, flipped.edges.L2);
    for (PartHole& hole : flipped.holes) {
        if (hole.side == "A" || hole.side == "B") {
            hole.side = hole.side == "A" ? "B" : "A";
            hole.y = part.W - hole.y;
        } else if (hole.side == "W1" || hole.side == "W2") {
            hole.x = part.W - hole.x;
        } else if (hole.side == "L1" || hole.side == "L2") {
            hole.side = hole.side == "L1" ? "L2" : "L1";
        }
    }
    return flipped;
}

} // namespace kamuro
