// ZPL text fields read back: where a text lands for its origin (^FO, ^FT)
// and orientation, blocks (^FB), reverse (^FR, ^LR), label home and shifts,
// and code pages (^CI).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "printer/printer_reader.h"
#include "printer/reader_drawing.h"
#include "printer/reader_drawing_text.h"
#include "tests/printer/zpl_test_support.h"

namespace kamuro {
namespace {

using namespace kamuro::test;
using reading::TextCell;

// ^A0N,40,40: the scalable font, 40 dots high, its own proportions, bold.
const TextCell kFont0At40{40, 40, false, true};

MonoBitmap label400(const std::string& body) { return readOneLabel(zplLabel(400, 400, body)); }

// The dots of `text` in font 0 at 40 drawn by the drawing primitives at
// (x, y), as a reference.
MonoBitmap drawnText(const std::string& utf8, int x, int y, reading::Ink ink = reading::Ink::Black,
                     MonoBitmap label = MonoBitmap(400, 400))
{
    reading::ReadBudget budget;
    reading::layDown(label, reading::textField(utf8, kFont0At40, budget), {x, y, reading::Turn::None}, ink, budget);
    return label;
}

TEST(ZplText, AnUprightTextSitsAtItsOriginOrOnItsBaseline)
{
    const InkBox atOrigin = inkBox(label400("^FO50,60^A0N,40,40^FDTEXT^FS"));
    EXPECT_LE(atOrigin.x0 - 50, 4) << atOrigin;
    EXPECT_GE(atOrigin.x0, 50);
    EXPECT_GE(atOrigin.y0, 60);
    EXPECT_LE(atOrigin.y0 - 60, 13) << atOrigin; // capitals reach near the cell's top
    EXPECT_LE(atOrigin.y1, 100);
    // At ^FT the capitals stand on the baseline through the origin.
    const InkBox onBaseline = inkBox(label400("^FT50,160^A0N,40,40^FDTEXT^FS"));
    EXPECT_NEAR(onBaseline.y1, 160, 1) << onBaseline;
    EXPECT_EQ(onBaseline.w(), atOrigin.w());
}

TEST(ZplText, EachOrientationTurnsTheTextAboutItsOrigin)
{
    const MonoBitmap upright = label400("^FO0,0^A0N,40,40^FDText^FS");
    const InkBox n = inkBox(upright); // in the field's own dots
    const int w = static_cast<int>(std::ceil(reading::textWidth("Text", kFont0At40))), h = 40;
    const int b = static_cast<int>(std::lround(reading::textBaseline(kFont0At40)));
    const int ox = 200, oy = 180;
    struct Case {
        std::string body;
        InkBox expected;
    };
    const Case kCases[] = {
        {"^FO200,180^A0N,40,40", {ox + n.x0, oy + n.y0, ox + n.x1, oy + n.y1}},
        {"^FO200,180^A0R,40,40", {ox + h - n.y1, oy + n.x0, ox + h - n.y0, oy + n.x1}},
        {"^FO200,180^A0I,40,40", {ox + w - n.x1, oy + h - n.y1, ox + w - n.x0, oy + h - n.y0}},
        {"^FO200,180^A0B,40,40", {ox + n.y0, oy + w - n.x1, ox + n.y1, oy + w - n.x0}},
        {"^FT200,180^A0N,40,40", {ox + n.x0, oy - b + n.y0, ox + n.x1, oy - b + n.y1}},
        {"^FT200,180^A0R,40,40", {ox + b - n.y1 + 1, oy + n.x0, ox + b - n.y0 + 1, oy + n.x1}},
        {"^FT200,180^A0I,40,40", {ox - n.x1 + 1, oy + b - n.y1 + 1, ox - n.x0 + 1, oy + b - n.y0 + 1}},
        {"^FT200,180^A0B,40,40", {ox - b + n.y0, oy - n.x1 + 1, ox - b + n.y1, oy - n.x0 + 1}},
        // ^FW gives the orientation of fields whose ^A has none.
        {"^FWR^FO200,180^A0,40,40", {ox + h - n.y1, oy + n.x0, ox + h - n.y0, oy + n.x1}},
        {"^FWB^FO200,180^A0I,40,40", {ox + w - n.x1, oy + h - n.y1, ox + w - n.x0, oy + h - n.y0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(inkBox(label400(c.body + "^FDText^FS")), c.expected);
    }
}

TEST(ZplText, BitmapFontsTakeTheirMatrixMagnifiedByWholeNumbers)
{
    struct Case {
        std::string font;
        int advance; // dots per character
        int height;  // of the cell
    };
    const Case kCases[] = {
        {"^AAN", 6, 9},      {"^ABN", 9, 11},      {"^ADN", 12, 18},        {"^AEN", 20, 28},
        {"^AFN", 16, 26},    {"^AGN", 48, 60},     {"^AHN", 19, 21},        {"^ADN,36,20", 24, 36},
        {"^ADN,52", 36, 54}, {"^AAN,,15", 18, 27}, {"^CFD,36^AAN", 24, 36}, // ^CF's size, A's matrix
        {"^CFB^AAN", 6, 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.font);
        // Five characters: the text spans four advances and most of a fifth.
        const InkBox box = inkBox(label400("^FO20,20" + c.font + "^FDHHHHH^FS"));
        EXPECT_GE(box.w(), 4 * c.advance) << box;
        EXPECT_LE(box.w(), 5 * c.advance) << box;
        EXPECT_GE(box.y0, 20);
        EXPECT_LE(box.y1, 20 + c.height) << box;
        EXPECT_GE(box.h(), c.height / 2) << box;
    }
}

TEST(ZplText, BlocksWrapJustifyAndBreakLines)
{
    // One line of a 300-dot block at (50, 50): where its text goes.
    struct Case {
        std::string block;
        int left, right; // expected x0 and x1 of the first line's dots, +-3
    };
    const int w = static_cast<int>(std::ceil(reading::textWidth("AB", kFont0At40)));
    const InkBox alone = inkBox(drawnText("AB", 0, 0));
    const Case kCases[] = {
        {"^FB300,1,0,L", 50 + alone.x0, 50 + alone.x1},
        {"^FB300,1,0,C", 50 + (300 - w) / 2 + alone.x0, 50 + (300 - w) / 2 + alone.x1},
        {"^FB300,1,0,R", 50 + 300 - w + alone.x0, 50 + 300 - w + alone.x1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.block);
        const InkBox box = inkBox(label400("^FO50,50^A0N,40,40" + c.block + "^FDAB^FS"));
        EXPECT_NEAR(box.x0, c.left, 3) << box;
        EXPECT_NEAR(box.x1, c.right, 3) << box;
    }
    // "\&" breaks the line; lines are the cell plus the spacing apart.
    const MonoBitmap two = label400("^FO50,50^A0N,40,40^FB300,3,10^FDAB\\&AB^FS");
    const InkBox first = inkBox(two, 0, 0, 400, 100), second = inkBox(two, 0, 100, 400, 400);
    EXPECT_EQ(second.y0 - first.y0, 50);
    EXPECT_EQ(second.x0, first.x0);
    // A justified line reaches both margins; its last line does not.
    const MonoBitmap spread = label400("^FO20,20^A0N,40,40^FB360,2,0,J^FDI am a justified line of text^FS");
    const InkBox top = inkBox(spread, 0, 0, 400, 60), bottom = inkBox(spread, 0, 60, 400, 400);
    EXPECT_LE(top.x0, 24);
    EXPECT_GE(top.x1, 374);
    EXPECT_LT(bottom.x1, 374);
    // Lines past the last one print over it.
    const MonoBitmap over = label400("^FO50,50^A0N,40,40^FB300,1^FDAB\\&CD^FS");
    EXPECT_EQ(inkBox(over, 0, 95, 400, 400), InkBox{});
    EXPECT_GT(blackDots(over), blackDots(drawnText("AB", 50, 50)));
    // The hanging indent moves the second and later lines.
    const MonoBitmap hanging = label400("^FO50,50^A0N,40,40^FB300,2,0,L,60^FDAB\\&AB^FS");
    EXPECT_EQ(inkBox(hanging, 0, 90, 400, 400).x0 - inkBox(hanging, 0, 0, 400, 90).x0, 60);
    // ^FT stands on the baseline of the block's last possible line.
    const InkBox typeset = inkBox(label400("^FT50,300^A0N,40,40^FB300,3^FDAB^FS"));
    EXPECT_NEAR(typeset.y1, 300 - 80, 1) << typeset;
    // ^TB holds the lines its height has room for and cuts the rest off.
    const MonoBitmap cut = label400("^FO50,50^A0N,40,40^TBN,300,80^FDAB\\&AB\\&AB\\&AB^FS");
    EXPECT_FALSE(inkBox(cut, 0, 90, 400, 130).empty());
    EXPECT_TRUE(inkBox(cut, 0, 130, 400, 400).empty());
    // A block narrower than a character prints nothing.
    EXPECT_EQ(blackDots(label400("^FO50,50^A0N,40,40^FB0,3^FDAB^FS")), 0);
}

TEST(ZplText, AFontCalledByNameIsDrawnAsFontZero)
{
    EXPECT_EQ(label400("^FO20,20^A@N,40,40,E:ARIAL.TTF^FDNamed^FS"), label400("^FO20,20^A0N,40,40^FDNamed^FS"));
    EXPECT_EQ(label400("^FO20,20^A@R,40,40,R:CYRILLIC.FNT^FDNamed^FS"), label400("^FO20,20^A0R,40,40^FDNamed^FS"));
}

TEST(ZplText, ReverseFieldsAndLabelsFlipTheDotsBelow)
{
    MonoBitmap box(400, 400);
    fillRect(box, 0, 0, 200, 100);
    const MonoBitmap flipped = drawnText("HI", 10, 10, reading::Ink::Reverse, box);
    EXPECT_EQ(label400("^FO0,0^GB200,100,100^FS^FO10,10^FR^A0N,40,40^FDHI^FS"), flipped);
    EXPECT_EQ(label400("^LRY^FO0,0^GB200,100,100^FS^FO10,10^A0N,40,40^FDHI^FS"), flipped);
    EXPECT_EQ(label400("^LRY^LRN^FO0,0^GB200,100,100^FS^FO10,10^A0N,40,40^FDHI^FS"),
              drawnText("HI", 10, 10, reading::Ink::Black, box));
}

TEST(ZplText, LabelHomeAndShiftsMoveEveryField)
{
    struct Case {
        std::string setting;
        int dx, dy;
    };
    const Case kCases[] = {
        {"^LH30,20", 30, 20}, {"^LS10", -10, 0}, {"^LT15", 0, 15}, {"^LH30,20^LS-5^LT-4", 35, 16},
        {"^POI", 0, 0}, // the print orientation turns the printout, not the label
        {"^PON^PMY", 0, 0},
    };
    const std::string fields = "^FO40,40^A0N,40,40^FDHI^FS^FO100,200^GB50,20,3^FS";
    const InkBox plain = inkBox(label400(fields));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(inkBox(label400(c.setting + fields)),
                  (InkBox{plain.x0 + c.dx, plain.y0 + c.dy, plain.x1 + c.dx, plain.y1 + c.dy}));
    }
}

TEST(ZplText, CodePagesDecodeTheFieldBytes)
{
    struct Case {
        std::string body;
        std::string utf8;
    };
    const Case kCases[] = {
        {"^CI28^FD\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"^CI28^FH^FD_D0_9F_D1_80_D0_B8", "\u041F\u0440\u0438"},
        {"^CI27^FD\xE9\x80", "\u00E9\u20AC"},
        {"^FD\x82\x9C", "\u00E9\u00A3"}, // code page 850 by default
        {"^CI0^FD\x8E", "\u00C4"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(label400("^FO20,30^A0N,40,40" + c.body + "^FS"), drawnText(c.utf8, 20, 30));
    }
}

} // namespace
} // namespace kamuro
