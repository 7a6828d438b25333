#pragma once
// The layout's two codes placed on the printer's dot grid with whole-dot
// modules, and drawing them into a bitmap.

#include <optional>
#include <string>
#include <string_view>

#include "label_layout.h"
#include "mono_bitmap.h"

namespace kamuro {

struct QrDots {
    int x = 0, y = 0; // top-left corner, dots, y downward
    int m = 1;        // module size, 1 ... 10 dots
    std::string data;
};

struct BarcodeDots {
    int x = 0, y = 0; // left edge of the first bar, top of the bars
    int h = 0;        // bar height, dots
    int md = 1;       // module width, at least 1 dot
    std::string data;
};

struct NativeCodePlacement {
    std::optional<QrDots> qr;
    std::optional<BarcodeDots> bar;
};

// Places the layout's codes at `dotsPerMm`. Throws Failure for barcode data
// that Code 128 cannot hold.
NativeCodePlacement nativeCodePlacement(const LabelLayout& layout, int dotsPerMm);

// Draws the QR symbol of `text` with m x m dot modules; returns its side.
// Positions are computed in 64 bits; a side beyond int saturates.
int drawQr(MonoBitmap& bitmap, int x, int y, int m, std::string_view text);
// Draws the Code 128 symbol of `text`; returns its width in dots (modules
// times md, saturated to int). Throws Failure as code128Values does.
int drawCode128(MonoBitmap& bitmap, int x, int y, int height, int md, std::string_view text);

} // namespace kamuro
