#pragma once
// Every cap that protects the renderer from layouts that arrive from the
// network. Checked before anything is allocated.

#include <cstddef>

namespace kamuro::limits {

// Largest label side a layout may ask for. 1000 mm at 12 dots/mm is
// 12,000 dots, so the largest bitmap is 18 MB.
inline constexpr double kMaxLabelSideMm = 1000.0;

// The widest print of a label printer: 8.5 in (216 mm), the widest head of
// the industrial models (Zebra's 220 series; most print 4 or 6 in).
// A label fits across it one way or the other, or no label printer prints
// it; along the feed kMaxLabelSideMm holds.
inline constexpr double kMaxLabelWidthMm = 216.0;

// Dots one label job may draw, all labels together at the printer's
// density. The printer file is drawn, kept and sent whole, at a bit per dot
// before compression: 2 billion dots are 250 MB, room for 10,000 labels of
// 58 x 40 mm at 203 dpi or 1,980 of 100 x 70 mm at 300 dpi, several times a
// workshop's largest order (a few hundred parts), while 100 labels of
// 216 x 1000 mm at 300 dpi (3.1 billion) are refused before any is drawn.
inline constexpr double kMaxJobDots = 2.0e9;

// Polygon points one label may produce in total (text outlines, strokes,
// circles). A dense 100 x 70 mm label stays below 100,000.
inline constexpr std::size_t kMaxDrawingPoints = 2'000'000;
inline constexpr const char* kTooComplexMessage = "layout: the drawing is too complex to print";

// Positions and sizes in dots are clamped to this magnitude before they are
// turned into integers; anything this far out lies off every label.
inline constexpr double kMaxDotCoordinate = 1.0e9;

// Bytes of data one barcode symbol of a label file may carry: the most any
// symbology holds (QR Code version 40 at level L, 7,089 digits). Longer
// data is refused before the symbol library sees it.
inline constexpr std::size_t kMaxSymbolDataBytes = 7'089;

} // namespace kamuro::limits
