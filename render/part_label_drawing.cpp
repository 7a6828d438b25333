// The drawings of the part label: the panel to scale and its cutting sheet.

#include <algorithm>
#include <cmath>

#include "part_label_detail.h"

namespace kamuro::part_label_detail {

namespace {

double bandLineWidth(double thickness) { return thickness >= 1.5 ? 0.7 : thickness >= 0.8 ? 0.45 : 0.22; }

} // namespace

void LayoutBuilder::text(double x, double y, std::string s, double size, bool bold, const std::string& anchor, int rot)
{
    m_layout.prims.emplace_back(TextPrim{x, y, std::move(s), size, bold, anchor, rot});
}

void LayoutBuilder::line(double x1, double y1, double x2, double y2, double w, bool dash)
{
    m_layout.prims.emplace_back(LinePrim{x1, y1, x2, y2, w, dash});
}

void LayoutBuilder::rect(double x, double y, double w, double h, bool fill, std::optional<double> lw, std::string k)
{
    m_layout.prims.emplace_back(RectPrim{x, y, w, h, fill, lw, std::move(k)});
}

void LayoutBuilder::circle(double x, double y, double r, bool fill, std::optional<double> lw)
{
    m_layout.prims.emplace_back(CirclePrim{x, y, r, fill, lw});
}

void LayoutBuilder::triangle(Point a, Point b, Point c) { m_layout.prims.emplace_back(PolyPrim{{a, b, c}, true}); }

void drawPartOutline(LayoutBuilder& out, const Box& box, const PartLabelData& F, const std::string& word,
                     const MeasureFn& measure)
{
    if (box.w < 4 || box.h < 4) return;
    const double s = std::min((box.w - 2.4) / F.L, (box.h - 2.4) / F.W);
    if (!(s > 0) || !std::isfinite(s)) return; // a part without size has nothing to draw
    const double Lp = F.L * s, Wp = F.W * s;
    const double cx = box.x + (box.w - Lp) / 2, cy = box.y + (box.h - Wp) / 2;

    struct Side {
        const std::optional<EdgeBand>& band;
        Point from, to;
    };
    const Side sides[] = {
        {F.edges.L1, {cx, cy + Wp}, {cx + Lp, cy + Wp}},
        {F.edges.L2, {cx, cy}, {cx + Lp, cy}},
        {F.edges.W1, {cx, cy}, {cx, cy + Wp}},
        {F.edges.W2, {cx + Lp, cy}, {cx + Lp, cy + Wp}},
    };
    for (const Side& side : sides) {
        if (side.band)
            out.line(side.from.x, side.from.y, side.to.x, side.to.y, bandLineWidth(side.band->thickness));
        else
            out.line(side.from.x, side.from.y, side.to.x, side.to.y, 0.15, true);
    }

    const double r0 = std::max(0.35, std::min(0.8, std::min(Lp, Wp) / 14));
    for (const PartHole& hole : F.holes) {
        if (hole.side == "A" || hole.side == "B") {
            const double r = std::max(0.7 * r0, std::min(2.2 * r0, hole.d * s / 2));
            out.circle(cx + hole.x * s, cy + hole.y * s, r, hole.side == "A", 0.18);
            continue;
        }
        const double m = std::max(1.0, std::min(2.5, hole.depth * s));
        const double along = hole.x * s;
        if (hole.side == "L1")
            out.line(cx + along, cy + Wp, cx + along, cy + Wp - m, 0.35);
        else if (hole.side == "L2")
            out.line(cx + along, cy, cx + along, cy + m, 0.35);
        else if (hole.side == "W1")
            out.line(cx, cy + along, cx + m, cy + along, 0.35);
        else if (hole.side == "W2")
            out.line(cx + Lp, cy + along, cx + Lp - m, cy + along, 0.35);
    }

    const double fw = std::max(1.5, std::min(2.4, 0.28 * Wp));
    if (Wp > 2.6 * fw && Lp > measure(word, fw, true) + 2)
        out.text(cx + Lp / 2, cy + Wp / 2 - 0.35 * fw + (F.grain ? 0.55 * fw : 0), word, fw, true, "middle");
    if (F.grain && Lp > 6) {
        const double ya = Wp > 2.6 * fw ? cy + Wp / 2 - 0.8 * fw : cy + Wp / 2;
        const double tip = cx + 0.8 * Lp;
        out.line(cx + 0.2 * Lp, ya, tip, ya, 0.2);
        out.triangle({tip, ya}, {tip - 1, ya + 0.5}, {tip - 1, ya - 0.5});
    }
}

void drawSheetMap(LayoutBuilder& out, const Box& box, const SheetMap& map)
{
    const double s = std::min((box.w - 1.2) / map.L, (box.h - 1.2) / map.W);
    if (!(s > 0) || !std::isfinite(s)) return;
    const double sx = box.x + (box.w - map.L * s) / 2, sy = box.y + (box.h - map.W * s) / 2;
    out.rect(sx, sy, map.L * s, map.W * s, false, 0.25);
    for (std::size_t i = 0; i < map.rects.size(); ++i) {
        const SheetRect& r = map.rects[i];
        const bool me = static_cast<int>(i) == map.me;
        out.rect(sx + r.x * s, sy + r.y * s, r.w * s, r.h * s, me, me ? std::nullopt : std::optional<double>(0.12));
    }
}

} // namespace kamuro::part_label_detail
