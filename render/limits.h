#pragma once
// Every cap that protects the renderer from layouts that arrive from the
// network. Checked before anything is allocated.

#include <cstddef>

namespace kamuro::limits {

// Largest label side a layout may ask for. 1000 mm at 12 dots/mm is
// 12,000 dots, so the largest bitmap is 18 MB.
inline constexpr double kMaxLabelSideMm = 1000.0;

// Polygon points one label may produce in total (text outlines, strokes,
// circles). A dense 100 x 70 mm label stays below 100,000.
inline constexpr std::size_t kMaxDrawingPoints = 2'000'000;
inline constexpr const char* kTooComplexMessage = "layout: the drawing is too complex to print";

// Positions and sizes in dots are clamped to this magnitude before they are
// turned into integers; anything this far out lies off every label.
inline constexpr double kMaxDotCoordinate = 1.0e9;

} // namespace kamuro::limits
