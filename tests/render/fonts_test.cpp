#include "render/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "core/text.h"
#include "render/limits.h"

namespace kamuro {
namespace {

// Metrics of DejaVu Sans 2.37 (2048 units per em), read from its hmtx and
// glyf tables: advance widths, and the bounding box of "H" from its glyph
// header.
constexpr double kUpem = 2048;
constexpr double kHAdvance = 1540, kHxMin = 201, kHxMax = 1339, kHyMax = 1493;
constexpr double kAAdvance = 1401, kVxMax = 1384;

const char* const kEllipsis = "\xE2\x80\xA6";

struct Box {
    double minX, minY, maxX, maxY;
};

Box boundsOf(const std::vector<Polygon>& polygons)
{
    const double inf = std::numeric_limits<double>::infinity();
    Box box{inf, inf, -inf, -inf};
    for (const Polygon& polygon : polygons) {
        for (const Point& p : polygon) {
            box.minX = std::min(box.minX, p.x);
            box.minY = std::min(box.minY, p.y);
            box.maxX = std::max(box.maxX, p.x);
            box.maxY = std::max(box.maxY, p.y);
        }
    }
    return box;
}

double signedArea(const Polygon& polygon)
{
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

TextPrim textPrim(std::string s, double size, int rot = 0, std::string anchor = "", bool bold = false)
{
    TextPrim t;
    t.x = 10;
    t.y = 20;
    t.s = std::move(s);
    t.size = size;
    t.rot = rot;
    t.anchor = std::move(anchor);
    t.bold = bold;
    return t;
}

// Width 1 mm per UTF-16 unit per mm of size: "abcd" at size 3 is 12 mm.
double fakeMeasure(std::string_view text, double size, bool) { return static_cast<double>(utf16Length(text)) * size; }

TEST(FontMeasure, SumsAdvanceWidthsWithoutKerning)
{
    struct Case {
        const char* text;
        double size;
        bool bold;
        double expected;
    };
    const Case kCases[] = {
        {"", 5, false, 0},
        {" ", kUpem, false, 651},
        {"H", kUpem, false, kHAdvance},
        {"H", kUpem, true, 1714},
        {"0", 1, false, 1303 / kUpem},
        {"0", 1, true, 1425 / kUpem},
        {"HH", 3, false, 2 * kHAdvance / kUpem * 3},
        // "AV" is a kerned pair in DejaVu; the measured width ignores it.
        {"AV", kUpem, false, 2 * kAAdvance},
        {"\xD0\x96", kUpem, false, 2206}, // Ж
        {"\xD0\x96", kUpem, true, 2507},
        {"\xE2\x80\xA6", kUpem, false, 2048}, // …
        {"\xEE\x80\x80", kUpem, false, 1229}, // U+E000: the missing glyph
    };
    const LabelFonts& fonts = loadLabelFonts();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(measureText(fonts, c.text, c.size, c.bold), c.expected);
    }
}

TEST(FontMeasure, BoldIsWider)
{
    const LabelFonts& fonts = loadLabelFonts();
    for (const char* text : {"Label 123", "\xD0\xA8\xD0\xBA\xD0\xB0\xD1\x84", "W"}) {
        SCOPED_TRACE(text);
        EXPECT_GT(measureText(fonts, text, 3, true), measureText(fonts, text, 3, false));
    }
}

TEST(FontMeasure, LongAndOddInputs)
{
    const LabelFonts& fonts = loadLabelFonts();
    const std::string many(100'000, 'H');
    EXPECT_DOUBLE_EQ(measureText(fonts, many, kUpem, false), 100'000 * kHAdvance);
    EXPECT_TRUE(std::isnan(measureText(fonts, "H", std::nan(""), false)));
    EXPECT_EQ(measureText(fonts, "H", 1e308, false), kHAdvance / kUpem * 1e308);
    // Malformed UTF-8 shapes as U+FFFD and measures without failing.
    EXPECT_GT(measureText(fonts, "\xFF\xC0", 1, false), 0);
}

TEST(FontFitSize, ShrinksToFitButNotBelowFloor)
{
    struct Case {
        const char* text;
        double size, maxWidth, expected;
    };
    const double nan = std::nan("");
    const Case kCases[] = {
        {"abcd", 10, 30, 7.5},                       // 40 mm at size 10 -> fills 30 mm at 7.5
        {"abcd", 10, 10, 2.5}, {"abcd", 10, 4, 1.5}, // 1 would fill it, the floor is 1.5
        {"abcd", 10, 40, 10},                        // exactly fits
        {"abcd", 10, 50, 10},  {"abcd", 10, 6, 1.5}, // exactly the floor
        {"abcd", 10, 0, 1.5},  {"", 10, 0, 10},      {"abcd", 10, nan, 1.5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.maxWidth));
        EXPECT_DOUBLE_EQ(fitFontSize(fakeMeasure, c.text, c.size, c.maxWidth, false), c.expected);
    }
}

TEST(FontFitSize, FortyMillimetreText)
{
    // A text 40 mm wide at size 3.
    const MeasureFn measure = [](std::string_view, double size, bool) { return 40.0 / 3.0 * size; };
    EXPECT_DOUBLE_EQ(fitFontSize(measure, "x", 3, 30, false), 2.25);
    EXPECT_DOUBLE_EQ(fitFontSize(measure, "x", 3, 10, false), 1.5);
}

TEST(FontFitText, CutsWithEllipsis)
{
    struct Case {
        std::string text;
        double maxWidth;
        std::string expected;
    };
    const std::string smile = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
    const Case kCases[] = {
        {"abcdef", 6, "abcdef"}, // fits: unchanged, no ellipsis
        {"abcdef", 100, "abcdef"},
        {"", 0, ""},
        {"abcdef", 5, std::string("abcd") + kEllipsis},
        {"abcdef", 5.5, std::string("abcd") + kEllipsis},
        {"abcdef", 2, std::string("a") + kEllipsis},
        {"abcdef", 1.5, ""}, // not even one character and "…"
        {"abcdef", 0, ""},
        {"a" + smile + "bc", 4, "a" + smile + kEllipsis},
        {"a" + smile + "bc", 3, std::string("a") + kEllipsis}, // the pair is never split
        // One unit would cut the pair, so the prefix stops before it.
        {smile + "b", 2, kEllipsis},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.maxWidth));
        EXPECT_EQ(fitText(fakeMeasure, c.text, 1, c.maxWidth, false), c.expected);
    }
}

TEST(FontFitText, LongestPrefixThatFitsWithRealFonts)
{
    const LabelFonts& fonts = loadLabelFonts();
    const MeasureFn measure = [&](std::string_view text, double size, bool bold) {
        return measureText(fonts, text, size, bold);
    };
    // Шкаф-купе 1200 × 600, дуб
    const std::string text = "\xD0\xA8\xD0\xBA\xD0\xB0\xD1\x84-\xD0\xBA\xD1\x83\xD0\xBF\xD0\xB5 1200 \xC3\x97 600, "
                             "\xD0\xB4\xD1\x83\xD0\xB1";
    const std::size_t units = utf16Length(text);
    for (bool bold : {false, true}) {
        for (double maxWidth = 0; maxWidth <= 45; maxWidth += 0.25) {
            SCOPED_TRACE(std::to_string(maxWidth) + (bold ? " bold" : ""));
            const std::string fitted = fitText(measure, text, 3, maxWidth, bold);
            if (fitted == text) {
                EXPECT_LE(measure(text, 3, bold), maxWidth);
                continue;
            }
            EXPECT_GT(measure(text, 3, bold), maxWidth);
            // The prefix before "…" is the longest one that fits with it.
            std::size_t kept = 0;
            if (!fitted.empty()) {
                ASSERT_GT(fitted.size(), 3u);
                ASSERT_EQ(fitted.substr(fitted.size() - 3), kEllipsis);
                EXPECT_LE(measure(fitted, 3, bold), maxWidth);
                kept = utf16Length(fitted) - 1;
                EXPECT_EQ(fitted, utf16Prefix(text, kept) + kEllipsis);
            }
            ASSERT_LT(kept, units);
            EXPECT_GT(measure(utf16Prefix(text, kept + 1) + kEllipsis, 3, bold), maxWidth);
        }
    }
}

TEST(FontOutline, LetterOIsARing)
{
    const LabelFonts& fonts = loadLabelFonts();
    for (bool bold : {false, true}) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        const std::vector<Polygon> polygons = textOutline(fonts, textPrim("O", 10, 0, "", bold));
        ASSERT_EQ(polygons.size(), 2u);
        const double a = signedArea(polygons[0]);
        const double b = signedArea(polygons[1]);
        EXPECT_LT(a * b, 0); // opposite windings: the counter stays white
        const Box outer = boundsOf({std::abs(a) > std::abs(b) ? polygons[0] : polygons[1]});
        const Box inner = boundsOf({std::abs(a) > std::abs(b) ? polygons[1] : polygons[0]});
        EXPECT_LT(outer.minX, inner.minX);
        EXPECT_GT(outer.maxX, inner.maxX);
        EXPECT_LT(outer.minY, inner.minY);
        EXPECT_GT(outer.maxY, inner.maxY);
    }
}

