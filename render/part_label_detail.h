#pragma once
// Pieces the part label's files share: the primitive builder, the words
// whose defaults apply when a table leaves them out, and the drawings.

#include <optional>
#include <string>
#include <vector>

#include "part_label.h"

namespace kamuro::part_label_detail {

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

// Appends primitives to a layout in painting order.
class LayoutBuilder {
public:
    explicit LayoutBuilder(LabelLayout& layout) : m_layout(layout) {}

    void text(double x, double y, std::string s, double size, bool bold, const std::string& anchor = "", int rot = 0);
    void line(double x1, double y1, double x2, double y2, double w, bool dash = false);
    void rect(double x, double y, double w, double h, bool fill, std::optional<double> lw, std::string k = "");
    void circle(double x, double y, double r, bool fill, std::optional<double> lw);
    void triangle(Point a, Point b, Point c);

private:
    LabelLayout& m_layout;
};

// The optional entries of a words table, or their defaults.
std::string squareText(const LabelTexts& t, const std::string& L, const std::string& W);
std::string spotText(const LabelTexts& t, double sheet, double idx, double of);
std::string freeText(const LabelTexts& t);
std::string backText(const LabelTexts& t);

std::string join(const std::vector<std::string>& parts, const std::string& separator);

// The panel to scale with its edges, holes, face word and grain; nothing in
// a box under 4 mm.
void drawPartOutline(LayoutBuilder& out, const Box& box, const PartLabelData& F, const std::string& word,
                     const MeasureFn& measure);
// The cutting sheet with every part on it, this one filled.
void drawSheetMap(LayoutBuilder& out, const Box& box, const SheetMap& map);

} // namespace kamuro::part_label_detail
