#include "symbol_image.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/failure.h"

namespace kamuro {

namespace {

// A run of modules of one colour in a row.
struct Run {
    bool dark;
    int modules;
};

std::vector<Run> runsOf(const SymbolModules& symbol, int row)
{
    std::vector<Run> runs;
    for (int c = 0; c < symbol.width; ++c) {
        const bool dark = symbol.dark(row, c);
        if (runs.empty() || runs.back().dark != dark)
            runs.push_back({dark, 1});
        else
            ++runs.back().modules;
    }
    return runs;
}

// Dots of a run. In a two-width symbology every bar and space is narrow (1
// module) or wide (wideModules) and never merges with a neighbour of its
// colour, so each run is one element and can take the ratio asked for.
long long runDots(const Run& run, const SymbolModules& symbol, const SymbolScale& scale)
{
    if (scale.wideRatio > 0 && symbol.wideModules > 0 && run.modules == symbol.wideModules)
        return std::llround(scale.wideRatio * scale.moduleWidth);
    return static_cast<long long>(run.modules) * scale.moduleWidth;
}

long long rowDots(const SymbolModules& symbol, int row, const SymbolScale& scale)
{
    const int height = symbol.rowHeights[static_cast<std::size_t>(row)];
    if (height == 0) return scale.barHeight;
    if (symbol.shape == SymbolShape::Stacked && scale.rowHeight > 0) return scale.rowHeight;
    return static_cast<long long>(height) * scale.moduleWidth;
}

void checkScale(const SymbolScale& scale)
{
    if (scale.moduleWidth < 1)
        throw Failure("symbol: module width " + std::to_string(scale.moduleWidth) + " is out of range");
    if (scale.barHeight < 1)
        throw Failure("symbol: bar height " + std::to_string(scale.barHeight) + " is out of range");
    if (scale.rowHeight < 0)
        throw Failure("symbol: row height " + std::to_string(scale.rowHeight) + " is out of range");
    if (scale.wideRatio != 0 && !(scale.wideRatio >= 1 && scale.wideRatio <= 10))
        throw Failure("symbol: wide to narrow ratio " + std::to_string(scale.wideRatio) + " is out of range");
}

int checkedSide(long long dots)
{
    if (dots > INT_MAX) throw Failure("symbol: the image is too large");
    return static_cast<int>(dots);
}

} // namespace

MonoBitmap symbolImage(const SymbolModules& symbol, const SymbolScale& scale)
{
    checkScale(scale);
    if (symbol.width <= 0 || symbol.rows <= 0) return MonoBitmap(0, 0);
    long long width = 0;
    for (const Run& run : runsOf(symbol, 0)) width += runDots(run, symbol, scale);
    long long height = 0;
    for (int r = 0; r < symbol.rows; ++r) height += rowDots(symbol, r, scale);
    MonoBitmap image(checkedSide(width), checkedSide(height));

    // Each row is set once as a pattern and laid into its band of dots.
    RowPattern pattern(image.w);
    long long y = 0;
    for (int r = 0; r < symbol.rows; ++r) {
        pattern.clear();
        long long x = 0;
        for (const Run& run : runsOf(symbol, r)) {
            const long long dots = runDots(run, symbol, scale);
            if (run.dark) pattern.set(x, dots);
            x += dots;
        }
        const long long band = rowDots(symbol, r, scale);
        fillRows(image, y, band, pattern);
        y += band;
    }
    return image;
}

} // namespace kamuro
