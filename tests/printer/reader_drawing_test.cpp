#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "printer/reader_drawing.h"
#include "printer/reader_drawing_text.h"
#include "render/mono_bitmap.h"
#include "tests/printer/failure_text.h"

namespace kamuro::reading {
namespace {

constexpr std::int64_t kFar = std::numeric_limits<std::int64_t>::max();

struct Dot {
    int x, y;
    bool operator==(const Dot&) const = default;
};

std::vector<Dot> dotsOf(const MonoBitmap& bitmap)
{
    std::vector<Dot> dots;
    for (int y = 0; y < bitmap.h; ++y)
        for (int x = 0; x < bitmap.w; ++x)
            if (getPixel(bitmap, x, y)) dots.push_back({x, y});
    return dots;
}

std::vector<Dot> sorted(std::vector<Dot> dots)
{
    std::sort(dots.begin(), dots.end(), [](Dot a, Dot b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return dots;
}

// The smallest rectangle holding every black dot: x, y, w, h (all 0 when none).
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};
Box boundsOf(const MonoBitmap& bitmap)
{
    const std::vector<Dot> dots = dotsOf(bitmap);
    if (dots.empty()) return {};
    int x0 = bitmap.w, y0 = bitmap.h, x1 = -1, y1 = -1;
    for (Dot d : dots) {
        x0 = std::min(x0, d.x), y0 = std::min(y0, d.y);
        x1 = std::max(x1, d.x), y1 = std::max(y1, d.y);
    }
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

MonoBitmap randomBitmap(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    MonoBitmap bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (random() % 3 == 0) setPixel(bitmap, x, y);
    return bitmap;
}

// Where a field's dot (u, v) lands, straight from the frame's definition.
Dot landed(Frame f, int u, int v)
{
    const auto x = static_cast<int>(f.x), y = static_cast<int>(f.y);
    switch (f.turn) {
    case Turn::None: return {x + u, y + v};
    case Turn::Right: return {x - v, y + u};
    case Turn::Inverted: return {x - u, y - v};
    case Turn::Left: return {x + v, y - u};
    }
    return {};
}

// The field laid dot by dot: what layDown must give for Black ink.
MonoBitmap laidByDots(MonoBitmap label, const MonoBitmap& field, Frame frame)
{
    for (Dot d : dotsOf(field)) {
        const Dot at = landed(frame, d.x, d.y);
        setPixel(label, at.x, at.y);
    }
    return label;
}

constexpr Turn kTurns[] = {Turn::None, Turn::Right, Turn::Inverted, Turn::Left};

TEST(LayDown, EachTurnMapsAnLShapeToItsDots)
{
    // X..
    // XXX
    MonoBitmap field(3, 2);
    for (Dot d : {Dot{0, 0}, Dot{0, 1}, Dot{1, 1}, Dot{2, 1}}) setPixel(field, d.x, d.y);
    struct Case {
        Turn turn;
        std::vector<Dot> dots;
    };
    const Case kCases[] = {
        {Turn::None, {{5, 5}, {5, 6}, {6, 6}, {7, 6}}},
        {Turn::Right, {{5, 5}, {4, 5}, {4, 6}, {4, 7}}},
        {Turn::Inverted, {{5, 5}, {5, 4}, {4, 4}, {3, 4}}},
        {Turn::Left, {{5, 5}, {6, 5}, {6, 4}, {6, 3}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.turn));
        MonoBitmap label(10, 10);
        ReadBudget budget;
        layDown(label, field, {5, 5, c.turn}, Ink::Black, budget);
        EXPECT_EQ(dotsOf(label), sorted(c.dots));
    }
}

TEST(LayDown, TurnsAsTheBitmapRotationsDo)
{
    const MonoBitmap field = randomBitmap(13, 7, 1);
    const MonoBitmap right = rotateBitmap90(field), inverted = rotateBitmap180(field);
    const MonoBitmap left = rotateBitmap90(inverted);
    struct Case {
        Turn turn;
        const MonoBitmap& upright;
    };
    const Case kCases[] = {{Turn::None, field}, {Turn::Right, right}, {Turn::Inverted, inverted}, {Turn::Left, left}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.turn));
        MonoBitmap turned(c.upright.w, c.upright.h);
        ReadBudget budget;
        layDown(turned, field, boxFrame(0, 0, c.turn, field.w, field.h), Ink::Black, budget);
        EXPECT_EQ(turned, c.upright);
    }
}

TEST(LayDown, BoxFramePutsTheTurnedTopLeftCornerWhereAsked)
{
    MonoBitmap field(5, 3);
    fillRect(field, 0, 0, 5, 3);
    struct Case {
        Turn turn;
        Box box;
    };
    const Case kCases[] = {
        {Turn::None, {4, 2, 5, 3}},
        {Turn::Right, {4, 2, 3, 5}},
        {Turn::Inverted, {4, 2, 5, 3}},
        {Turn::Left, {4, 2, 3, 5}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.turn));
        MonoBitmap label(16, 16);
        ReadBudget budget;
        layDown(label, field, boxFrame(4, 2, c.turn, 5, 3), Ink::Black, budget);
        EXPECT_EQ(boundsOf(label), c.box);
        EXPECT_EQ(dotsOf(label).size(), 15u);
    }
}

TEST(LayDown, ClipsAtEveryEdgeAndFarAway)
{
    const MonoBitmap field = randomBitmap(21, 11, 2);
    const MonoBitmap background = randomBitmap(37, 29, 3);
    const std::int64_t kPlaces[][2] = {{0, 0},    {8, 3},          {-5, -4},       {30, 25},        {-20, 10},
                                       {36, 28},  {-10, 28},       {36, -3},       {20, 40},        {-40, 10},
                                       {kFar, 0}, {-kFar - 1, -3}, {3, -kFar - 1}, {kFar, kFar},    {-9, 5},
                                       {7, 19},   {1, 1},          {35, 5},        {17, -kFar - 1}, {-kFar - 1, kFar}};
    for (Turn turn : kTurns) {
        for (const auto& place : kPlaces) {
            const Frame frame{place[0], place[1], turn};
            SCOPED_TRACE(std::to_string(static_cast<int>(turn)) + " at " + std::to_string(place[0]) + "," +
                         std::to_string(place[1]));
            const bool near = std::abs(static_cast<double>(place[0])) < 1e6 &&
                              std::abs(static_cast<double>(place[1])) < 1e6;
            MonoBitmap label = background;
            ReadBudget budget;
            layDown(label, field, frame, Ink::Black, budget);
            EXPECT_EQ(label, near ? laidByDots(background, field, frame) : background);
        }
    }
}

TEST(LayDown, ReverseTwiceRestoresAndWhiteClears)
{
    const MonoBitmap field = randomBitmap(19, 9, 4);
    const MonoBitmap background = randomBitmap(40, 30, 5);
    for (Turn turn : kTurns) {
        SCOPED_TRACE(static_cast<int>(turn));
        const Frame frame{11, 13, turn};
        ReadBudget budget;
        MonoBitmap label = background;
        layDown(label, field, frame, Ink::Reverse, budget);
        const MonoBitmap once = label;
        layDown(label, field, frame, Ink::Reverse, budget);
        EXPECT_EQ(label, background);
        // Reverse flips exactly the field's dots: black ones become white.
        MonoBitmap white = background;
        layDown(white, field, frame, Ink::White, budget);
        const MonoBitmap black = laidByDots(background, field, frame);
        for (int y = 0; y < label.h; ++y) {
            for (int x = 0; x < label.w; ++x) {
                const bool covered = getPixel(laidByDots(MonoBitmap(label.w, label.h), field, frame), x, y);
                ASSERT_EQ(getPixel(white, x, y), getPixel(background, x, y) && !covered) << x << "," << y;
                ASSERT_EQ(getPixel(once, x, y), getPixel(background, x, y) != covered) << x << "," << y;
                ASSERT_EQ(getPixel(black, x, y), getPixel(background, x, y) || covered) << x << "," << y;
            }
        }
    }
}

TEST(LayDown, AnOutlineLabelIsLeftWithoutDots)
{
    MonoBitmap outline;
    outline.w = 100;
    outline.h = 50;
    outline.row = 13;
    MonoBitmap field(10, 10);
    fillRect(field, 0, 0, 10, 10);
    ReadBudget budget;
    layDown(outline, field, {3, 4, Turn::Right}, Ink::Black, budget);
    EXPECT_TRUE(outline.data.empty());
}

TEST(Shapes, DrawExactDots)
{
    ReadBudget budget;
    struct Case {
        const char* name;
        MonoBitmap field;
        std::size_t dots;
        Box box;
    };
    const Case kCases[] = {
        {"1-dot box 10x6", boxField(10, 6, 1, 0, budget), 28, {0, 0, 10, 6}},
        {"2-dot box 10x6", boxField(10, 6, 2, 0, budget), 48, {0, 0, 10, 6}},
        {"border of half the side fills", boxField(10, 6, 3, 0, budget), 60, {0, 0, 10, 6}},
        {"horizontal line", boxField(25, 1, 1, 0, budget), 25, {0, 0, 25, 1}},
        {"vertical line of thickness 4", boxField(0, 30, 4, 0, budget), 120, {0, 0, 4, 30}},
        {"sides grow to the thickness", boxField(2, 10, 5, 0, budget), 50, {0, 0, 5, 10}},
        {"nothing given is one dot", boxField(0, 0, 0, 0, budget), 1, {0, 0, 1, 1}},
        {"diagonal leaning right", diagonalField(20, 10, 3, Lean::Right, budget), 30, {0, 0, 20, 10}},
        {"diagonal leaning left", diagonalField(20, 10, 3, Lean::Left, budget), 30, {0, 0, 20, 10}},
        {"filled circle", ellipseField(20, 20, 10, budget), 316, {0, 0, 20, 20}},
        {"ellipse ring", ellipseField(30, 12, 1, budget), 0, {0, 0, 30, 12}},
        {"circle ring", ellipseField(41, 41, 3, budget), 0, {0, 0, 41, 41}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.dots > 0) {
            EXPECT_EQ(dotsOf(c.field).size(), c.dots);
        }
        EXPECT_EQ(boundsOf(c.field), c.box);
        EXPECT_EQ(rotateBitmap180(c.field), c.field) << "symmetric";
    }
}

TEST(Shapes, RingsAndDiagonalsRunWhereTheirSidesPut)
{
    ReadBudget budget;
    // A ring keeps its middle white and stays closed: each row crosses it
    // twice or lies in its solid top or bottom.
    const MonoBitmap ring = ellipseField(41, 41, 3, budget);
    EXPECT_FALSE(getPixel(ring, 20, 20));
    EXPECT_TRUE(getPixel(ring, 20, 0) && getPixel(ring, 0, 20) && getPixel(ring, 40, 20) && getPixel(ring, 20, 40));
    EXPECT_TRUE(getPixel(ring, 20, 2) && !getPixel(ring, 20, 3));
    const double area = 3.14159265 * (20.5 * 20.5 - 17.5 * 17.5);
    EXPECT_NEAR(static_cast<double>(dotsOf(ring).size()), area, area * 0.08);

    const MonoBitmap ellipse = ellipseField(30, 12, 1, budget);
    EXPECT_FALSE(getPixel(ellipse, 15, 6));
    EXPECT_TRUE(getPixel(ellipse, 15, 0) && getPixel(ellipse, 0, 6) && getPixel(ellipse, 29, 6));

    // "/" from the bottom-left corner to the top-right one, "\" the other way.
    const MonoBitmap right = diagonalField(20, 10, 3, Lean::Right, budget);
    const MonoBitmap left = diagonalField(20, 10, 3, Lean::Left, budget);
    for (int x : {17, 18, 19}) EXPECT_TRUE(getPixel(right, x, 0) && getPixel(left, x, 9));
    for (int x : {0, 1, 2}) EXPECT_TRUE(getPixel(right, x, 9) && getPixel(left, x, 0));
    EXPECT_FALSE(getPixel(right, 16, 0) || getPixel(right, 3, 9));
}

TEST(Shapes, RoundingKeepsTheCornersClear)
{
    ReadBudget budget;
    struct Case {
        int rounding;
        bool cornerSet;
    };
    const Case kCases[] = {{0, true}, {1, false}, {4, false}, {8, false}, {12, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rounding);
        const MonoBitmap box = boxField(64, 32, 2, c.rounding, budget);
        EXPECT_EQ(boundsOf(box), (Box{0, 0, 64, 32}));
        for (Dot corner : {Dot{0, 0}, Dot{63, 0}, Dot{0, 31}, Dot{63, 31}})
            EXPECT_EQ(getPixel(box, corner.x, corner.y), c.cornerSet);
        // The sides' middles are there whatever the rounding.
        EXPECT_TRUE(getPixel(box, 32, 0) && getPixel(box, 32, 31) && getPixel(box, 0, 16) && getPixel(box, 63, 16));
        EXPECT_FALSE(getPixel(box, 32, 16));
    }
    // The heaviest rounding of a square is a circle: its radius is half the side.
    const MonoBitmap round = boxField(32, 32, 16, 8, budget);
    EXPECT_EQ(round, ellipseField(32, 32, 16, budget));
}

TEST(Shapes, AHostileSizeFailsByTheCapBeforeItIsMade)
{
    struct Case {
        std::int64_t w, h;
        const char* failure;
    };
    const Case kCases[] = {
        {30000, 30000, "printer file: a field of 30000x30000 dots is too large"},
        {40000, 1, "printer file: a field of 40000x1 dots is too large"},
        {1, kFar, "printer file: a field of 1x9223372036854775807 dots is too large"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.failure);
        ReadBudget budget;
        EXPECT_EQ(failureOf([&] { boxField(c.w, c.h, 1, 0, budget); }), c.failure);
        EXPECT_EQ(failureOf([&] { ellipseField(c.w, c.h, 1, budget); }), c.failure);
    }
    // Fields within the size still count towards the drawing a file may do.
    ReadBudget budget;
    EXPECT_EQ(failureOf([&] {
                  for (int i = 0; i < 100; ++i) fieldImage(8000, 8000, budget);
              }),
              "printer file: too much to draw");
}

TEST(TextField, ACapitalSitsInItsCellFromNearTheTopToTheBaseline)
{
    struct Case {
        std::int64_t height;
        bool bold;
    };
    const Case kCases[] = {{30, false}, {30, true}, {12, false}, {200, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.height);
        ReadBudget budget;
        const MonoBitmap field = textField("Ш", {c.height, 0, false, c.bold}, budget);
        ASSERT_EQ(field.h, c.height);
        const Box box = boundsOf(field);
        ASSERT_GT(box.w, 0);
        const auto h = static_cast<int>(c.height);
        EXPECT_LE(box.y, h / 4);
        EXPECT_GE(box.y + box.h, h - h / 4);
        EXPECT_LT(box.y + box.h, h);
        // It stands on the baseline: its last row just above it.
        EXPECT_NEAR(box.y + box.h, textBaseline({c.height, 0, false, c.bold}), 1);
        EXPECT_GE(box.x, 0);
        EXPECT_LE(box.x + box.w, field.w);
    }
}

TEST(TextField, WidthFollowsTheCell)
{
    ReadBudget budget;
    const std::string text = "Раскрой 2750x1830";
    const MonoBitmap own = textField(text, {30, 0}, budget);
    EXPECT_EQ(textField(text, {30, 30}, budget), own);
    EXPECT_NEAR(own.w, textWidth(text, {30, 0}), 1.0);
    struct Case {
        std::int64_t width;
        double scale;
    };
    const Case kCases[] = {{60, 2.0}, {15, 0.5}, {45, 1.5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        const MonoBitmap stretched = textField(text, {30, c.width}, budget);
        EXPECT_NEAR(stretched.w, own.w * c.scale, 2.0);
        EXPECT_NEAR(boundsOf(stretched).w, boundsOf(own).w * c.scale, 3.0);
        EXPECT_EQ(boundsOf(stretched).h, boundsOf(own).h);
    }
}

TEST(TextField, MonospaceCharactersKeepToTheirCells)
{
    struct Case {
        std::string text;
        TextCell cell;
        int width;
    };
    const Case kCases[] = {
        {"ABCDE", {20, 12, true}, 60},
        {"iWШ1", {18, 10, true}, 40},
        {"Мм", {9, 5, true}, 10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ReadBudget budget;
        EXPECT_EQ(textWidth(c.text, c.cell), c.width);
        const MonoBitmap field = textField(c.text, c.cell, budget);
        ASSERT_EQ(field.w, c.width);
        // Every cell holds a glyph, and only its own.
        const auto cw = static_cast<int>(c.cell.width);
        for (int k = 0; k < c.width / cw; ++k) {
            MonoBitmap cellDots(field.w, field.h);
            for (Dot d : dotsOf(field))
                if (d.x >= k * cw && d.x < (k + 1) * cw) setPixel(cellDots, d.x, d.y);
            EXPECT_GT(dotsOf(cellDots).size(), 0u) << "cell " << k;
        }
    }
}

TEST(TextField, RepeatedGlyphsDrawAlikeInEveryCell)
{
    // Glyphs drawn once are copied afterwards: the copies must match the
    // cell they are asked for, not the one they were first drawn in.
    struct Case {
        TextCell cell;
    };
    const Case kCases[] = {{{24, 0}}, {{24, 0, false, true}}, {{24, 40}}, {{24, 12, true}}, {{36, 0}}};
    ReadBudget budget;
    std::vector<MonoBitmap> first;
    for (const Case& c : kCases) first.push_back(textField("AXA", c.cell, budget));
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(textField("AXA", kCases[i].cell, budget), first[i]);
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(first[i], first[j]) << j;
        // Both A's have the same dots, one whole-dot shift apart.
        const MonoBitmap a = textField("A", kCases[i].cell, budget);
        const auto shift = static_cast<int>(std::lround(textWidth("AX", kCases[i].cell)));
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x)
                if (getPixel(a, x, y)) {
                    ASSERT_TRUE(getPixel(first[i], x + shift, y)) << x << "," << y;
                }
    }
}

TEST(TextField, NoTextIsAnEmptyField)
{
    ReadBudget budget;
    EXPECT_EQ(textField("", {30, 0}, budget), MonoBitmap());
    EXPECT_EQ(textField("A", {0, 0}, budget), MonoBitmap());
    EXPECT_EQ(textWidth("", {30, 0}), 0.0);
    EXPECT_TRUE(failureOf([&] { textField("A", {40000, 0}, budget); }).ends_with("x40000 dots is too large"));
}

TEST(TextField, AVeryLongTextStopsAtTheWidestLabel)
{
    ReadBudget budget;
    const MonoBitmap field = textField(std::string(100000, 'W'), {10, 0}, budget);
    EXPECT_LE(field.w, 32000);
    EXPECT_GT(field.w, 31980);
}

TEST(WrapLines, BreaksAtSpacesAndCutsLongWords)
{
    // Monospace cells of 10 dots: a line of 60 dots holds six characters.
    const TextCell cell{20, 10, true};
    struct Case {
        std::string text;
        double width;
        int lines;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {"one two three four", 60, 9, {"one", "two", "three", "four"}},
        {"ab cd ef gh", 60, 9, {"ab cd", "ef gh"}},
        {"ab cd ef gh", 80, 9, {"ab cd ef", "gh"}},
        {"abcdefghijklmno p", 60, 9, {"abcdef", "ghijkl", "mno p"}},
        {"Шкаф-купе\nдверь", 100, 9, {"Шкаф-купе", "дверь"}},
        {"a\n\nb", 60, 9, {"a", "", "b"}},
        {"one two three four", 60, 2, {"one", "two"}},
        {"abcdefghijklmno", 60, 2, {"abcdef", "ghijkl"}},
        {"abc", 5, 9, {"a", "b", "c"}},
        {"  spaced   out  ", 100, 9, {"spaced out"}},
        {"", 60, 9, {}},
        {"text", 60, 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
        EXPECT_EQ(wrapLines(c.text, c.width, cell, c.lines), c.expected);
    }
}

TEST(WrapLines, AHostileBlockIsBrokenInOnePass)
{
    // A word of 200,000 characters into lines of 3: each character is
    // measured once (cutting it again and again from the start would take
    // minutes), and the line cap ends the work.
    const std::string word(200000, 'x');
    const std::vector<std::string> lines = wrapLines(word, 30, {20, 10, true}, 70000);
    ASSERT_EQ(lines.size(), 66667u);
    EXPECT_EQ(lines.front(), "xxx");
    EXPECT_EQ(lines.back(), "xx");
    EXPECT_EQ(wrapLines(word, 30, {20, 10, true}, 2), (std::vector<std::string>{"xxx", "xxx"}));
}

TEST(WrapLines, ProportionalLinesFitTheirWidth)
{
    const TextCell cell{30, 0};
    const std::string text = "Боковина левая 720x560 кромка ПВХ 2 мм по длинной стороне";
    const double width = 200;
    const std::vector<std::string> lines = wrapLines(text, width, cell, 20);
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(textWidth(line, cell), width + 1) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, text);
}

} // namespace
} // namespace kamuro::reading
