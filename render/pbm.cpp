#include "pbm.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "core/failure.h"

namespace kamuro {

std::string toPbm(const MonoBitmap& bitmap)
{
    std::string out = "P4\n" + std::to_string(bitmap.w) + " " + std::to_string(bitmap.h) + "\n";
    out.append(reinterpret_cast<const char*>(bitmap.data.data()), bitmap.data.size());
    return out;
}

namespace {

// Reads one decimal header field after white space; advances `pos`.
int readField(std::string_view bytes, std::size_t& pos)
{
    while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    long long value = 0;
    std::size_t start = pos;
    while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos])) && value < 1'000'000)
        value = value * 10 + (bytes[pos++] - '0');
    if (pos == start) throw Failure("pbm: bad header");
    return static_cast<int>(value);
}

} // namespace

MonoBitmap fromPbm(std::string_view bytes)
{
    if (bytes.substr(0, 2) != "P4") throw Failure("pbm: not a binary PBM");
    std::size_t pos = 2;
    int w = readField(bytes, pos);
    int h = readField(bytes, pos);
    ++pos; // the single white space before the raster
    // The raster must be in the file before the bitmap is made: a header of
    // a dozen bytes may name a size of many megabytes.
    const std::uint64_t rasterBytes = (static_cast<std::uint64_t>(w) + 7) / 8 * static_cast<std::uint64_t>(h);
    if (bytes.size() < pos || bytes.size() - pos < rasterBytes) throw Failure("pbm: truncated");
    MonoBitmap bitmap(w, h);
    bytes.copy(reinterpret_cast<char*>(bitmap.data.data()), bitmap.data.size(), pos);
    // Padding bits beyond w must stay white in a MonoBitmap.
    if (w % 8 != 0)
        for (int y = 0; y < h; ++y)
            bitmap.data[static_cast<std::size_t>(y) * bitmap.row + bitmap.row - 1] &= static_cast<std::uint8_t>(
                0xFF << (8 - w % 8));
    return bitmap;
}

} // namespace kamuro
