// rasterizeLabel side by side with a cairo program that draws the same label
// 1-bit (CAIRO_FORMAT_A1, no antialiasing), in one process:
//   build/bench/kamuro_bench_cairo --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
// (one command line). Built only where cairo is installed (libcairo2-dev).
// For instruction counts, `--draws N DPI` draws the label N times with each
// after one warm-up draw and runs no benchmark:
//   valgrind --tool=callgrind build/bench/kamuro_bench_cairo --draws 100 203
// then read the inclusive counts of rasterizeLabel and CairoLabels::draw.
//
// The cairo program is what a label renderer on cairo would do: the same
// texts shaped by HarfBuzz and shown as glyphs of the same embedded fonts
// through cairo's FreeType backend (its glyph cache warm after the first
// label), every other primitive as a cairo path stroked or filled, each
// code as whole-dot rectangles from the same encoders and placement. It
// composites shape over shape (opposite-direction overlaps do not cancel)
// and uses its own sampling, so its image is close to ours, not equal: the
// counter `differing` gives the dots in which they differ, `black` our
// black dots (KAMURO_BENCH_IMAGES=folder writes both images there for a
// look). Its A1 surface
// is created and cleared per label like our bitmap; its bit order (least
// significant first) is left as it is, which a printer path would still
// have to reverse.

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "bench_labels.h"
#include "render/code128.h"
#include "render/code_placement.h"
#include "render/fonts.h"
#include "render/pbm.h"
#include "render/qr.h"
#include "render/rasterize.h"

