// Fields laid onto a label, and the shapes of label files as fields.
//
// An upright lay-down (the common case) goes byte by byte: each label byte
// takes the eight field dots that land on it, shifted out of two field bytes.
// A turned one goes over the field's black dots only, skipping white bytes.
//
// Shapes are drawn row by row as spans: a row of a shape is its outer span
// less its inner span (the hole of the border), both exact for the dot
// centres on that row, written with whole bytes.

#include "printer/reader_drawing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "core/failure.h"
#include "printer/printer_reader.h"

namespace kamuro::reading {

namespace {

// Which local axis drives a label axis, and in which sense: label = origin
// + sign * local.
struct Axis {
    bool fromU;
    int sign;
};
struct TurnAxes {
    Axis x, y;
};

TurnAxes axesOf(Turn turn)
{
    switch (turn) {
    case Turn::Right: return {{false, -1}, {true, 1}};
    case Turn::Inverted: return {{true, -1}, {false, -1}};
    case Turn::Left: return {{false, 1}, {true, -1}};
    case Turn::None: break;
    }
    return {{true, 1}, {false, 1}};
}

// The local coordinates c in [0, size) whose label coordinate origin + sign * c
// lies in [0, side): a half-open range, empty when first >= last.
struct Range {
    std::int64_t first, last;
};
Range landing(std::int64_t origin, int sign, std::int64_t size, std::int64_t side)
{
    // sign +1: -origin <= c < side - origin; sign -1: origin - side < c <= origin.
    const std::int64_t lo = sign > 0 ? satMul(origin, -1) : satAdd(satAdd(origin, -side), 1);
    const std::int64_t hi = sign > 0 ? satAdd(side, satMul(origin, -1)) : satAdd(origin, 1);
    return {std::max<std::int64_t>(lo, 0), std::min(hi, size)};
}

constexpr std::uint8_t inkByte(std::uint8_t label, std::uint8_t dots, Ink ink)
{
    switch (ink) {
    case Ink::Reverse: return static_cast<std::uint8_t>(label ^ dots);
    case Ink::White: return static_cast<std::uint8_t>(label & ~dots);
    case Ink::Black: break;
    }
    return static_cast<std::uint8_t>(label | dots);
}

// Field columns [u0, u1) of rows [v0, v1) at label (x + u, y + v). Label
// byte b takes the field's dots from column 8 b - x on: the same shift for
// every byte of a row, out of field bytes i and i + 1 (white past the row).
template <Ink kInk>
void layUpright(MonoBitmap& label, const MonoBitmap& field, std::int64_t x, std::int64_t y, Range u, Range v)
{
    const auto x0 = static_cast<int>(x + u.first), x1 = static_cast<int>(x + u.last);
    const int firstByte = x0 >> 3, lastByte = (x1 - 1) >> 3;
    const auto head = static_cast<std::uint8_t>(0xFFu >> (x0 & 7));
    const auto tail = static_cast<std::uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));
    // Column 8 firstByte - x lies in [-7, field.w): its byte, and where in it.
    const std::int64_t start = std::int64_t{firstByte} * 8 - x;
    const std::int64_t startByte = start >= 0 ? start / 8 : -1;
    const int shift = static_cast<int>(start - startByte * 8);
    const auto rowBytes = static_cast<std::int64_t>(field.row);
    for (std::int64_t r = v.first; r < v.last; ++r) {
        const std::uint8_t* source = field.data.data() + static_cast<std::size_t>(r) * field.row;
        std::uint8_t* line = label.data.data() + static_cast<std::size_t>(y + r) * label.row;
        std::int64_t i = startByte;
        unsigned high = i >= 0 ? source[i] : 0u;
        for (int b = firstByte; b <= lastByte; ++b) {
            ++i;
            const unsigned low = i < rowBytes ? source[i] : 0u;
            auto dots = static_cast<std::uint8_t>(((high << 8) | low) >> (8 - shift));
            high = low;
            if (b == firstByte) dots &= head;
            if (b == lastByte) dots &= tail;
            line[b] = inkByte(line[b], dots, kInk);
        }
    }
}

