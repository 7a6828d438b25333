#include "core/base64.h"

#include <array>
#include <cstdint>

namespace kamuro {
namespace {

// RFC 4648, Table 1: the standard alphabet, value = index.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = makeDecodeTable();

std::uint8_t symbolValue(char c) { return kDecode[static_cast<unsigned char>(c)]; }

std::string symbolFault(const char* what, std::string_view text, std::size_t offset)
{
    return std::string(what) + ' ' + std::to_string(static_cast<unsigned char>(text[offset])) + ", offset " +
           std::to_string(offset) + '.';
}

std::size_t trailingPadding(std::string_view text)
{
    const std::size_t last = text.find_last_not_of('=');
    return last == std::string_view::npos ? text.size() : text.size() - last - 1;
}

void checkSymbols(std::string_view body)
{
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (symbolValue(body[i]) != kInvalid) continue;
        if (body[i] == '=') throw Base64Error("Invalid padding.");
        throw Base64Error(symbolFault("Invalid symbol", body, i));
    }
}

// With one "=" the last symbol carries 2 bits no byte uses, with two "=" 4 bits;
// a canonical encoder writes them as zero.
void checkLastSymbol(std::string_view body, std::size_t padding)
{
    if (padding == 0) return;
    const std::uint8_t unusedMask = padding == 1 ? 0x03 : 0x0F;
    const std::size_t offset = body.size() - 1;
    if ((symbolValue(body[offset]) & unusedMask) != 0)
        throw Base64Error(symbolFault("Invalid last symbol", body, offset));
}

std::uint32_t symbolBits(std::string_view body, std::size_t i, int shift)
{
    return std::uint32_t{symbolValue(body[i])} << shift;
}

// Decodes symbols already checked; body.size() % 4 is 0, 2 or 3.
std::string decodeChecked(std::string_view body)
{
    const std::size_t whole = body.size() / 4 * 4;
    const std::size_t rest = body.size() - whole;
    std::string bytes(whole / 4 * 3 + (rest == 0 ? 0 : rest - 1), '\0');
    char* out = bytes.data();
    for (std::size_t i = 0; i < whole; i += 4) {
        const std::uint32_t n = symbolBits(body, i, 18) | symbolBits(body, i + 1, 12) | symbolBits(body, i + 2, 6) |
                                symbolBits(body, i + 3, 0);
        *out++ = static_cast<char>(n >> 16);
        *out++ = static_cast<char>(n >> 8 & 0xFF);
        *out++ = static_cast<char>(n & 0xFF);
    }
    if (rest >= 2) {
        const std::uint32_t n = symbolBits(body, whole, 18) | symbolBits(body, whole + 1, 12) |
                                (rest == 3 ? symbolBits(body, whole + 2, 6) : 0);
        *out++ = static_cast<char>(n >> 16);
        if (rest == 3) *out = static_cast<char>(n >> 8 & 0xFF);
    }
    return bytes;
}

} // namespace

std::string base64Encode(std::string_view bytes)
{
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    char* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    auto byteAt = [in](std::size_t i) { return std::uint32_t{in[i]}; };
    const std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        const std::uint32_t n = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
        *out++ = kAlphabet[n >> 18];
        *out++ = kAlphabet[n >> 12 & 0x3F];
        *out++ = kAlphabet[n >> 6 & 0x3F];
        *out++ = kAlphabet[n & 0x3F];
    }
    const std::size_t rest = bytes.size() - whole;
    if (rest > 0) { // the text already ends in "=" where no symbol goes
        const std::uint32_t n = byteAt(whole) << 16 | (rest == 2 ? byteAt(whole + 1) << 8 : 0);
        *out++ = kAlphabet[n >> 18];
        *out++ = kAlphabet[n >> 12 & 0x3F];
        if (rest == 2) *out = kAlphabet[n >> 6 & 0x3F];
    }
    return text;
}

std::string base64Decode(std::string_view text)
{
    const std::size_t padding = trailingPadding(text);
    const std::string_view body = text.substr(0, text.size() - padding);
    checkSymbols(body);
    if (padding > 2) throw Base64Error("Invalid padding.");
    if (text.size() % 4 != 0) throw Base64Error("Invalid input length.");
    checkLastSymbol(body, padding);
    return decodeChecked(body);
}

} // namespace kamuro
