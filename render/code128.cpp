#include "code128.h"

#include <cstddef>

#include "core/failure.h"

namespace kamuro {

namespace {

constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kSwitchToB = 100;
constexpr int kSwitchToC = 99;
constexpr int kStop = 106;

enum class CodeSet { None, B, C };

// Bar/space widths in modules, bar first, per ISO/IEC 15417 (table 1).
// Values 0 ... 105 have six elements of 11 modules; the stop value 106 has
// seven elements of 13 modules, its last element being the final bar.
// Checked against the standard's table and by decoding every value with
// zbarimg (code_decode_test.cpp).
constexpr const char* kPatterns[107] = {
    "212222", "222122",  "222221", "121223", "121322", //   0 ...   4
    "131222", "122213",  "122312", "132212", "221213", //   5 ...   9
    "221312", "231212",  "112232", "122132", "122231", //  10 ...  14
    "113222", "123122",  "123221", "223211", "221132", //  15 ...  19
    "221231", "213212",  "223112", "312131", "311222", //  20 ...  24
    "321122", "321221",  "312212", "322112", "322211", //  25 ...  29
    "212123", "212321",  "232121", "111323", "131123", //  30 ...  34
    "131321", "112313",  "132113", "132311", "211313", //  35 ...  39
    "231113", "231311",  "112133", "112331", "132131", //  40 ...  44
    "113123", "113321",  "133121", "313121", "211331", //  45 ...  49
    "231131", "213113",  "213311", "213131", "311123", //  50 ...  54
    "311321", "331121",  "312113", "312311", "332111", //  55 ...  59
    "314111", "221411",  "431111", "111224", "111422", //  60 ...  64
    "121124", "121421",  "141122", "141221", "112214", //  65 ...  69
    "112412", "122114",  "122411", "142112", "142211", //  70 ...  74
    "241211", "221114",  "413111", "241112", "134111", //  75 ...  79
    "111242", "121142",  "121241", "114212", "124112", //  80 ...  84
    "124211", "411212",  "421112", "421211", "212141", //  85 ...  89
    "214121", "412121",  "111143", "111341", "131141", //  90 ...  94
    "114113", "114311",  "411113", "411311", "113141", //  95 ...  99
    "114131", "311141",  "411131", "211412", "211214", // 100 ... 104
    "211232", "2331112",                               // 105 ... 106
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void requirePrintableAscii(std::string_view text)
{
    bool ok = !text.empty();
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) ok = false;
    }
    if (!ok) throw Failure("code128: only printable ASCII");
}

std::size_t digitRun(std::string_view text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end])) ++end;
    return end - from;
}

// Appends the start or switch value when `wanted` is not current yet.
void enterSet(std::vector<int>& values, CodeSet& current, CodeSet wanted)
{
    if (current == wanted) return;
    if (wanted == CodeSet::C)
        values.push_back(current == CodeSet::None ? kStartC : kSwitchToC);
    else
        values.push_back(current == CodeSet::None ? kStartB : kSwitchToB);
    current = wanted;
}

// Weighted sum modulo 103: the start value counts once, the value at
// position j counts j times.
int checksum(const std::vector<int>& values)
{
    long long sum = values.front();
    for (std::size_t j = 1; j < values.size(); ++j)
        sum = (sum + static_cast<long long>(values[j]) * static_cast<long long>(j % 103)) % 103;
    return static_cast<int>(sum % 103);
}

} // namespace

std::vector<int> code128Values(std::string_view text)
{
    requirePrintableAscii(text);
    std::vector<int> values;
    values.reserve(text.size() + 4);
    CodeSet current = CodeSet::None;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = digitRun(text, i);
        // Set C pays off for 4 digits at either end of the text, where only
        // one switch is needed, and for 6 in the middle, where two are.
        std::size_t threshold = (i == 0 || i + run == text.size()) ? 4 : 6;
        if (run >= threshold) {
            std::size_t even = run - run % 2;
            enterSet(values, current, CodeSet::C);
            for (std::size_t k = 0; k < even; k += 2)
                values.push_back((text[i + k] - '0') * 10 + (text[i + k + 1] - '0'));
            i += even;
        } else {
            enterSet(values, current, CodeSet::B);
            values.push_back(text[i] - 32);
            ++i;
        }
    }
    values.push_back(checksum(values));
    values.push_back(kStop);
    return values;
}

std::vector<int> code128Modules(std::string_view text)
{
    std::vector<int> values = code128Values(text);
    std::vector<int> widths;
    widths.reserve(values.size() * 6 + 1);
    for (int value : values)
        for (const char* p = kPatterns[value]; *p != '\0'; ++p) widths.push_back(*p - '0');
    return widths;
}

} // namespace kamuro
