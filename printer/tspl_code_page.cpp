#include "printer/tspl_code_page.h"

#include "core/text.h"
#include "printer/printer_reader.h"
#include "printer/reader_support.h"

namespace kamuro::reading {

namespace {

// windows-1251 0x80 ... 0xBF; 0xC0 ... 0xFF are U+0410 ... U+044F, and 0x98,
// which the page leaves unassigned, stays U+0098.
constexpr char16_t kCyrillicHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

std::string decodeWindows1251(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80)
            text.push_back(u);
        else if (u < 0xC0)
            text.push_back(kCyrillicHigh[u - 0x80]);
        else
            text.push_back(static_cast<char16_t>(0x0410 + (u - 0xC0)));
    }
    return toUtf8(text);
}

} // namespace

std::optional<CodePage> tsplCodePage(std::string_view name)
{
    name = trimWhiteSpace(name);
    if (name == "1252") return CodePage::Windows1252;
    if (name == "1251") return CodePage::Windows1251;
    if (name.size() == 5 && startsWithNoCase(name, "UTF-8")) return CodePage::Utf8;
    return std::nullopt;
}

std::string decodeCodePage(std::string_view bytes, CodePage page)
{
    switch (page) {
    case CodePage::Utf8: return std::string(bytes);
    case CodePage::Windows1251: return decodeWindows1251(bytes);
    case CodePage::Windows1252: break;
    }
    return decodeWindows1252(bytes);
}

} // namespace kamuro::reading
