#include "fonts.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>

#include "core/failure.h"
#include "core/text.h"
#include "glyph_font.h"

// The two DejaVu faces, compiled into the program by render/CMakeLists.txt.
extern const unsigned char kDejaVuSans[];
extern const std::size_t kDejaVuSansSize;
extern const unsigned char kDejaVuSansBold[];
extern const std::size_t kDejaVuSansBoldSize;

namespace kamuro {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6"; // U+2026, one UTF-16 unit
constexpr double kSmallestFittedSize = 1.5;       // mm

} // namespace

std::unique_ptr<LabelFonts> LabelFonts::fromBytes(std::span<const std::uint8_t> regular,
                                                  std::span<const std::uint8_t> bold)
{
    auto fonts = std::make_unique<LabelFonts>();
    fonts->glyphs.regular = std::make_unique<GlyphFont>(regular, "DejaVuSans.ttf");
    fonts->glyphs.bold = std::make_unique<GlyphFont>(bold, "DejaVuSans-Bold.ttf");
    fonts->raw.regular = regular;
    fonts->raw.bold = bold;
    return fonts;
}

LabelFonts::~LabelFonts() = default;

const LabelFonts& loadLabelFonts()
{
    // Either the fonts or the text of the failure that stopped them; built
    // once under the static-initialisation guard, so concurrent first callers
    // wait for the one load and nobody retries a failed one.
    struct Outcome {
        std::unique_ptr<LabelFonts> fonts;
        std::string error;
    };
    static const Outcome outcome = [] {
        Outcome result;
        try {
            result.fonts = LabelFonts::fromBytes(
                {reinterpret_cast<const std::uint8_t*>(kDejaVuSans), kDejaVuSansSize},
                {reinterpret_cast<const std::uint8_t*>(kDejaVuSansBold), kDejaVuSansBoldSize});
        } catch (const std::exception& e) {
            result.error = e.what();
        }
        return result;
    }();
    if (!outcome.fonts) throw Failure(outcome.error);
    return *outcome.fonts;
}

double measureText(const LabelFonts& fonts, std::string_view text, double size, bool bold)
{
    const GlyphFont& font = faceOf(fonts, bold);
    const Buffer shaped = font.shape(text);
    return font.advanceSum(shaped.get()) / font.upem() * size;
}

std::vector<ShapedGlyph> shapeText(const LabelFonts& fonts, std::string_view text, bool bold)
{
    const GlyphFont& font = faceOf(fonts, bold);
    const Buffer shaped = font.shape(text);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(shaped.get(), &count);
    // Clusters are byte offsets into the text; a cluster's characters run to
    // the next larger cluster value, whatever the visual order of the glyphs.
    auto clusterOf = [&](unsigned i) { return std::min<std::size_t>(infos[i].cluster, text.size()); };
    std::vector<std::size_t> starts(count);
    for (unsigned i = 0; i < count; ++i) starts[i] = clusterOf(i);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<ShapedGlyph> glyphs(count);
    std::vector<bool> given(starts.size(), false);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t begin = clusterOf(i);
        const auto at = std::lower_bound(starts.begin(), starts.end(), begin);
        const std::size_t slot = static_cast<std::size_t>(at - starts.begin());
        const std::size_t end = slot + 1 < starts.size() ? starts[slot + 1] : text.size();
        glyphs[i].glyph = infos[i].codepoint;
        glyphs[i].advance = font.advanceWidth(infos[i].codepoint);
        if (!given[slot]) {
            glyphs[i].text.assign(text.substr(begin, end - begin));
            given[slot] = true;
        }
    }
    return glyphs;
}

unsigned unitsPerEm(const LabelFonts& fonts, bool bold) { return faceOf(fonts, bold).upem(); }

double fitFontSize(const MeasureFn& measure, std::string_view text, double size, double maxWidth, bool bold)
{
    const double width = measure(text, size, bold);
    if (width <= maxWidth) return size;
    const double fitted = size * maxWidth / width;
    // Written so that a NaN from odd input also lands on the floor.
    return fitted > kSmallestFittedSize ? fitted : kSmallestFittedSize;
}

std::string fitText(const MeasureFn& measure, std::string_view text, double size, double maxWidth, bool bold)
{
    if (measure(text, size, bold) <= maxWidth) return std::string(text);
    std::size_t lo = 0;
    std::size_t hi = utf16Length(text);
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo + 1) / 2; // ceil((lo + hi) / 2) without overflow
        if (measure(utf16Prefix(text, mid) + kEllipsis, size, bold) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo > 0 ? utf16Prefix(text, lo) + kEllipsis : std::string();
}

} // namespace kamuro
