#include "engine/label_budget.h"

#include <algorithm>
#include <cmath>

#include "core/plural.h"
#include "core/text.h"
#include "engine/engine_errors.h"
#include "render/limits.h"
#include "render/rasterize.h"

namespace kamuro {

namespace {

// A decimal as Russian writes it: "58,5".
std::string russianDecimal(std::string text)
{
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

// An area in tenths of a square metre, "13,8 м²"; the caller rounds, so the
// text does not hang on how the C library rounds a half.
std::string squareMetres(double tenths)
{
    const auto whole = static_cast<long long>(tenths);
    return std::to_string(whole / 10) + "," + std::to_string(whole % 10) + " м²";
}

void refuseTooWide(const LabelLayout& layout)
{
    if (std::min(layout.w, layout.h) <= limits::kMaxLabelWidthMm) return;
    throw Failure("Этикетка слишком большая: " + russianDecimal(numberText(layout.w)) + " мм × " +
                  russianDecimal(numberText(layout.h)) + " мм — принтеры этикеток печатают не шире " +
                  russianDecimal(numberText(limits::kMaxLabelWidthMm)) + " мм");
}

// The label's bitmap as the rasterizer makes it: each side rounded to dots.
double labelDots(const LabelLayout& layout, int dotsPerMillimetre)
{
    return std::round(layout.w * dotsPerMillimetre) * std::round(layout.h * dotsPerMillimetre);
}

} // namespace

void refuseOversizedLabels(const std::vector<LabelLayout>& layouts, const PrinterEntry& printer)
{
    for (const LabelLayout& layout : layouts) refuseTooWide(layout);
    if (printer.conn.kind == ConnectionKind::Pdf) return;
    const int dpm = dotsPerMm(printer.profile.dpi);
    double dots = 0;
    for (const LabelLayout& layout : layouts) dots += labelDots(layout, dpm);
    if (dots <= limits::kMaxJobDots) return;
    const double dotsPerSquareMetre = double(dpm) * dpm * 1e6;
    throw Failure("Этикетки слишком большие: " + countOf(layouts.size(), kLabels) + ", всего " +
                  squareMetres(std::round(dots / dotsPerSquareMetre * 10)) + " — при " +
                  std::to_string(printer.profile.dpi) + " dpi одно задание печатает до " +
                  squareMetres(std::floor(limits::kMaxJobDots / dotsPerSquareMetre * 10)));
}

} // namespace kamuro
