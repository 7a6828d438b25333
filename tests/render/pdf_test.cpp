// Our PDF documents read back by independent tools: qpdf checks the file's
// structure, poppler (pdfinfo, pdffonts, pdftotext, pdftoppm) reads pages,
// fonts, text and ink the way a viewer does.

#include "render/pdf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "core/failure.h"
#include "render/fonts.h"
#include "render/part_label.h"
#include "tests/support/outside_program.h"
#include "tests/support/zbar_decode.h"

namespace kamuro {
namespace {

constexpr double kPtPerMm = 72.0 / 25.4;
// DejaVu Sans 2.37, 2048 units per em: advance width and glyph box of "H".
constexpr double kUpem = 2048, kHAdvance = 1540, kHxMin = 201, kHxMax = 1339, kHyMax = 1493;

bool haveTool(const std::string& name) { return test::haveProgram(name); }

// The first of `tools` that is not installed, or "".
std::string missingTool(std::initializer_list<const char*> tools)
{
    for (const char* tool : tools)
        if (!haveTool(tool)) return tool;
    return "";
}

#define REQUIRE_TOOLS(...)                                                                                             \
    do {                                                                                                               \
        const std::string missing = missingTool({__VA_ARGS__});                                                        \
        if (!missing.empty()) {                                                                                        \
            GTEST_SKIP() << missing                                                                                    \
                         << " not found (Debian: qpdf, poppler-utils); this check "                                    \
                            "of the PDF did not run";                                                                  \
        }                                                                                                              \
    } while (false)

using Output = test::ProgramOutput;

Output run(const std::string& command) { return test::runProgram(command + " 2>&1"); }

// A PDF written to a temporary file for the tools, removed afterwards.
class PdfFile {
public:
    explicit PdfFile(const std::string& bytes)
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("kamuro-pdf-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::ofstream(m_path.string() + ".pdf", std::ios::binary) << bytes;
    }
    ~PdfFile()
    {
        std::filesystem::remove(m_path.string() + ".pdf");
        std::filesystem::remove(m_path.string() + ".pgm");
    }
    std::string pdf() const { return "'" + m_path.string() + ".pdf'"; }
    std::string pgmStem() const { return "'" + m_path.string() + "'"; }
    std::string pgm() const { return m_path.string() + ".pgm"; }

private:
    std::filesystem::path m_path;
};

LabelLayout fixture()
{
    std::ifstream in(std::string(KAMURO_TEST_DATA) + "/part_label_58x40.json");
    return layoutFromJson(nlohmann::ordered_json::parse(in));
}

LabelLayout layoutWith(double w, double h, std::vector<LabelPrimitive> prims)
{
    LabelLayout layout;
    layout.w = w;
    layout.h = h;
    layout.prims = std::move(prims);
    return layout;
}

TextPrim textAt(double x, double y, std::string s, double size, bool bold = false)
{
    TextPrim text;
    text.x = x;
    text.y = y;
    text.s = std::move(s);
    text.size = size;
    text.bold = bold;
    return text;
}

// Page sizes in points, as pdfinfo reports them.
std::vector<std::pair<double, double>> pageSizes(const PdfFile& file)
{
    const Output info = run("pdfinfo -f 1 -l 100000 " + file.pdf());
    std::vector<std::pair<double, double>> sizes;
    const std::regex line(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
    for (std::sregex_iterator it(info.text.begin(), info.text.end(), line), end; it != end; ++it)
        sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return sizes;
}

struct Word {
    int page;
    double xMin, yMin, xMax, yMax; // pt, from the page's top left
    std::string text;
};

std::vector<Word> wordsOf(const PdfFile& file)
{
    const Output out = run("pdftotext -bbox " + file.pdf() + " -");
    std::vector<Word> words;
    int page = 0;
    const std::regex item(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" )re"
                          R"re(yMax="([\d.]+)">([^<]*)</word>)re");
    for (std::sregex_iterator it(out.text.begin(), out.text.end(), item), end; it != end; ++it) {
        if ((*it)[1].length() == 0) {
            ++page;
            continue;
        }
        words.push_back(
            {page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    }
    return words;
}

// A grey image of page 1 at `dpi`, one byte per pixel, 0 = black.
struct Gray {
    int w = 0, h = 0, dpi = 0;
    std::vector<unsigned char> pixels;
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
};

Gray renderPage(const PdfFile& file, int dpi)
{
    Gray image;
    image.dpi = dpi;
    const Output out = run("pdftoppm -gray -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile " + file.pdf() + " " +
                           file.pgmStem());
    if (out.status != 0) return image;
    std::ifstream in(file.pgm(), std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.w >> image.h >> maxValue;
    in.get();
    if (magic != "P5" || maxValue != 255) return {};
    image.pixels.resize(static_cast<std::size_t>(image.w) * image.h);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    return image;
}

// Is the pixel under label point (x, y) mm dark, on a page of height h mm?
bool inkAt(const Gray& image, double x, double y, double h)
{
    const int col = static_cast<int>(x / 25.4 * image.dpi);
    const int row = static_cast<int>((h - y) / 25.4 * image.dpi);
    return image.at(col, row) < 128;
}

struct Box {
    double minX, minY, maxX, maxY; // mm, y up
};

// The bounding box of every dark pixel, in label mm; empty: minX > maxX.
Box inkBox(const Gray& image, double pageHeightMm)
{
    const double inf = std::numeric_limits<double>::infinity();
    Box box{inf, inf, -inf, -inf};
    const double mm = 25.4 / image.dpi;
    for (int y = 0; y < image.h; ++y)
        for (int x = 0; x < image.w; ++x)
            if (image.at(x, y) < 128) {
                box.minX = std::min(box.minX, x * mm);
                box.maxX = std::max(box.maxX, (x + 1) * mm);
                box.maxY = std::max(box.maxY, pageHeightMm - y * mm);
                box.minY = std::min(box.minY, pageHeightMm - (y + 1) * mm);
            }
    return box;
}

TEST(PdfPages, OnePerLabelOrTiledOnA4)
{
    struct Case {
        const char* name;
        int count;
        double w, h;
        const char* mode;
        int pages;
        double pageW, pageH; // pt
    };
    const Case kCases[] = {
        {"label mode: the label's own size", 2, 58, 40, "label", 2, 164.41, 113.39},
        {"a4: 18 cells of 58 x 40 on one sheet", 18, 58, 40, "a4", 1, 595.28, 841.89},
        {"a4: the 19th label starts a sheet", 19, 58, 40, "a4", 2, 595.28, 841.89},
        {"any other mode tiles on A4", 3, 58, 40, "sheets", 1, 595.28, 841.89},
        {"a label larger than A4 has a sheet to itself", 2, 300, 400, "a4", 2, 595.28, 841.89},
    };
    REQUIRE_TOOLS("pdfinfo");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<LabelLayout> layouts(c.count, layoutWith(c.w, c.h, {textAt(2, 2, "Деталь", 3)}));
        const PdfFile file(renderPdf(layouts, loadLabelFonts(), c.mode));
        const auto sizes = pageSizes(file);
        ASSERT_EQ(sizes.size(), static_cast<std::size_t>(c.pages));
        for (const auto& [w, h] : sizes) {
            EXPECT_NEAR(w, c.pageW, 0.01);
            EXPECT_NEAR(h, c.pageH, 0.01);
        }
    }
}

// Each label carries its number; pdftotext shows on which sheet and where.
TEST(PdfPages, A4FillsRowsFromTheTopLeft)
{
    REQUIRE_TOOLS("pdftotext");
    std::vector<LabelLayout> layouts;
    for (int i = 1; i <= 19; ++i)
        layouts.push_back(layoutWith(58, 40, {textAt(2, 30, "Метка" + std::to_string(i), 3)}));
    const PdfFile file(renderPdf(layouts, loadLabelFonts(), "a4"));
    const std::vector<Word> words = wordsOf(file);
    ASSERT_EQ(words.size(), 19u);
    for (int i = 0; i < 19; ++i) {
        const Word& word = words[static_cast<std::size_t>(i)];
        SCOPED_TRACE(word.text);
        EXPECT_EQ(word.text, "Метка" + std::to_string(i + 1));
        const int cell = i % 18, c = cell % 3, r = cell / 3;
        EXPECT_EQ(word.page, i / 18 + 1);
        const double x = 8 + c * 60 + 2;
        const double baselineFromTop = 297 - (297 - 8 - (r + 1) * 40 - r * 2 + 30);
        EXPECT_NEAR(word.xMin, x * kPtPerMm, 0.05);
        EXPECT_LT(word.yMin, baselineFromTop * kPtPerMm);
        EXPECT_GT(word.yMax, baselineFromTop * kPtPerMm);
    }
}

// The frame of the top left cell is grey and dashed; the next cell holds no
// label, so it has no frame.
TEST(PdfPages, A4CellsHaveGreyDashedCuttingFrames)
{
    REQUIRE_TOOLS("pdftoppm");
    const PdfFile file(renderPdf({layoutWith(58, 40, {})}, loadLabelFonts(), "a4"));
    const Gray image = renderPage(file, 300);
    ASSERT_FALSE(image.pixels.empty());
    auto column = [&](double xMm) { return static_cast<int>(xMm / 25.4 * 300); };
    auto row = [&](double yFromTopMm) { return static_cast<int>(yFromTopMm / 25.4 * 300); };
    int grey = 0, white = 0, black = 0;
    for (int y = row(12); y < row(44); ++y) {
        const int v = image.at(column(8), y);
        grey += v > 100 && v < 240;
        white += v >= 250;
        black += v <= 100;
    }
    EXPECT_GT(grey, 100) << "frame drawn in grey";
    EXPECT_GT(white, 100) << "with gaps: dashed";
    EXPECT_EQ(black, 0);
    for (int y = row(12); y < row(44); ++y) EXPECT_GE(image.at(column(68), y), 250);
}

TEST(PdfStructure, QpdfFindsNoErrors)
{
    struct Case {
        const char* name;
        std::vector<LabelLayout> layouts;
        const char* mode;
    };
    const std::vector<Case> kCases = {
        {"two fixture labels", {fixture(), fixture()}, "label"},
        {"nineteen on A4", std::vector<LabelLayout>(19, fixture()), "a4"},
        {"no text at all", {layoutWith(20, 10, {PolyPrim{{{1, 1}, {5, 1}, {3, 4}}, false}})}, "label"},
    };
    REQUIRE_TOOLS("qpdf");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PdfFile file(renderPdf(c.layouts, loadLabelFonts(), c.mode));
        const Output check = run("qpdf --check " + file.pdf());
        EXPECT_EQ(check.status, 0) << check.text;
        EXPECT_NE(check.text.find("No syntax or stream encoding errors found"), std::string::npos) << check.text;
    }
}

// pdffonts: a subset tag, CID TrueType with Identity-H, embedded, subset and
// with a ToUnicode map; a face no text uses is not embedded at all.
TEST(PdfFonts, EmbedsTheFacesInUseAsSubsets)
{
    struct Case {
        const char* name;
        std::vector<LabelLayout> layouts;
        std::vector<std::string> faces; // sorted
    };
    const std::vector<Case> kCases = {
        {"fixture: both faces", {fixture(), fixture()}, {"DejaVuSans", "DejaVuSans-Bold"}},
        {"regular text only", {layoutWith(30, 20, {textAt(1, 1, "Полка", 3)})}, {"DejaVuSans"}},
        {"bold text only", {layoutWith(30, 20, {textAt(1, 1, "Полка", 3, true)})}, {"DejaVuSans-Bold"}},
        {"no text", {layoutWith(30, 20, {})}, {}},
    };
    REQUIRE_TOOLS("pdffonts");
    const std::regex line(R"(([A-Z]{6})\+(\S+) +CID TrueType +Identity-H +(yes|no) +(yes|no) +(yes|no) +\d+ +0)");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PdfFile file(renderPdf(c.layouts, loadLabelFonts(), "label"));
        const Output fonts = run("pdffonts " + file.pdf());
        ASSERT_EQ(fonts.status, 0) << fonts.text;
        std::vector<std::string> faces;
        for (std::sregex_iterator it(fonts.text.begin(), fonts.text.end(), line), end; it != end; ++it) {
            faces.push_back((*it)[2]);
            EXPECT_EQ((*it)[3], "yes") << "embedded";
            EXPECT_EQ((*it)[4], "yes") << "subset";
            EXPECT_EQ((*it)[5], "yes") << "ToUnicode";
        }
        std::sort(faces.begin(), faces.end());
        EXPECT_EQ(faces, c.faces) << fonts.text;
        // The header and the rule line, then one line per font.
        EXPECT_EQ(std::count(fonts.text.begin(), fonts.text.end(), '\n'), static_cast<long>(2 + c.faces.size()));
    }
}

TEST(PdfFonts, TextReadsBackInCyrillic)
{
    REQUIRE_TOOLS("pdftotext");
    const LabelLayout label = fixture();
    const PdfFile file(renderPdf({label}, loadLabelFonts(), "label"));
    const Output text = run("pdftotext " + file.pdf() + " -");
    ASSERT_EQ(text.status, 0) << text.text;
    EXPECT_NE(text.text.find("Боковина левая"), std::string::npos) << text.text;
    EXPECT_NE(text.text.find("№ 2024-0153"), std::string::npos) << text.text;
    for (const LabelPrimitive& prim : label.prims) {
        if (const auto* t = std::get_if<TextPrim>(&prim)) {
            EXPECT_NE(text.text.find(t->s), std::string::npos) << t->s;
        }
    }
}

// A face whose bytes cannot be subset fails the document with the font's
// message, but only when a text needs that face.
TEST(PdfFonts, AFaceThatCannotBeEmbeddedFailsTheDocument)
{
    const LabelFonts& good = loadLabelFonts();
    auto fonts = LabelFonts::fromBytes(good.raw.regular, good.raw.bold);
    const std::vector<std::uint8_t> broken(64, 0x5A);
    fonts->raw.bold = broken;
    const auto regular = layoutWith(30, 20, {textAt(1, 1, "Полка", 3)});
    const auto bold = layoutWith(30, 20, {textAt(1, 1, "Полка", 3, true)});
    EXPECT_NO_THROW(renderPdf({regular}, *fonts, "label"));
    try {
        renderPdf({regular, bold}, *fonts, "label");
        ADD_FAILURE() << "no Failure";
    } catch (const Failure& e) {
        EXPECT_EQ(std::string(e.what()).rfind("font: cannot embed DejaVuSans-Bold.ttf: ", 0), 0u) << e.what();
    }
}

// A document of no pages is refused before anything is written: viewers
// reject a page tree whose count is 0.
TEST(PdfPages, AnEmptyListIsRefused)
{
    for (const char* mode : {"label", "a4"}) {
        SCOPED_TRACE(mode);
        try {
            renderPdf({}, loadLabelFonts(), mode);
            ADD_FAILURE() << "no Failure";
        } catch (const Failure& e) {
            EXPECT_STREQ(e.what(), "pdf: there are no labels to write");
        }
    }
}

// Ink of "HH" at 300 dpi against the glyph box that the font's metrics and
// the anchor and rotation rules give: a text that ends at its point ends
// there, a rotated one runs the way its baseline turns.
TEST(PdfText, AnchorAndRotationPlaceTheMeasuredWidth)
{
    struct Case {
        const char* name;
        int rot;
        const char* anchor;
    };
    const Case kCases[] = {
        {"start, rot 0", 0, ""},
        {"end, rot 90: ends at the point, running upward", 90, "end"},
        {"middle, rot 180", 180, "middle"},
        {"end, rot 270", 270, "end"},
        {"middle, rot 0", 0, "middle"},
    };
    REQUIRE_TOOLS("pdftoppm");
    constexpr double kX = 30, kY = 30, kSize = 6, kPage = 60;
    const double k = kSize / kUpem;
    const double width = measureText(loadLabelFonts(), "HH", kSize, false);
    ASSERT_NEAR(width, 2 * kHAdvance * k, 1e-9);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextPrim text = textAt(kX, kY, "HH", kSize);
        text.rot = c.rot;
        text.anchor = c.anchor;
        const PdfFile file(renderPdf({layoutWith(kPage, kPage, {text})}, loadLabelFonts(), "label"));
        const Gray image = renderPage(file, 300);
        ASSERT_FALSE(image.pixels.empty());
        const Box ink = inkBox(image, kPage);
        // Along the baseline from the point, and above it.
        const double shift = std::string(c.anchor) == "end"      ? -width
                             : std::string(c.anchor) == "middle" ? -width / 2
                                                                 : 0.0;
        const double along0 = shift + kHxMin * k, along1 = shift + (kHAdvance + kHxMax) * k;
        const double up = kHyMax * k;
        Box expected{};
        switch (c.rot) {
        case 0: expected = {kX + along0, kY, kX + along1, kY + up}; break;
        case 90: expected = {kX - up, kY + along0, kX, kY + along1}; break;
        case 180: expected = {kX - along1, kY - up, kX - along0, kY}; break;
        case 270: expected = {kX, kY - along1, kX + up, kY - along0}; break;
        }
        const double pixel = 25.4 / 300;
        EXPECT_NEAR(ink.minX, expected.minX, 1.5 * pixel);
        EXPECT_NEAR(ink.maxX, expected.maxX, 1.5 * pixel);
        EXPECT_NEAR(ink.minY, expected.minY, 1.5 * pixel);
        EXPECT_NEAR(ink.maxY, expected.maxY, 1.5 * pixel);
    }
}

// Which points are inked, per primitive: polygons are filled whatever their
// flag, outlines and rings are not.
TEST(PdfPrimitives, FillsAndOutlines)
{
    struct Probe {
        double x, y;
        bool ink;
    };
    struct Case {
        const char* name;
        LabelPrimitive prim;
        std::vector<Probe> probes;
    };
    RectPrim outline{5, 5, 20, 10, false, std::nullopt, ""};
    RectPrim filled{5, 5, 20, 10, true, std::nullopt, ""};
    RectPrim module{5, 5, 20, 10, false, std::nullopt, "qr"};
    module.fill = true;
    const std::vector<Case> kCases = {
        {"poly without fill is filled",
         PolyPrim{{{5, 5}, {35, 5}, {20, 25}}, false},
         {{20, 10, true}, {20, 24, true}, {6, 20, false}, {34, 20, false}}},
        {"poly with fill", PolyPrim{{{5, 5}, {35, 5}, {20, 25}}, true}, {{20, 10, true}}},
        {"rect outline", outline, {{15, 10, false}, {5, 10, true}, {25, 12, true}, {15, 15, true}}},
        {"filled rect", filled, {{15, 10, true}, {24.95, 14.95, true}, {25.1, 15.1, false}}},
        {"module rect is a filled rect", module, {{15, 10, true}}},
        {"ring", CirclePrim{20, 20, 8, false, 0.5}, {{20, 20, false}, {28, 20, true}, {20, 12, true}, {12, 20, true}}},
        {"disc", CirclePrim{20, 20, 8, true, std::nullopt}, {{20, 20, true}, {27.5, 20, true}}},
        {"line", LinePrim{5, 20, 35, 20, 1, false}, {{6, 20, true}, {20, 20, true}, {20, 21, false}}},
        {"dashed line: 0.8 on, 0.6 off from its start",
         LinePrim{5, 20, 35, 20, 1, true},
         {{5.4, 20, true}, {6.1, 20, false}, {6.8, 20, true}, {7.5, 20, false}}},
        // A label printer prints a stroke of no width one dot wide; so does
        // the PDF, at one dot of 203 dpi (0.125 mm).
        {"line of width 0", LinePrim{5, 20, 35, 20, 0, false}, {{20, 20, true}, {20, 20.3, false}}},
        {"dashed line of width 0", LinePrim{5, 20, 35, 20, 0, true}, {{5.4, 20, true}, {6.1, 20, false}}},
        {"rect outline of width 0",
         RectPrim{5, 5, 20, 10, false, 0.0, ""},
         {{5, 10, true}, {15, 15, true}, {15, 10, false}, {5.3, 10, false}}},
        {"ring of width 0",
         CirclePrim{20, 20, 8, false, 0.0},
         {{28, 20, true}, {20, 12, true}, {20, 20, false}, {27.7, 20, false}}},
    };
    REQUIRE_TOOLS("pdftoppm");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PdfFile file(renderPdf({layoutWith(40, 30, {c.prim})}, loadLabelFonts(), "label"));
        const Gray image = renderPage(file, 300);
        ASSERT_FALSE(image.pixels.empty());
        for (const Probe& p : c.probes) EXPECT_EQ(inkAt(image, p.x, p.y, 30), p.ink) << "at " << p.x << ", " << p.y;
    }
}

// A filled rectangle reaches 0.01 mm beyond its width and height, so that
// neighbouring code modules leave no hairline between them. At 2540 dpi one
// pixel is 0.01 mm: the pixel just past the edges is inked, the next is not.
TEST(PdfPrimitives, FilledRectsReachOneHundredthFurther)
{
    REQUIRE_TOOLS("pdftoppm");
    RectPrim rect{0.5, 0.5, 1, 1, true, std::nullopt, "bar"};
    const PdfFile file(renderPdf({layoutWith(3, 3, {rect})}, loadLabelFonts(), "label"));
    const Gray image = renderPage(file, 2540);
    ASSERT_FALSE(image.pixels.empty());
    EXPECT_TRUE(inkAt(image, 1.505, 1.505, 3));
    EXPECT_FALSE(inkAt(image, 1.515, 1.0, 3));
    EXPECT_FALSE(inkAt(image, 1.0, 1.515, 3));
    EXPECT_TRUE(inkAt(image, 0.505, 0.505, 3));
    EXPECT_FALSE(inkAt(image, 0.495, 1.0, 3));
}

// A part label's QR symbol printed through the PDF: its module rectangles
// come from the same encoder as the printers' symbols, so data beyond ASCII
// scans as itself (its UTF-8 bytes) here too.
TEST(PdfPrimitives, NonAsciiQrDataScansAsItself)
{
    REQUIRE_TOOLS("pdftoppm");
    if (!test::haveZbarimg()) GTEST_SKIP() << "zbarimg not found (Debian: zbar-tools); decoding not checked";
    const std::string kTexts[] = {
        "\u0428\u043A\u0430\u0444-\u043A\u0443\u043F\u0435 \u2116 153", // "Шкаф-купе № 153"
        "Gr\u00F6\u00DFe \u00B7 caf\u00E9 \u00A9",                      // "Größe · café ©"
    };
    const LabelFonts& fonts = loadLabelFonts();
    const MeasureFn measure = [&](std::string_view text, double size, bool bold) {
        return measureText(fonts, text, size, bold);
    };
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text);
        PartLabelData part;
        part.order = "153";
        part.part = "\u041F\u043E\u043B\u043A\u0430"; // "Полка"
        part.L = 600;
        part.W = 400;
        part.T = 16;
        part.barcode = "A1234";
        part.qr = text;
        const LabelLayout layout = layoutPartLabel(part, "58x40", systemLabelTexts(), measure);
        ASSERT_EQ(layout.codes.qr->data, text);
        const PdfFile file(renderPdf({layout}, fonts, "label"));
        const Gray image = renderPage(file, 600);
        ASSERT_FALSE(image.pixels.empty());
        MonoBitmap page(image.w, image.h);
        for (int y = 0; y < image.h; ++y)
            for (int x = 0; x < image.w; ++x)
                if (image.at(x, y) < 128) setPixel(page, x, y);
        EXPECT_EQ(test::zbarDecode(page, "qrcode"), text);
    }
}

TEST(PdfInfo, TitleAndProducer)
{
    struct Case {
        const char* title; // nullptr: the default
        const char* shown;
    };
    const Case kCases[] = {
        {nullptr, "KAMURO"},
        {"Этикетки заказа № 153", "Этикетки заказа № 153"},
        {"Order (153) \\ A", "Order (153) \\ A"},
    };
    REQUIRE_TOOLS("pdfinfo");
    const std::vector<LabelLayout> layouts{layoutWith(30, 20, {})};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shown);
        const std::string bytes = c.title ? renderPdf(layouts, loadLabelFonts(), "label", c.title)
                                          : renderPdf(layouts, loadLabelFonts(), "label");
        const PdfFile file(bytes);
        const Output info = run("pdfinfo -enc UTF-8 " + file.pdf());
        EXPECT_NE(info.text.find("Title:           " + std::string(c.shown) + "\n"), std::string::npos) << info.text;
        EXPECT_NE(info.text.find("Producer:        KAMURO\n"), std::string::npos) << info.text;
    }
}

} // namespace
} // namespace kamuro
