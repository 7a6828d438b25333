#include "part_label.h"

#include <algorithm>
#include <ctime>
#include <numeric>

#include "code128.h"
#include "core/failure.h"
#include "core/text.h"
#include "part_label_detail.h"
#include "qr.h"

// KAMURO_PORTAL_ORIGIN comes from the build (CMake cache variable).

namespace kamuro {

namespace {

using namespace part_label_detail;

// The label's zones, fixed by its size.
struct Zones {
    double a = 0, b = 0; // width, height
    bool compact = false;
    double p = 0;          // band along each edge
    double Z = 0, K = 0;   // content box: left, bottom
    double Hc = 0, Bc = 0; //              width, height
};

Zones zonesOf(const std::string& sizeText)
{
    std::optional<std::pair<double, double>> size = parseLabelSize(sizeText);
    if (!size) throw Failure("label size \"" + sizeText + "\" is not WIDTHxHEIGHT in mm");
    Zones z;
    std::tie(z.a, z.b) = *size;
    double shorter = std::min(z.a, z.b);
    z.compact = shorter < 45;
    z.p = z.compact ? 2.7 : shorter >= 65 ? 3.6 : 3.1;
    z.Z = z.K = z.p;
    z.Hc = z.a - 2 * z.p;
    z.Bc = z.b - 2 * z.p;
    return z;
}

// Each edge's text reads from outside the label along its own edge,
// centred on it: the bold length, then the band and holes.
void addEdgeText(LayoutBuilder& out, const Zones& z, const PartLabelData& F, const std::string& side,
                 const LabelTexts& t, const MeasureFn& measure)
{
    const bool alongL = side == "L1" || side == "L2";
    const double room = (alongL ? z.a : z.b) - 2 * z.p - 0.6;
    const double base = 0.72 * z.p;
    const std::string prefix = side == "L2" ? "↔L " : "";

    EdgeText et = edgeText(F, side, t, z.compact);
    std::string line = prefix + et.size + " · " + et.rest;
    if (measure(line, base, false) > room && !z.compact) {
        et = edgeText(F, side, t, true);
        line = prefix + et.size + " · " + et.rest;
    }
    const double g = fitFontSize(measure, line, base, room, false);
    const std::string head = prefix + et.size + " · ";
    const double headWidth = measure(head, g, true);
    const std::string tail = fitText(measure, et.rest, g, room - headWidth, false);
    const double total = headWidth + measure(tail, g, false);

    struct Placement {
        int rot;
        Point centre;
        Point dir;
    };
    const Placement place = side == "L2"   ? Placement{0, {z.a / 2, 0.3 * z.p}, {1, 0}}
                            : side == "L1" ? Placement{180, {z.a / 2, z.b - 0.3 * z.p}, {-1, 0}}
                            : side == "W1" ? Placement{270, {0.3 * z.p, z.b / 2}, {0, -1}}
                                           : Placement{90, {z.a - 0.3 * z.p, z.b / 2}, {0, 1}};
    const Point start{place.centre.x - place.dir.x * total / 2, place.centre.y - place.dir.y * total / 2};
    out.text(start.x, start.y, head, g, true, "", place.rot);
    out.text(start.x + place.dir.x * headWidth, start.y + place.dir.y * headWidth, tail, g, false, "", place.rot);
}

// The corner where the part's measurements start.
void addZeroCorner(LayoutBuilder& out, const Zones& z, bool back)
{
    const double m = 0.85 * z.p, i = 0.45, size = std::max(1.5, 0.55 * z.p);
    if (!back) {
        out.line(i, i, i + m, i, 0.4);
        out.line(i, i, i, i + m, 0.4);
        out.text(i + 0.55, i + 0.5, "0", size, true);
    } else {
        out.line(i, z.b - i, i + m, z.b - i, 0.4);
        out.line(i, z.b - i, i, z.b - i - m, 0.4);
        out.text(i + 0.55, z.b - i - 0.5 - 0.75 * size, "0", size, true);
    }
}

// Points toward the banded long edge, L1 before L2, judged on the part as
// it is (not mirrored).
void addBandArrow(LayoutBuilder& out, const Zones& z, const PartLabelData& P, bool back)
{
    std::string reference = P.edges.L1 ? "L1" : P.edges.L2 ? "L2" : "";
    if (reference.empty()) return;
    const double A = 0.8 * z.p;
    const bool up = (reference == "L1") != back;
    if (up) {
        const double x0 = back ? z.a - 0.5 - A : 0.5, y = z.b - z.p + 0.4;
        out.triangle({x0, y}, {x0 + A, y}, {x0 + A / 2, y + 0.8 * A});
    } else {
        const double x1 = back ? 0.5 : z.a - 0.5 - A, y = z.p - 0.4;
        out.triangle({x1, y}, {x1 + A, y}, {x1 + A / 2, y - 0.8 * A});
    }
}

// The barcode across the bottom of the content box; returns its bar height.
double addBarcode(LayoutBuilder& out, LabelLayout& layout, const Zones& z, const std::string& data)
{
    const std::vector<int> modules = code128Modules(data);
    const double I = std::accumulate(modules.begin(), modules.end(), 0.0);
    double q = std::min(0.33, z.Hc / (I + 20));
    if (q < 0.25) q = std::min(0.25, z.Hc / I);
    const double G = z.compact ? 4.2 : std::min(7.0, 0.16 * z.Bc);
    double x = z.Z + (z.Hc - I * q) / 2;
    const double foot = z.K + 0.2;
    layout.codes.bar = BarcodePlacement{x, foot, I * q, G, q, data};
    layout.module = q;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (i % 2 == 0) out.rect(x, foot, modules[i] * q, G, true, std::nullopt, "bar");
        x += modules[i] * q;
    }
    return G;
}

// Splits at a dash with white space on both sides.
std::vector<std::string> splitAtDash(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0, at = 0;
    const std::string dash = " — ";
    while ((at = text.find(dash, start)) != std::string::npos) {
        pieces.push_back(text.substr(start, at - start));
        start = at + dash.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The warning box for a part that is nearly square; returns the new top.
double addSquareWarning(LayoutBuilder& out, const Zones& z, const PartLabelData& F, const LabelTexts& t,
                        const MeasureFn& measure, double top)
{
    std::vector<std::string> pieces = splitAtDash(squareText(t, formatMm(F.L), formatMm(F.W)));
    const std::string headline = pieces[0];
    const std::string second = pieces.size() > 1 ? pieces[1] : "";
    const double U = z.compact ? 6 : 7.4;
    const double y0 = top - U;
    const double width = z.Hc - 1.5;
    out.rect(z.Z, y0, z.Hc, U, false, 0.45);
    const double g1 = fitFontSize(measure, headline, 0.5 * U, width, true);
    out.text(z.Z + z.Hc / 2, y0 + U - 0.6 - 0.78 * g1, fitText(measure, headline, g1, width, true), g1, true, "middle");
    if (!second.empty()) {
        const double g2 = fitFontSize(measure, second, 0.32 * U, width, true);
        out.text(z.Z + z.Hc / 2, y0 + 0.75, fitText(measure, second, g2, width, true), g2, true, "middle");
    }
    return y0 - 0.6;
}

// The QR symbol in the top-right corner of the middle area; returns its side.
double addQr(LayoutBuilder& out, LabelLayout& layout, const Zones& z, const std::string& data, double Q, double J)
{
    const QrMatrix matrix = qrMatrix(data);
    const int n = matrix.n;
    const double S = std::min(J, z.Hc * (z.compact ? 0.33 : 0.3));
    const double u = S / n;
    const double x0 = z.Z + z.Hc - S, y0 = Q + J - S;
    layout.codes.qr = QrPlacement{x0, y0, S, n, data};
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (matrix.dark(r, c)) out.rect(x0 + c * u, y0 + (n - 1 - r) * u, u, u, true, std::nullopt, "qr");
    return S;
}

struct TextLine {
    std::string text;
    bool bold = false;
    double factor = 1;
};

std::vector<TextLine> textLines(const PartLabelData& P, const LabelTexts& t, bool compact)
{
    const bool square = P.orient && P.orient->square;
    const bool free = P.orient && P.orient->free;

    std::string first = "№" + P.order + " · " + std::to_string(P.pos) + "/" + std::to_string(P.total);
    if (P.qty > 1) first += " · " + t.piece(P.piece, P.qty);
    if (P.redo) first += " · " + t.redo;
    std::string sizes = formatMm(P.L) + "×" + formatMm(P.W) + "×" + formatMm(P.T);
    if (free && !square) sizes += " · " + freeText(t);

    std::string place;
    bool placeBold = false;
    if (P.spot) {
        place = spotText(t, P.spot->sheet, P.spot->idx, P.spot->of) + " · " + P.date;
        placeBold = true;
    } else {
        if (!P.sheets.empty()) {
            std::vector<std::string> numbers;
            for (int s : P.sheets) numbers.push_back(std::to_string(s));
            place = t.sheet + " " + join(numbers, ",") + " · ";
        }
        place += P.date;
    }
    std::string route;
    if (!P.route.empty()) {
        std::vector<std::string> names;
        for (const std::string& id : P.route) names.push_back(t.station(id));
        route = "→ " + join(names, compact ? "→" : " → ");
    }

    std::vector<TextLine> lines = {
        {first, true},
        {P.part, true},
        {sizes, true, 1.15},
        {free && square ? freeText(t) : "", true},
        {P.material},
        {t.item + std::to_string(P.itemNo) + " " + P.item},
        {P.client},
        {place, placeBold},
        {route},
        {faceHolesText(P, t, compact)},
    };
    std::erase_if(lines, [](const TextLine& l) { return l.text.empty(); });
    return lines;
}

void addDrawings(LayoutBuilder& out, const Box& box, const Zones& z, const PartLabelData& F, bool back,
                 const LabelTexts& t, const MeasureFn& measure)
{
    const std::string word = back ? backText(t) : t.front;
    if (F.spot && !z.compact && box.w > 8 && box.h > 8) {
        if (box.w > box.h) {
            drawPartOutline(out, {box.x, box.y, 0.6 * box.w - 0.5, box.h}, F, word, measure);
            drawSheetMap(out, {box.x + 0.6 * box.w, box.y, 0.4 * box.w, box.h}, F.spot->map);
        } else {
            drawPartOutline(out, {box.x, box.y + 0.4 * box.h + 0.5, box.w, 0.6 * box.h - 0.5}, F, word, measure);
            drawSheetMap(out, {box.x, box.y, box.w, 0.4 * box.h}, F.spot->map);
        }
        return;
    }
    drawPartOutline(out, box, F, word, measure);
}

} // namespace

LabelLayout layoutPartLabel(const PartLabelData& P, const std::string& sizeText, const LabelTexts& t,
                            const MeasureFn& measure)
{
    const Zones z = zonesOf(sizeText);
    const bool back = P.face == "B";
    const PartLabelData F = back ? flipToFaceB(P) : P;

    LabelLayout layout;
    layout.w = z.a;
    layout.h = z.b;
    layout.compact = z.compact;
    LayoutBuilder out(layout);

    for (const char* side : {"L1", "L2", "W1", "W2"}) addEdgeText(out, z, F, side, t, measure);
    addZeroCorner(out, z, back);
    addBandArrow(out, z, P, back);
    const double G = addBarcode(out, layout, z, F.barcode);

    double top = z.K + z.Bc;
    if (F.orient && F.orient->square) top = addSquareWarning(out, z, F, t, measure, top);

    const double Q = z.K + G + 0.8;
    const double J = top - Q;
    const double S = addQr(out, layout, z, F.qr, Q, J);

    // The text lines share the middle area left of the QR symbol; on a tall
    // label the drawing goes under them, else into a column on their left.
    const std::vector<TextLine> lines = textLines(P, t, z.compact);
    const double X = z.Hc - S - 1;
    const bool tall = !z.compact && J > 34;
    const double D = tall ? std::min(0.42 * J, 22.0) : 0;
    const double v = std::min(z.compact ? 2.35 : 2.9, (J - D) / static_cast<double>(lines.size()));
    const double k = 0.78 * v;
    const double xt = tall ? z.Z : z.Z + std::min(0.38 * X, J) + 1;
    const double Wt = tall ? X : X - (xt - z.Z);
    double y = Q + J - k;
    for (const TextLine& line : lines) {
        const double g = fitFontSize(measure, line.text, k * line.factor, Wt, line.bold);
        out.text(xt, y, fitText(measure, line.text, g, Wt, line.bold), g, line.bold);
        y -= v;
    }

    const Box box = tall ? Box{z.Z, Q, X, D} : Box{z.Z, Q, xt - z.Z - 1, J};
    addDrawings(out, box, z, F, back, t, measure);
    return layout;
}

std::string todayDayMonth()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d", local.tm_mday, local.tm_mon + 1);
    return text;
}

LabelLayout testLabel(const std::string& sizeText, const LabelFonts& fonts, const std::string& code,
                      const std::string& date)
{
    PartLabelData part;
    part.qr = std::string(KAMURO_PORTAL_ORIGIN) + "/kamuro/app/?p=" + code;
    part.barcode = part.code = code;
    part.order = "0";
    part.client = "Пробная этикетка";
    part.item = "KAMURO Цех";
    part.itemNo = 1;
    part.part = "Пробная деталь";
    part.L = 600;
    part.W = 400;
    part.T = 16;
    part.material = "ЛДСП 16 — проверка печати";
    part.grain = true;
    part.edges.L1 = EdgeBand{"Кромка ПВХ 2×19", 2, "#ccc"};
    part.edges.L2 = EdgeBand{"Кромка ПВХ 0,4×19", 0.4, "#ccc"};
    part.holes = {{"W1", 100, 8, 8, 30, false, "dowel"}, {"A", 22, 100, 35, 12, false, "hinge"}};
    part.sheets = {1};
    part.route = {"saw", "edge", "drill", "assembly"};
    part.date = date;
    MeasureFn measure = [&fonts](std::string_view text, double size, bool bold) {
        return measureText(fonts, text, size, bold);
    };
    return stripModuleRects(layoutPartLabel(part, sizeText, systemLabelTexts(), measure));
}

} // namespace kamuro