TEST(FontOutline, QuadraticsGiveSixEvenlySpacedPoints)
{
    // DejaVu's "O" contours are a start point and quadratic segments only.
    // Six points per segment at t = 1/6 ... 6/6 plus the segment's start are
    // samples of one parabola at equal steps: their second differences agree.
    const LabelFonts& fonts = loadLabelFonts();
    for (const Polygon& contour : textOutline(fonts, textPrim("O", kUpem))) {
        ASSERT_EQ((contour.size() - 1) % 6, 0u) << contour.size();
        for (std::size_t s = 0; s + 6 < contour.size(); s += 6) {
            const double d2x = contour[s].x - 2 * contour[s + 1].x + contour[s + 2].x;
            const double d2y = contour[s].y - 2 * contour[s + 1].y + contour[s + 2].y;
            for (std::size_t j = s + 1; j + 2 <= s + 6; ++j) {
                EXPECT_NEAR(contour[j].x - 2 * contour[j + 1].x + contour[j + 2].x, d2x, 1e-6);
                EXPECT_NEAR(contour[j].y - 2 * contour[j + 1].y + contour[j + 2].y, d2y, 1e-6);
            }
        }
    }
}

TEST(FontOutline, StraightGlyphIsItsCorners)
{
    // "H" is a single contour of 12 on-curve points; HarfBuzz repeats the
    // start point before closing, which leaves the fill unchanged.
    const LabelFonts& fonts = loadLabelFonts();
    const std::vector<Polygon> polygons = textOutline(fonts, textPrim("H", kUpem));
    ASSERT_EQ(polygons.size(), 1u);
    const Polygon& h = polygons[0];
    ASSERT_GE(h.size(), 12u);
    for (const Point& p : h) {
        const double gx = p.x - 10, gy = p.y - 20;
        EXPECT_TRUE(gx == kHxMin || gx == kHxMax || gx == 403 || gx == 1137) << gx;
        EXPECT_TRUE(gy == 0 || gy == kHyMax || gy == 711 || gy == 881) << gy;
    }
}