// The black dots of field columns [u0, u1) and rows [v0, v1), one by one:
// along a field row the label dot moves one step down, up, left or right.
void layTurned(MonoBitmap& label, const MonoBitmap& field, Frame frame, Range u, Range v, Ink ink)
{
    const TurnAxes axes = axesOf(frame.turn);
    const std::int64_t stepX = axes.x.fromU ? axes.x.sign : 0, stepY = axes.y.fromU ? axes.y.sign : 0;
    for (std::int64_t r = v.first; r < v.last; ++r) {
        const std::uint8_t* source = field.data.data() + static_cast<std::size_t>(r) * field.row;
        // Where column 0 of this row would land (off the label, maybe).
        const std::int64_t rowX = frame.x + (axes.x.fromU ? 0 : axes.x.sign * r);
        const std::int64_t rowY = frame.y + (axes.y.fromU ? 0 : axes.y.sign * r);
        for (std::int64_t k = u.first / 8; k <= (u.last - 1) / 8; ++k) {
            unsigned byte = source[k];
            if (k == u.first / 8) byte &= 0xFFu >> (u.first & 7);
            if (k == (u.last - 1) / 8) byte &= 0xFFu << (7 - ((u.last - 1) & 7));
            for (; byte != 0; byte &= ~(0x80u >> std::countl_zero(static_cast<std::uint8_t>(byte)))) {
                const std::int64_t c = k * 8 + std::countl_zero(static_cast<std::uint8_t>(byte));
                const std::int64_t x = rowX + stepX * c, y = rowY + stepY * c;
                std::uint8_t& at =
                    label.data[static_cast<std::size_t>(y) * label.row + static_cast<std::size_t>(x >> 3)];
                at = inkByte(at, static_cast<std::uint8_t>(0x80u >> (x & 7)), ink);
            }
        }
    }
}

std::int64_t atLeastOne(std::int64_t value) { return std::max<std::int64_t>(value, 1); }

// A shape's dots on one row: [outer) less [inner), each half-open; an empty
// inner span (first >= last) leaves the outer whole.
struct RowSpans {
    int outerFirst, outerLast;
    int innerFirst, innerLast;
};

void setSpan(std::uint8_t* line, int first, int last)
{
    if (first < last) setRowDots(line, first, last);
}

// Draws row after row of `rows(y)` into the field.
template <class Rows>
void drawRows(MonoBitmap& field, Rows rows)
{
    for (int y = 0; y < field.h; ++y) {
        const RowSpans s = rows(y);
        std::uint8_t* line = field.data.data() + static_cast<std::size_t>(y) * field.row;
        if (s.innerFirst >= s.innerLast) {
            setSpan(line, s.outerFirst, s.outerLast);
            continue;
        }
        setSpan(line, s.outerFirst, std::min(s.innerFirst, s.outerLast));
        setSpan(line, std::max(s.innerLast, s.outerFirst), s.outerLast);
    }
}

// The dots whose centres x + 0.5 lie in [left, right], clamped to [0, w).
RowSpans centresWithin(double left, double right, int w)
{
    const double first = std::ceil(left - 0.5), last = std::floor(right - 0.5) + 1;
    const int a = static_cast<int>(std::clamp(first, 0.0, static_cast<double>(w)));
    const int b = static_cast<int>(std::clamp(last, 0.0, static_cast<double>(w)));
    return {a, b, 0, 0};
}

// The span of a rounded rectangle [x0, x1] x [y0, y1] with corner radius r
// on the scan line at height yc; empty (first >= last) off its rows.
RowSpans roundedSpan(double x0, double y0, double x1, double y1, double r, double yc, int w)
{
    if (yc < y0 || yc > y1 || x0 >= x1) return {0, 0, 0, 0};
    double inset = 0;
    const double fromEdge = std::min(yc - y0, y1 - yc);
    if (fromEdge < r) {
        const double d = r - fromEdge;
        inset = r - std::sqrt(std::max(r * r - d * d, 0.0));
    }
    return centresWithin(x0 + inset, x1 - inset, w);
}

// The span of an ellipse of half axes a, b about (cx, cy) at height yc.
RowSpans ellipseSpan(double cx, double cy, double a, double b, double yc, int w)
{
    const double q = (yc - cy) / b;
    if (a <= 0 || b <= 0 || q < -1 || q > 1) return {0, 0, 0, 0};
    const double half = a * std::sqrt(1 - q * q);
    return centresWithin(cx - half, cx + half, w);
}

RowSpans ring(RowSpans outer, RowSpans inner)
{
    return {outer.outerFirst, outer.outerLast, inner.outerFirst, inner.outerLast};
}

} // namespace

Frame boxFrame(std::int64_t left, std::int64_t top, Turn turn, std::int64_t w, std::int64_t h)
{
    const std::int64_t right = satAdd(left, satAdd(h, -1)), bottom = satAdd(top, satAdd(h, -1));
    switch (turn) {
    case Turn::Right: return {right, top, turn};
    case Turn::Inverted: return {satAdd(left, satAdd(w, -1)), bottom, turn};
    case Turn::Left: return {left, satAdd(top, satAdd(w, -1)), turn};
    case Turn::None: break;
    }
    return {left, top, turn};
}

