#pragma once
// What a label job may ask the printer to print, checked on its layouts
// before anything is drawn: a drawing costs time and memory with its dots,
// and an 11 KB job of large labels would take minutes and gigabytes.

#include <vector>

#include "engine/workshop_config.h"
#include "render/label_layout.h"

namespace kamuro {

// Throws Failure with a Russian text when a label is wider both ways than
// any label printer prints (limits::kMaxLabelWidthMm), or when the labels
// together are more dots than limits::kMaxJobDots at the printer's density.
// Dots are counted as the printer file is drawn: each layout once, as the
// printer makes the copies. A PDF is drawn as vectors, not dots: only its
// labels' width counts.
void refuseOversizedLabels(const std::vector<LabelLayout>& layouts, const PrinterEntry& printer);

} // namespace kamuro