TEST(FontOutline, RotationAndAnchor)
{
    // "HH" at k = 1/1000 mm per unit from (10, 20): along the baseline the ink
    // runs from a + xMin to a + advance + xMax, across it from 0 to yMax.
    const double k = 0.001;
    const double w = 2 * kHAdvance * k;
    const double p0 = kHxMin * k, p1 = (kHAdvance + kHxMax) * k, top = kHyMax * k;
    struct Case {
        int rot;
        const char* anchor;
        Box expected;
    };
    const Case kCases[] = {
        {0, "", {10 + p0, 20, 10 + p1, 20 + top}},
        {0, "start", {10 + p0, 20, 10 + p1, 20 + top}},
        {0, "end", {10 - w + p0, 20, 10 - w + p1, 20 + top}},
        {45, "", {10 + p0, 20, 10 + p1, 20 + top}}, // any other angle draws as 0
        {90, "", {10 - top, 20 + p0, 10, 20 + p1}}, // upward, tops toward -x
        // Centred and upside down: "H" has equal side bearings.
        {180, "middle", {10 - w / 2 + p0, 20 - top, 10 + w / 2 - p0, 20}},
        {270, "", {10, 20 - p1, 10 + top, 20 - p0}},
        {270, "end", {10, 20 + w - p1, 10 + top, 20 + w - p0}},
    };
    const LabelFonts& fonts = loadLabelFonts();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.rot) + " " + c.anchor);
        const Box box = boundsOf(textOutline(fonts, textPrim("HH", kUpem * k, c.rot, c.anchor)));
        EXPECT_NEAR(box.minX, c.expected.minX, 1e-9);
        EXPECT_NEAR(box.minY, c.expected.minY, 1e-9);
        EXPECT_NEAR(box.maxX, c.expected.maxX, 1e-9);
        EXPECT_NEAR(box.maxY, c.expected.maxY, 1e-9);
    }
}

