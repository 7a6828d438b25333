#include "font_subset.h"

#include <hb-subset.h>
#include <hb.h>

#include <climits>
#include <memory>

#include "core/failure.h"

namespace kamuro {

namespace {

template <class T, void (*Destroy)(T*)>
struct HbDeleter {
    void operator()(T* object) const { Destroy(object); }
};
using Blob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using Font = std::unique_ptr<hb_font_t, HbDeleter<hb_font_t, hb_font_destroy>>;
using SubsetInput = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

constexpr hb_tag_t kHead = HB_TAG('h', 'e', 'a', 'd');
constexpr hb_tag_t kGlyf = HB_TAG('g', 'l', 'y', 'f');

// Tables the PDF viewer never reads from an embedded CIDFontType2: shaping
// happened before the glyph ids were written. Dropping GSUB also keeps its
// substitution closure from pulling unused glyphs into the subset.
constexpr hb_tag_t kDroppedTables[] = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
    HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
    HB_TAG('M', 'A', 'T', 'H'), HB_TAG('F', 'F', 'T', 'M'), HB_TAG('P', 'f', 'E', 'd'),
};

Face openFace(std::span<const std::uint8_t> bytes, const std::string& name)
{
    if (bytes.size() < 12 || bytes.size() > UINT_MAX)
        throw Failure("font: cannot embed " + name + ": not a TrueType font file");
    Blob blob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                             HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    Face face(hb_face_create(blob.get(), 0));
    Blob head(hb_face_reference_table(face.get(), kHead));
    Blob glyf(hb_face_reference_table(face.get(), kGlyf));
    // 54 bytes: the head table up to its glyph data format field.
    if (hb_face_get_glyph_count(face.get()) == 0 || hb_blob_get_length(head.get()) < 54 ||
        hb_blob_get_length(glyf.get()) == 0)
        throw Failure("font: cannot embed " + name + ": no TrueType glyphs");
    return face;
}

int int16At(const char* data, unsigned offset)
{
    const auto hi = static_cast<unsigned char>(data[offset]);
    const auto lo = static_cast<unsigned char>(data[offset + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(hi << 8 | lo));
}

std::string postScriptNameOf(hb_face_t* face)
{
    unsigned size = 0;
    const unsigned length = hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size,
                                                nullptr);
    std::string name(length + 1, '\0');
    size = length + 1;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name.data());
    name.resize(size);
    return name;
}

int metric(hb_font_t* font, hb_ot_metrics_tag_t tag)
{
    hb_position_t value = 0;
    hb_ot_metrics_get_position_with_fallback(font, tag, &value);
    return value;
}

} // namespace

FaceMetrics faceMetrics(std::span<const std::uint8_t> bytes, const std::string& name)
{
    const Face face = openFace(bytes, name);
    // The font's scale defaults to its units per em: metrics in font units.
    const Font font(hb_font_create(face.get()));
    FaceMetrics m;
    m.unitsPerEm = hb_face_get_upem(face.get());
    m.ascender = metric(font.get(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
    m.descender = metric(font.get(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
    m.capHeight = metric(font.get(), HB_OT_METRICS_TAG_CAP_HEIGHT);
    const Blob head(hb_face_reference_table(face.get(), kHead));
    const char* data = hb_blob_get_data(head.get(), nullptr);
    m.xMin = int16At(data, 36);
    m.yMin = int16At(data, 38);
    m.xMax = int16At(data, 40);
    m.yMax = int16At(data, 42);
    m.italicAngle = hb_style_get_value(font.get(), HB_STYLE_TAG_SLANT_ANGLE);
    m.weight = hb_style_get_value(font.get(), HB_STYLE_TAG_WEIGHT);
    m.postScriptName = postScriptNameOf(face.get());
    if (m.postScriptName.empty()) m.postScriptName = name;
    return m;
}

std::string subsetFace(std::span<const std::uint8_t> bytes, std::span<const std::uint32_t> glyphs,
                       const std::string& name)
{
    const Face face = openFace(bytes, name);
    const SubsetInput input(hb_subset_input_create_or_fail());
    if (!input) throw Failure("font: cannot embed " + name + ": out of memory");
    // Glyph ids stay as they are, so the document shows the ids that shaping
    // produced (CIDToGIDMap /Identity) without a renumbering table.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
    for (std::uint32_t glyph : glyphs) hb_set_add(glyphSet, glyph);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : kDroppedTables) hb_set_add(dropped, tag);
    const Face subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset) throw Failure("font: cannot embed " + name + ": the subset could not be built");
    const Blob blob(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob.get(), &length);
    if (length == 0) throw Failure("font: cannot embed " + name + ": the subset is empty");
    return std::string(data, length);
}

} // namespace kamuro
