#pragma once
// How deep a JSON text nests and how many values it holds, told from the
// text before any value is built. The JSON library parses without recursion
// but copies, compares and writes nested values recursively: a text nested
// tens of thousands of levels deep (a few hundred kilobytes of "[") would
// exhaust the stack at the first copy. And every value it builds costs 16
// bytes and a heap block or more, against as little as two bytes of text
// ("0,"): 95 MB of such values would be some 4 GB of nodes.
// Every JSON the program reads from outside (portal answers, state files,
// layouts, printer profiles, manifests, command arguments) is parsed with
// parseJsonWithin, which refuses such a text before parsing, or is checked
// with jsonDepthWithin first; either way it counts as not JSON.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kamuro {

// Far above what any of our documents uses (a poll answer with label
// layouts nests about ten levels), far below what the stack can take.
inline constexpr std::size_t kMaxJsonDepth = 64;

// The values a text of `bytes` bytes may hold: one for every
// kJsonBytesPerElement bytes, and never fewer than kMinJsonElements. A built
// value costs 16 bytes, 48 with the heap block of an array, object or string
// and 48 more as an object's member, so the nodes of even a real label layout
// take some ten times its text (which spends 11 bytes on a value, 6 where
// its coordinates are whole numbers). Four bytes a value keeps those in, and
// holds the nodes of a text of nothing but the smallest values ("{},") within
// about twelve times its size, a small text's within some 16 MiB.
inline constexpr std::size_t kJsonBytesPerElement = 4;
inline constexpr std::size_t kMinJsonElements = 1u << 18;
std::size_t jsonElementBudget(std::size_t bytes);
// For a text this program wrote itself from a value already accepted.
inline constexpr std::size_t kNoElementBudget = static_cast<std::size_t>(-1);

// Whether no array or object in `text` opens more than `maxDepth` levels
// deep and the text holds no more than `maxElements` values (the outermost
// one, each element of an array, each member of an object). One pass, no
// allocation. Brackets and commas inside strings (escaped quotes included)
// do not count. Says nothing about whether the text is valid JSON; the
// parser decides that.
bool jsonWithin(std::string_view text, std::size_t maxDepth, std::size_t maxElements);
inline bool jsonDepthWithin(std::string_view text, std::size_t limit = kMaxJsonDepth)
{
    return jsonWithin(text, limit, kNoElementBudget);
}

// A JSON text with its long strings taken out, so that the parser never
// holds them: the JSON library keeps a string's text twice while it reads
// it (once as written, once unescaped), which for the Base64 of a 64 MiB
// file is two more copies of the largest part of the answer.
struct LiftedStrings {
    std::string text;                  // the JSON with markers in place of the long strings
    std::vector<std::string> strings;  // their contents, in order
};

// Every string of at least `minBytes` bytes of printable ASCII without an
// escape is replaced by a marker: U+0001 and its index, written as a JSON
// escape; what the parser refuses in a string stays for it to refuse. A text that
// already holds a U+0001 escape is left whole (no string lifted), so no
// string of its own can pass for a marker.
LiftedStrings liftLongStrings(std::string_view text, std::size_t minBytes);

// The index a marker stands for; none (SIZE_MAX) for any other string.
std::size_t liftedIndex(std::string_view text);

// Builds a value of a JSON type of the nlohmann family from the parser's
// events, as the library's own builder does, but moving every string into
// place instead of copying it (a 64 MiB file's Base64 is one string), and
// refusing to open an array or object deeper than `maxDepth`, so no deeper
// value is ever built.
template <typename Json>
class JsonBuilder {
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    // `lifted`: the strings liftLongStrings took out, which come back in
    // place of their markers.
    JsonBuilder(Json& root, std::size_t maxDepth, std::vector<std::string>* lifted = nullptr)
        : m_root(root), m_maxDepth(maxDepth), m_lifted(lifted)
    {
    }

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return add(Json(value)); }
    bool string(string_t& value) { return add(Json(restored(value))); }
    bool binary(binary_t& value) { return add(Json::binary(std::move(value))); }
    bool key(string_t& name)
    {
        m_key = restored(name);
        return true;
    }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&)
    {
        return false;
    }

private:
    // A string as parsed, or the lifted string its marker stands for.
    string_t restored(string_t& text)
    {
        const std::size_t index = liftedIndex(text);
        if (m_lifted && index < m_lifted->size()) return std::move((*m_lifted)[index]);
        return std::move(text);
    }

    bool add(Json&& value)
    {
        place(std::move(value));
        return true;
    }
    Json& place(Json&& value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return m_root;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return parent.back();
        }
        Json& member = parent[m_key];
        member = std::move(value);
        return member;
    }
    bool open(Json&& container)
    {
        if (m_open.size() >= m_maxDepth) return false;
        m_open.push_back(&place(std::move(container)));
        return true;
    }
    bool close()
    {
        m_open.pop_back();
        return true;
    }

    Json& m_root;
    std::size_t m_maxDepth;
    std::vector<Json*> m_open;  // the arrays and objects being filled, outermost first
    string_t m_key;
    std::vector<std::string>* m_lifted;
};

// `text` parsed by a JSON type of the nlohmann family (the caller's), or a
// discarded value when it is not JSON, nests deeper than kMaxJsonDepth or
// holds more than `maxElements` values.
template <typename Json>
Json parseJsonWithin(std::string_view text, std::size_t maxElements)
{
    if (!jsonWithin(text, kMaxJsonDepth, maxElements)) return Json(Json::value_t::discarded);
    Json root;
    JsonBuilder<Json> builder(root, kMaxJsonDepth);
    if (!Json::sax_parse(text, &builder)) return Json(Json::value_t::discarded);
    return root;
}

template <typename Json>
Json parseJsonWithin(std::string_view text)
{
    return parseJsonWithin<Json>(text, jsonElementBudget(text.size()));
}

// The same for a large text the caller gives up: long strings are lifted
// out first and the text dropped, so at no time is the largest part of it
// held more than twice.
template <typename Json>
Json parseLargeJsonWithin(std::string text, std::size_t maxElements)
{
    constexpr std::size_t kLiftBytes = 4096;
    if (!jsonWithin(text, kMaxJsonDepth, maxElements)) return Json(Json::value_t::discarded);
    LiftedStrings lifted = liftLongStrings(text, kLiftBytes);
    if (lifted.strings.empty()) return parseJsonWithin<Json>(text, kNoElementBudget);
    text = std::string();
    Json root;
    JsonBuilder<Json> builder(root, kMaxJsonDepth, &lifted.strings);
    if (!Json::sax_parse(lifted.text, &builder)) return Json(Json::value_t::discarded);
    return root;
}

template <typename Json>
Json parseLargeJsonWithin(std::string text)
{
    const std::size_t budget = jsonElementBudget(text.size());
    return parseLargeJsonWithin<Json>(std::move(text), budget);
}

} // namespace kamuro