namespace {

using namespace kamuro;

class CairoLabels {
public:
    explicit CairoLabels(const LabelFonts& fonts) : m_fonts(fonts)
    {
        if (FT_Init_FreeType(&m_library) != 0) throw std::runtime_error("FreeType");
        m_regular = face(fonts.raw.regular, m_regularFt);
        m_bold = face(fonts.raw.bold, m_boldFt);
        m_options = cairo_font_options_create();
        cairo_font_options_set_antialias(m_options, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(m_options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(m_options, CAIRO_HINT_METRICS_OFF);
    }
    ~CairoLabels()
    {
        cairo_font_options_destroy(m_options);
        cairo_font_face_destroy(m_regular);
        cairo_font_face_destroy(m_bold);
        FT_Done_Face(m_regularFt);
        FT_Done_Face(m_boldFt);
        FT_Done_FreeType(m_library);
    }

    // The label drawn on a new A1 surface; the caller destroys it.
    cairo_surface_t* draw(const LabelLayout& layout, int dpi) const
    {
        const double d = dotsPerMm(dpi);
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_A1, static_cast<int>(std::lround(layout.w * d)), static_cast<int>(std::lround(layout.h * d)));
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_font_options(cr, m_options);
        const LabelToDots toDots{d, layout.h};
        for (const LabelPrimitive& primitive : layout.prims)
            std::visit([&](const auto& p) { drawPrimitive(cr, toDots, p); }, primitive);
        drawCodes(cr, layout, static_cast<int>(d));
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        return surface;
    }

private:
    cairo_font_face_t* face(std::span<const std::uint8_t> bytes, FT_Face& ft) const
    {
        if (FT_New_Memory_Face(m_library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft) != 0)
            throw std::runtime_error("FreeType face");
        return cairo_ft_font_face_create_for_ft_face(ft, 0);
    }

    static void moveTo(cairo_t* cr, Point p) { cairo_move_to(cr, p.x, p.y); }
    static void lineTo(cairo_t* cr, Point p) { cairo_line_to(cr, p.x, p.y); }

    // A stroke with butt ends, reaching a quarter of its width beyond each
    // end point as the label's strokes do.
    static void stroke(cairo_t* cr, Point p, Point q, double width)
    {
        const double length = std::hypot(q.x - p.x, q.y - p.y);
        if (length == 0) return;
        const double ex = (q.x - p.x) / length * width / 4, ey = (q.y - p.y) / length * width / 4;
        cairo_set_line_width(cr, width);
        cairo_move_to(cr, p.x - ex, p.y - ey);
        cairo_line_to(cr, q.x + ex, q.y + ey);
        cairo_stroke(cr);
    }

    void drawPrimitive(cairo_t* cr, const LabelToDots& toDots, const TextPrim& text) const
    {
        const std::vector<ShapedGlyph> shaped = shapeText(m_fonts, text.s, text.bold);
        const double k = text.size / unitsPerEm(m_fonts, text.bold); // mm per font unit
        double width = 0;
        for (const ShapedGlyph& glyph : shaped) width += glyph.advance * k;
        double pen = text.anchor == "middle" ? -width / 2 : text.anchor == "end" ? -width : 0.0;
        std::vector<cairo_glyph_t> glyphs;
        glyphs.reserve(shaped.size());
        for (const ShapedGlyph& glyph : shaped) {
            glyphs.push_back({glyph.glyph, pen * toDots.dotsPerMm, 0});
            pen += glyph.advance * k;
        }
        const Point origin = toDots(text.x, text.y);
        cairo_save(cr);
        cairo_translate(cr, origin.x, origin.y);
        cairo_rotate(cr, -text.rot * std::numbers::pi / 180); // counterclockwise as the label sees it
        cairo_set_font_face(cr, text.bold ? m_bold : m_regular);
        cairo_set_font_size(cr, text.size * toDots.dotsPerMm);
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_restore(cr);
    }

    void drawPrimitive(cairo_t* cr, const LabelToDots& toDots, const LinePrim& line) const
    {
        const double width = std::max(1.0, line.w * toDots.dotsPerMm);
        const double length = std::hypot(line.x2 - line.x1, line.y2 - line.y1);
        if (!line.dash) {
            stroke(cr, toDots(line.x1, line.y1), toDots(line.x2, line.y2), width);
            return;
        }
        const double ux = (line.x2 - line.x1) / length, uy = (line.y2 - line.y1) / length;
        for (double s = 0; s < length; s += 1.4) {
            const double e = std::min(length, s + 0.8);
            stroke(cr, toDots(line.x1 + ux * s, line.y1 + uy * s), toDots(line.x1 + ux * e, line.y1 + uy * e), width);
        }
    }

    void drawPrimitive(cairo_t* cr, const LabelToDots& toDots, const RectPrim& rect) const
    {
        if (!rect.k.empty()) return; // code modules: drawn on whole dots below
        const Point corner = toDots(rect.x, rect.y + rect.h);
        cairo_rectangle(cr, corner.x, corner.y, rect.w * toDots.dotsPerMm, rect.h * toDots.dotsPerMm);
        if (rect.fill) {
            cairo_fill(cr);
            return;
        }
        cairo_set_line_width(cr, std::max(1.0, rect.lw.value_or(0.2) * toDots.dotsPerMm));
        cairo_stroke(cr);
    }

    void drawPrimitive(cairo_t* cr, const LabelToDots& toDots, const CirclePrim& circle) const
    {
        const Point centre = toDots(circle.x, circle.y);
        const double radius = circle.r * toDots.dotsPerMm;
        if (circle.fill) {
            cairo_arc(cr, centre.x, centre.y, std::max(0.7, radius), 0, 2 * std::numbers::pi);
            cairo_fill(cr);
            return;
        }
        cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
        cairo_set_line_width(cr, std::max(1.0, circle.lw.value_or(0.2) * toDots.dotsPerMm));
        cairo_stroke(cr);
    }

    void drawPrimitive(cairo_t* cr, const LabelToDots& toDots, const PolyPrim& poly) const
    {
        for (std::size_t i = 0; i < poly.pts.size(); ++i) {
            const Point p = toDots(poly.pts[i].x, poly.pts[i].y);
            i == 0 ? moveTo(cr, p) : lineTo(cr, p);
        }
        cairo_close_path(cr);
        if (poly.fill) {
            cairo_fill(cr);
            return;
        }
        cairo_set_line_width(cr, std::max(1.0, 0.15 * toDots.dotsPerMm));
        cairo_stroke(cr);
    }

    static void drawCodes(cairo_t* cr, const LabelLayout& layout, int d)
    {
        const NativeCodePlacement codes = nativeCodePlacement(layout, d);
        if (codes.qr) {
            const QrMatrix matrix = qrMatrix(codes.qr->data);
            const int m = codes.qr->m;
            for (int r = 0; r < matrix.n; ++r)
                for (int c = 0; c < matrix.n; ++c)
                    if (matrix.dark(r, c)) cairo_rectangle(cr, codes.qr->x + c * m, codes.qr->y + r * m, m, m);
            cairo_fill(cr);
        }
        if (codes.bar) {
            int x = codes.bar->x;
            bool bar = true;
            for (int width : code128Modules(codes.bar->data)) {
                if (bar) cairo_rectangle(cr, x, codes.bar->y, width * codes.bar->md, codes.bar->h);
                x += width * codes.bar->md;
                bar = !bar;
            }
            cairo_fill(cr);
        }
    }

    const LabelFonts& m_fonts;
    FT_Library m_library = nullptr;
    FT_Face m_regularFt = nullptr, m_boldFt = nullptr;
    cairo_font_face_t* m_regular = nullptr;
    cairo_font_face_t* m_bold = nullptr;
    cairo_font_options_t* m_options = nullptr;
};

// Dots in which cairo's image differs from ours (cairo's A1 rows hold the
// leftmost dot in the least significant bit on this machine).
long differingDots(cairo_surface_t* surface, const MonoBitmap& ours)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    long differing = 0;
    for (int y = 0; y < ours.h; ++y)
        for (int x = 0; x < ours.w; ++x) {
            const bool theirs = (data[y * stride + x / 8] >> (x % 8)) & 1;
            differing += theirs != getPixel(ours, x, y);
        }
    return differing;
}

long blackDots(const MonoBitmap& image)
{
    long black = 0;
    for (std::uint8_t byte : image.data) black += std::popcount(byte);
    return black;
}

const char* const kFixture = "part_label_58x40.json";

void ours(benchmark::State& state, int dpi)
{
    const LabelLayout layout = bench::fixture(kFixture);
    const LabelFonts& fonts = loadLabelFonts();
    for (auto _ : state) benchmark::DoNotOptimize(rasterizeLabel(layout, dpi, fonts));
}

void cairo(benchmark::State& state, int dpi)
{
    const LabelLayout layout = bench::fixture(kFixture);
    const LabelFonts& fonts = loadLabelFonts();
    const CairoLabels cairo(fonts);
    cairo_surface_destroy(cairo.draw(layout, dpi)); // glyph cache warm, as in the loop
    cairo_surface_t* image = cairo.draw(layout, dpi);
    const MonoBitmap ourImage = rasterizeLabel(layout, dpi, fonts);
    state.counters["differing"] = static_cast<double>(differingDots(image, ourImage));
    state.counters["black"] = static_cast<double>(blackDots(ourImage));
    if (const char* folder = std::getenv("KAMURO_BENCH_IMAGES")) {
        cairo_surface_write_to_png(image, (std::string(folder) + "/cairo_" + std::to_string(dpi) + ".png").c_str());
        std::ofstream(std::string(folder) + "/ours_" + std::to_string(dpi) + ".pbm", std::ios::binary)
            << toPbm(ourImage);
    }
    cairo_surface_destroy(image);
    for (auto _ : state) cairo_surface_destroy(cairo.draw(layout, dpi));
}

BENCHMARK_CAPTURE(ours, part_58x40_203dpi, 203)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cairo, part_58x40_203dpi, 203)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ours, part_58x40_300dpi, 300)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cairo, part_58x40_300dpi, 300)->Unit(benchmark::kMicrosecond);

// Both drawings `count` times, after one warm-up each.
void draws(int count, int dpi)
{
    const LabelLayout layout = bench::fixture(kFixture);
    const LabelFonts& fonts = loadLabelFonts();
    const CairoLabels cairo(fonts);
    for (int i = 0; i <= count; ++i) {
        benchmark::DoNotOptimize(rasterizeLabel(layout, dpi, fonts));
        cairo_surface_destroy(cairo.draw(layout, dpi));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--draws") {
        draws(std::atoi(argv[2]), std::atoi(argv[3]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
