#pragma once
// The part label: a scale map of a cut panel with its edge bands and holes
// along the label's edges, the part's data in the middle, a drawing of the
// panel, a Code 128 barcode and a QR symbol. The bottom edge of the label
// stands for the panel's edge L2, the top for L1, the left for W1 and the
// right for W2 (face A; face B is mirrored).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fonts.h"
#include "label_layout.h"

namespace kamuro {

struct EdgeBand {
    std::string name;     // as the workshop knows it, e.g. "Кромка ПВХ 2×19"
    double thickness = 0; // mm
    std::string color;    // for screens; not drawn
};

struct PartHole {
    std::string side;    // "A", "B", "L1", "L2", "W1", "W2"
    double x = 0, y = 0; // mm; see the label's drawing rules
    double d = 0;        // diameter, mm
    double depth = 0;    // mm
    bool through = false;
    std::string kind; // "dowel", "confirmat", "hinge", "shelf_pin", "cam", other
};

struct SheetRect {
    double x = 0, y = 0, w = 0, h = 0;
};

struct SheetMap {
    double L = 0, W = 0; // sheet size, mm
    std::vector<SheetRect> rects;
    int me = -1; // index of this part in rects
};

struct SheetSpot {
    double sheet = 0; // sheet number
    double idx = 0;   // the part's number on that sheet
    double of = 0;    // parts on the sheet
    SheetMap map;
};

struct PartOrient {
    bool square = false; // L and W so close that the part can be turned by mistake
    bool free = false;   // orientation does not matter
};

struct PartEdges {
    std::optional<EdgeBand> L1, L2, W1, W2;
};

struct PartLabelData {
    std::string order; // written after "№"
    int pos = 1, total = 1;
    int piece = 1, qty = 1;
    bool redo = false;
    std::string part;
    double L = 0, W = 0, T = 0;
    std::string material;
    std::string item;
    int itemNo = 0;
    std::string client;
    std::string date;
    std::vector<int> sheets;
    std::vector<std::string> route; // station ids
    PartEdges edges;
    std::vector<PartHole> holes;
    bool grain = false;
    std::string face; // "B": laid out for the back face
    std::optional<PartOrient> orient;
    std::optional<SheetSpot> spot;
    std::string barcode; // printable ASCII, not empty
    std::string qr;
    std::string code; // not read by the layout
};

// The words of the label. The optional entries fall back to the defaults
// below when absent.
struct LabelTexts {
    std::string noEdge, dash, sheet, item, face, faceA, faceB, front, redo;
    std::function<std::string(int n, int q)> piece;
    std::function<std::string(const std::string& kind)> hole;
    std::function<std::string(const std::string& kind)> holeShort;
    std::function<std::string(const std::string& id)> station;
    std::function<std::string(const std::string& name)> edgeName;
    std::function<std::string(const std::string& L, const std::string& W)> square; // optional
    std::function<std::string(double sheet, double idx, double of)> spot;          // optional
    std::optional<std::string> free;                                               // optional
    std::optional<std::string> back;                                               // optional
};

// The system's Russian table.
const LabelTexts& systemLabelTexts();

struct HoleGroup {
    int n = 0;
    double d = 0;
    std::string kind;
    bool through = false;

    bool operator==(const HoleGroup&) const = default;
};

struct EdgeText {
    std::string size; // the edge's length
    std::string rest; // band · holes
};

// A length rounded to one decimal in its shortest form: 18.25 -> "18.3".
std::string formatMm(double mm);
// Holes of one side ("face": A and B) grouped by (d, kind, through), the
// largest diameter first; equal diameters keep their first appearance.
std::vector<HoleGroup> groupHoles(const std::vector<PartHole>& holes, const std::string& side);
EdgeText edgeText(const PartLabelData& part, const std::string& side, const LabelTexts& texts, bool shortForm);
std::string faceHolesText(const PartLabelData& part, const LabelTexts& texts, bool shortForm);
// The part as seen from its back face.
PartLabelData flipToFaceB(const PartLabelData& part);

// Lays out one part label of `sizeText` ("58x40"). Throws Failure for a size
// text that is not WIDTHxHEIGHT and for codes the encoders refuse.
LabelLayout layoutPartLabel(const PartLabelData& part, const std::string& sizeText, const LabelTexts& texts,
                            const MeasureFn& measure);

// Today's local date as "DD.MM".
std::string todayDayMonth();

// The printer test label: a fixed sample part with the QR address of the
// portal, without module rectangles (printers get their codes on whole dots
// or as their own commands).
LabelLayout testLabel(const std::string& sizeText, const LabelFonts& fonts, const std::string& code = "0000x000x1",
                      const std::string& date = todayDayMonth());

} // namespace kamuro
