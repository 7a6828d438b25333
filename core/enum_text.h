#pragma once
// Fixed sets of values that records carry as lower-case words ("labels",
// "tcp", "zpl"). Each set is an enum class with one table of its words, a
// specialisation of EnumWords beside the enum; the record readers and
// writers convert through it, and everything else compares enum values.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kamuro {

// Specialise with `static constexpr std::array<std::pair<Enum, std::string_view>, N> kWords`.
template <typename Enum>
struct EnumWords;

// The word of a value of the set.
template <typename Enum>
constexpr std::string_view enumText(Enum value)
{
    for (const auto& [known, word] : EnumWords<Enum>::kWords)
        if (known == value) return word;
    return {};
}

// The value whose word is exactly `text`, or none.
template <typename Enum>
constexpr std::optional<Enum> enumFromText(std::string_view text)
{
    for (const auto& [known, word] : EnumWords<Enum>::kWords)
        if (word == text) return known;
    return std::nullopt;
}

// A value of a set as a record read it, where a word outside the set is
// kept rather than refused: it is written back as it came, so a record read
// and stored again keeps its bytes. Such a word equals no value of the set.
// Default-constructed it is the empty word, outside the set.
template <typename Enum>
class OpenEnum {
public:
    OpenEnum() : m_other(std::string()) {}
    OpenEnum(Enum value) : m_value(value) {}

    static OpenEnum fromText(std::string text)
    {
        if (const std::optional<Enum> known = enumFromText<Enum>(text)) return *known;
        OpenEnum other;
        other.m_other = std::move(text);
        return other;
    }

    std::string text() const { return m_other ? *m_other : std::string(enumText(m_value)); }
    // The value of the set, or none for a word outside it.
    std::optional<Enum> known() const { return m_other ? std::nullopt : std::optional<Enum>(m_value); }

    friend bool operator==(const OpenEnum& open, Enum value) { return !open.m_other && open.m_value == value; }
    bool operator==(const OpenEnum&) const = default;

private:
    Enum m_value{};
    std::optional<std::string> m_other; // the word when it is none of the set's
};

} // namespace kamuro