void layDown(MonoBitmap& label, const MonoBitmap& field, Frame frame, Ink ink, ReadBudget& budget)
{
    const TurnAxes axes = axesOf(frame.turn);
    // The field's columns (u) and rows (v) that land on the label.
    const std::int64_t uSide = axes.x.fromU ? label.w : label.h, vSide = axes.x.fromU ? label.h : label.w;
    const Axis uAxis = axes.x.fromU ? axes.x : axes.y, vAxis = axes.x.fromU ? axes.y : axes.x;
    const std::int64_t uOrigin = axes.x.fromU ? frame.x : frame.y, vOrigin = axes.x.fromU ? frame.y : frame.x;
    const Range u = landing(uOrigin, uAxis.sign, field.w, uSide);
    const Range v = landing(vOrigin, vAxis.sign, field.h, vSide);
    if (u.first >= u.last || v.first >= v.last) return;
    budget.chargeDrawing((u.last - u.first) * (v.last - v.first));
    if (label.data.empty() || field.data.empty()) return;
    if (frame.turn != Turn::None)
        layTurned(label, field, frame, u, v, ink);
    else if (ink == Ink::Black)
        layUpright<Ink::Black>(label, field, frame.x, frame.y, u, v);
    else if (ink == Ink::Reverse)
        layUpright<Ink::Reverse>(label, field, frame.x, frame.y, u, v);
    else
        layUpright<Ink::White>(label, field, frame.x, frame.y, u, v);
}

MonoBitmap fieldImage(std::int64_t w, std::int64_t h, ReadBudget& budget)
{
    w = std::max<std::int64_t>(w, 0);
    h = std::max<std::int64_t>(h, 0);
    if (w > reader_limits::kMaxSide || h > reader_limits::kMaxSide || w * h > reader_limits::kMaxImageDots)
        throw Failure("printer file: a field of " + std::to_string(w) + "x" + std::to_string(h) + " dots is too large");
    budget.chargeDrawing(w * h);
    return MonoBitmap(static_cast<int>(w), static_cast<int>(h));
}

MonoBitmap boxField(std::int64_t w, std::int64_t h, std::int64_t t, int rounding, ReadBudget& budget)
{
    t = atLeastOne(t);
    const double shorter = static_cast<double>(std::min(std::max(w, t), std::max(h, t)));
    return roundedBoxField(w, h, t, std::clamp(rounding, 0, 8) * shorter / 16, budget);
}

MonoBitmap roundedBoxField(std::int64_t w, std::int64_t h, std::int64_t t, double radius, ReadBudget& budget)
{
    t = atLeastOne(t);
    w = std::max(w, t);
    h = std::max(h, t);
    MonoBitmap field = fieldImage(w, h, budget);
    const double W = static_cast<double>(w), H = static_cast<double>(h), T = static_cast<double>(t);
    const double r = std::clamp(radius, 0.0, std::min(W, H) / 2);
    const bool hollow = 2 * t < w && 2 * t < h;
    drawRows(field, [&](int y) {
        const double yc = y + 0.5;
        const RowSpans outer = roundedSpan(0, 0, W, H, r, yc, field.w);
        if (!hollow) return outer;
        return ring(outer, roundedSpan(T, T, W - T, H - T, std::max(r - T, 0.0), yc, field.w));
    });
    return field;
}

MonoBitmap ellipseField(std::int64_t w, std::int64_t h, std::int64_t t, ReadBudget& budget)
{
    t = atLeastOne(t);
    w = std::max(w, t);
    h = std::max(h, t);
    MonoBitmap field = fieldImage(w, h, budget);
    const double a = static_cast<double>(w) / 2, b = static_cast<double>(h) / 2, T = static_cast<double>(t);
    const bool hollow = 2 * t < w && 2 * t < h;
    drawRows(field, [&](int y) {
        const double yc = y + 0.5;
        const RowSpans outer = ellipseSpan(a, b, a, b, yc, field.w);
        if (!hollow) return outer;
        return ring(outer, ellipseSpan(a, b, a - T, b - T, yc, field.w));
    });
    return field;
}

MonoBitmap diagonalField(std::int64_t w, std::int64_t h, std::int64_t t, Lean lean, ReadBudget& budget)
{
    t = atLeastOne(t);
    w = std::max(w, t);
    h = atLeastOne(h);
    MonoBitmap field = fieldImage(w, h, budget);
    // The run's start moves evenly from one side to the other, row by row.
    const double travel = static_cast<double>(w - t), steps = static_cast<double>(std::max<std::int64_t>(h - 1, 1));
    drawRows(field, [&](int y) {
        const double along = lean == Lean::Left ? y : static_cast<double>(h - 1 - y);
        const auto first = static_cast<int>(std::lround(travel * along / steps));
        return RowSpans{first, first + static_cast<int>(t), 0, 0};
    });
    return field;
}

} // namespace kamuro::reading
