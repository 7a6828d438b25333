#include "pdf_fonts.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/text.h"
#include "font_subset.h"

namespace kamuro::pdf {

namespace {

// Six capital letters that name a subset (the part before "+"), derived from
// the face and its glyphs so equal documents stay byte-identical.
std::string subsetTag(const FaceUse& face, const std::vector<std::uint32_t>& glyphs)
{
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    auto mix = [&](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    mix(face.bold ? 1 : 2);
    for (std::uint32_t glyph : glyphs) mix(glyph);
    std::string tag(6, 'A');
    for (char& c : tag) {
        c = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

// A PDF name keeps the regular characters of a PostScript name only.
std::string pdfNameChars(std::string_view name)
{
    constexpr std::string_view kDelimiters = "()<>[]{}/%#";
    std::string out;
    for (char c : name)
        if (c > 0x20 && c < 0x7F && kDelimiters.find(c) == std::string_view::npos) out += c;
    return out.empty() ? "Font" : out;
}

std::string widthsArray(const FaceUse& face, const std::vector<std::uint32_t>& glyphs, unsigned upem)
{
    std::string out = "[";
    for (std::size_t i = 0; i < glyphs.size();) {
        std::size_t j = i;
        out += std::to_string(glyphs[i]);
        out += '[';
        // Consecutive ids share one entry: "first [w1 w2 ...]".
        do {
            if (j > i) out += ' ';
            appendNumber(out, face.advance[glyphs[j]] * 1000.0 / upem);
            ++j;
        } while (j < glyphs.size() && glyphs[j] == glyphs[j - 1] + 1);
        out += ']';
        i = j;
    }
    out += ']';
    return out;
}

// Maps each shown glyph to its characters so that text extraction and
// search give the text back.
std::string toUnicodeCMap(const FaceUse& face, const std::vector<std::uint32_t>& glyphs)
{
    // Destination strings are capped by the CMap format; no real cluster is
    // anywhere near this long.
    constexpr std::size_t kMaxUnits = 256;
    std::vector<std::pair<std::uint32_t, std::u16string>> entries;
    for (std::uint32_t glyph : glyphs) {
        if (face.text[glyph].empty()) continue;
        std::u16string units = toUtf16(face.text[glyph]);
        if (units.size() > kMaxUnits) units.resize(kMaxUnits);
        entries.emplace_back(glyph, std::move(units));
    }
    std::string out = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000><ffff>\nendcodespacerange\n";
    // At most 100 mappings per block.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        out += std::to_string(n) + " beginbfchar\n";
        for (std::size_t j = i; j < i + n; ++j) {
            out += '<';
            appendHex4(out, entries[j].first);
            out += "><";
            for (char16_t unit : entries[j].second) appendHex4(out, unit);
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    return out;
}

} // namespace

void FaceUse::add(const ShapedGlyph& glyph)
{
    if (glyph.glyph >= advance.size()) {
        advance.resize(glyph.glyph + 1, -1);
        text.resize(glyph.glyph + 1);
    }
    advance[glyph.glyph] = glyph.advance;
    // A glyph keeps the first characters it stood for; glyph 0 stands
    // for any missing character, so it maps to none.
    if (text[glyph.glyph].empty() && glyph.glyph != 0) text[glyph.glyph] = glyph.text;
}

std::vector<std::uint32_t> FaceUse::glyphs() const
{
    std::vector<std::uint32_t> ids;
    for (std::size_t g = 0; g < advance.size(); ++g)
        if (advance[g] >= 0) ids.push_back(static_cast<std::uint32_t>(g));
    return ids;
}

void writeFace(PdfObjects& objects, const FaceUse& face, std::span<const std::uint8_t> bytes)
{
    const FaceMetrics m = faceMetrics(bytes, face.fileName);
    const std::vector<std::uint32_t> glyphs = face.glyphs();
    const std::string program = subsetFace(bytes, glyphs, face.fileName);
    const std::string baseName = subsetTag(face, glyphs) + "+" + pdfNameChars(m.postScriptName);
    const int cidId = objects.reserve(), descriptorId = objects.reserve();
    const int programId = objects.reserve(), cmapId = objects.reserve();
    const double em = 1000.0 / m.unitsPerEm;
    auto units = [&](double value) { return numberString(value * em); };

    objects.dictionary(face.fontId, "<</Type/Font/Subtype/Type0/BaseFont/" + baseName +
                                        "/Encoding/Identity-H/DescendantFonts[" + ref(cidId) + "]/ToUnicode " +
                                        ref(cmapId) + ">>");
    objects.dictionary(cidId, "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + baseName +
                                  "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
                                  "/Supplement 0>>/FontDescriptor " +
                                  ref(descriptorId) + "/CIDToGIDMap/Identity/W" +
                                  widthsArray(face, glyphs, m.unitsPerEm) + ">>");
    // Stem width estimated from the weight class, as font tools commonly do.
    const double stemV = 50 + (m.weight / 65) * (m.weight / 65);
    // Flags 4: symbolic, the face covers more than the standard Latin set.
    objects.dictionary(descriptorId, "<</Type/FontDescriptor/FontName/" + baseName + "/Flags 4/FontBBox[" +
                                         units(m.xMin) + " " + units(m.yMin) + " " + units(m.xMax) + " " +
                                         units(m.yMax) + "]/ItalicAngle " + numberString(m.italicAngle) + "/Ascent " +
                                         units(m.ascender) + "/Descent " + units(m.descender) + "/CapHeight " +
                                         units(m.capHeight) + "/StemV " + numberString(std::round(stemV)) +
                                         "/FontWeight " + numberString(m.weight) + "/FontFile2 " + ref(programId) +
                                         ">>");
    objects.stream(programId, program, "/Length1 " + std::to_string(program.size()));
    objects.stream(cmapId, toUnicodeCMap(face, glyphs));
}

} // namespace kamuro::pdf
