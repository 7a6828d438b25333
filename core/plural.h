#pragma once
// Russian plural forms of a noun after a number: 1, 21, 101 … take the
// singular ("файл"); 2–4, 22–24 … the genitive singular ("файла"); 0, 5–20,
// 25–30, and every number ending in 11–14, the genitive plural ("файлов").

#include <cstdint>
#include <string>

namespace kamuro {

struct PluralForms {
    const char* one;  // 1 файл
    const char* few;  // 2 файла
    const char* many; // 5 файлов
};

inline const char* pluralForm(std::uint64_t count, const PluralForms& forms)
{
    const std::uint64_t lastTwo = count % 100;
    const std::uint64_t last = count % 10;
    if (lastTwo >= 11 && lastTwo <= 14) return forms.many;
    if (last == 1) return forms.one;
    if (last >= 2 && last <= 4) return forms.few;
    return forms.many;
}

// The number and its noun: "21 этикетка", "5 файлов".
inline std::string countOf(std::uint64_t count, const PluralForms& forms)
{
    return std::to_string(count) + " " + pluralForm(count, forms);
}

inline constexpr PluralForms kFiles{"файл", "файла", "файлов"};
inline constexpr PluralForms kLabels{"этикетка", "этикетки", "этикеток"};

} // namespace kamuro
