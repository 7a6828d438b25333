#include "pdf_objects.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/failure.h"
#include "core/hex.h"
#include "core/text.h"

namespace kamuro::pdf {

namespace {

// Coordinates beyond this (mm or pt) lie far off any sheet; clamping keeps
// every number in the plain decimal form that all readers accept.
constexpr double kMaxCoordinate = 1.0e7;

// zlib's level 3 rather than its default 6: compression is close to half of
// what writing a label PDF costs; at level 3 a page of numbers and glyph ids
// comes out about 9 % larger and a 500-label PDF is written in three
// quarters of the time.
constexpr int kDeflateLevel = 3;

std::string deflate(std::string_view data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                                 kDeflateLevel);
    if (status != Z_OK) throw Failure("pdf: out of memory compressing a stream");
    out.resize(size);
    return out;
}

} // namespace

// Content streams are mostly numbers, so this short form keeps them small.
void appendNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) value = 0;
    value = std::clamp(value, -kMaxCoordinate, kMaxCoordinate);
    long long scaled = std::llround(value * 1000);
    if (scaled < 0) {
        out += '-';
        scaled = -scaled;
    }
    const long long whole = scaled / 1000;
    long long fraction = scaled % 1000;
    char buffer[24];
    if (whole != 0 || fraction == 0) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, whole).ptr;
        out.append(buffer, end);
    }
    if (fraction == 0) return;
    int digits = 3;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    out += '.';
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(buffer, static_cast<std::size_t>(digits));
}

std::string numberString(double value)
{
    std::string text;
    appendNumber(text, value);
    return text;
}

void appendHex4(std::string& out, unsigned value) { appendHexDigits(out, value, 4); }

std::string pdfTextString(std::string_view text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    std::string out;
    if (plain) {
        out += '(';
        for (char c : text) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
        }
        out += ')';
        return out;
    }
    out = "<feff";
    for (char16_t unit : toUtf16(text)) appendHex4(out, unit);
    out += '>';
    return out;
}

std::string ref(int id) { return std::to_string(id) + " 0 R"; }

PdfObjects::PdfObjects()
{
    // The second line's high bytes mark the file as binary for transfers.
    m_out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    m_offsets.resize(kInfoId + 1, 0);
}

int PdfObjects::reserve()
{
    m_offsets.push_back(0);
    return static_cast<int>(m_offsets.size() - 1);
}

void PdfObjects::dictionary(int id, std::string_view dict)
{
    begin(id);
    m_out += dict;
    m_out += "\nendobj\n";
}

void PdfObjects::stream(int id, std::string_view data, std::string_view extra)
{
    const std::string packed = deflate(data);
    begin(id);
    m_out += "<</Length ";
    m_out += std::to_string(packed.size());
    m_out += "/Filter/FlateDecode";
    m_out += extra;
    m_out += ">>\nstream\n";
    m_out += packed;
    m_out += "\nendstream\nendobj\n";
}

std::string PdfObjects::finish()
{
    const std::size_t xref = m_out.size();
    m_out += "xref\n0 " + std::to_string(m_offsets.size()) + "\n0000000000 65535 f \n";
    char entry[24];
    for (std::size_t id = 1; id < m_offsets.size(); ++id) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", m_offsets[id]);
        m_out += entry;
    }
    m_out += "trailer\n<</Size " + std::to_string(m_offsets.size()) + "/Root " + std::to_string(kCatalogId) +
             " 0 R/Info " + std::to_string(kInfoId) + " 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return std::move(m_out);
}

void PdfObjects::begin(int id)
{
    m_offsets[static_cast<std::size_t>(id)] = m_out.size();
    m_out += std::to_string(id);
    m_out += " 0 obj\n";
}

} // namespace kamuro::pdf