TEST(FontOutline, PenAdvanceIncludesKerning)
{
    const LabelFonts& fonts = loadLabelFonts();
    const Box box = boundsOf(textOutline(fonts, textPrim("AV", kUpem)));
    // Unkerned, V would end at 10 + 1401 + 1384; the pair is pulled together.
    EXPECT_LT(box.maxX, 10 + kAAdvance + kVxMax - 50);
    // The anchor still uses the unkerned width.
    const Box end = boundsOf(textOutline(fonts, textPrim("AV", kUpem, 0, "end")));
    EXPECT_DOUBLE_EQ(end.maxX - box.maxX, -2 * kAAdvance);
}

TEST(FontOutline, EmptyAndOddTexts)
{
    const LabelFonts& fonts = loadLabelFonts();
    EXPECT_TRUE(textOutline(fonts, textPrim("", 3)).empty());
    EXPECT_TRUE(textOutline(fonts, textPrim(std::string(200'000, ' '), 3)).empty());
    EXPECT_EQ(textOutline(fonts, textPrim("O", 1e308)).size(), 2u);
    EXPECT_EQ(textOutline(fonts, textPrim("O", std::nan(""))).size(), 2u);
}

TEST(FontOutline, RefusesMorePointsThanALabelMayDraw)
{
    const LabelFonts& fonts = loadLabelFonts();
    std::size_t perO = 0;
    for (const Polygon& polygon : textOutline(fonts, textPrim("O", 3))) perO += polygon.size();
    ASSERT_GT(perO, 0u);
    const std::size_t most = limits::kMaxDrawingPoints / perO;
    EXPECT_EQ(textOutline(fonts, textPrim(std::string(most, 'O'), 3)).size(), 2 * most);
    try {
        textOutline(fonts, textPrim(std::string(most + 1, 'O'), 3));
        ADD_FAILURE() << "no Failure";
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(), "layout: the drawing is too complex to print");
    }
}

TEST(FontLoad, OneInstanceForConcurrentCallers)
{
    const LabelFonts* seen[2] = {nullptr, nullptr};
    std::barrier start(2);
    std::thread a([&] {
        start.arrive_and_wait();
        seen[0] = &loadLabelFonts();
    });
    std::thread b([&] {
        start.arrive_and_wait();
        seen[1] = &loadLabelFonts();
    });
    a.join();
    b.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &loadLabelFonts());
    // The raw bytes are the TrueType files handed to the PDF writer.
    for (std::span<const std::uint8_t> raw : {seen[0]->raw.regular, seen[0]->raw.bold}) {
        ASSERT_GT(raw.size(), 4u);
        EXPECT_EQ(raw[0], 0);
        EXPECT_EQ(raw[1], 1);
    }
    EXPECT_NE(seen[0]->raw.regular.data(), seen[0]->raw.bold.data());
}

TEST(FontLoad, FromBytesRejectsWhatIsNoTrueTypeFont)
{
    const LabelFonts& fonts = loadLabelFonts();
    const std::span<const std::uint8_t> good = fonts.raw.regular;
    const std::vector<std::uint8_t> garbage(4096, 0x5A);
    // A TrueType signature and table count, but nothing behind it.
    std::vector<std::uint8_t> header(good.begin(), good.begin() + 12);
    header.resize(4096, 0);
    struct Case {
        const char* name;
        std::span<const std::uint8_t> regular, bold;
        const char* message;
    };
    const Case kCases[] = {
        {"garbage regular", garbage, good, "font: cannot read DejaVuSans.ttf: not a TrueType font file"},
        {"garbage bold", good, garbage, "font: cannot read DejaVuSans-Bold.ttf: not a TrueType font file"},
        {"empty", {}, good, "font: cannot read DejaVuSans.ttf: not a TrueType font file"},
        {"bare header", good, header, "font: cannot read DejaVuSans-Bold.ttf: no TrueType glyphs"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        try {
            LabelFonts::fromBytes(c.regular, c.bold);
            ADD_FAILURE() << "no Failure";
        } catch (const Failure& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The program's own bytes parse and measure like the loaded fonts.
    const auto copy = LabelFonts::fromBytes(fonts.raw.regular, fonts.raw.bold);
    EXPECT_DOUBLE_EQ(measureText(*copy, "H", kUpem, true), 1714);
}

} // namespace
} // namespace kamuro
