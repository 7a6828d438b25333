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
#include <functional>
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
// and 48 more as an object's member, and a list's slots take up to three
// times their size while it grows: the nodes of a real label layout (11
// bytes of text a value, 6 where its coordinates are whole numbers) take
// some ten times its text. Four bytes a value admits those; a text of
// nothing but the smallest values ("{},") would still be some twenty times
// its size as nodes, which is why a large text's long lists are split off
// as they are parsed (JsonBuilder::split) rather than built whole.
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
    std::string text;                 // the JSON with markers in place of the long strings
    std::vector<std::string> strings; // their contents, in order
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
// value is ever built. Lists of the outermost object can be split off: each
// of their elements is handed over as soon as it is complete and never
// becomes part of the value, so a list of millions of small values is never
// held as nodes all at once.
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

    // The elements of the outermost object's member `member`, when it is an
    // array, go to `take` one by one and the member is left out of the value.
    // An element of more than `maxValues` values fails the parse.
    void split(std::string member, std::size_t maxValues, std::function<void(Json&&)> take)
    {
        m_splits.push_back(Split{std::move(member), maxValues, std::move(take)});
    }
    // The value built, split elements aside, may hold `maxValues` values at
    // most; one more fails the parse.
    void keepAtMost(std::size_t maxValues) { m_maxKept = maxValues; }
    // An object of more than `count` members fails the parse: the library
    // looks a member's name up among those before it, so one object of n
    // members costs n * n / 2 comparisons (60,000 members, 2 s).
    void membersAtMost(std::size_t count) { m_maxMembers = count; }
    // Fails the parse once `stopped` says so, asked every 65,536 values: a
    // text of tens of millions of values takes seconds to read.
    void stopWhen(std::function<bool()> stopped) { m_stopped = std::move(stopped); }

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

    struct Split {
        std::string member;
        std::size_t maxValues;
        std::function<void(Json&&)> take;
    };

    bool add(Json&& value)
    {
        if (!counted()) return false;
        place(std::move(value));
        if (m_failed) return false;
        if (inSplitList()) handOver(); // a scalar element is complete at once
        return true;
    }
    // Counts one more value where it goes: into the split element being
    // built, or into the value kept.
    bool counted()
    {
        if ((++m_values & 0xFFFF) == 0 && m_stopped && m_stopped()) return false;
        if (m_open.size() >= 2 && m_open[1] == &m_splitList) return ++m_elementValues <= m_taking->maxValues;
        return ++m_kept <= m_maxKept;
    }
    bool inSplitList() const { return !m_open.empty() && m_open.back() == &m_splitList; }
    void handOver()
    {
        m_taking->take(std::move(m_element));
        m_element = Json();
        m_elementValues = 0;
    }
    // Whether the array about to open is a member of the outermost object
    // that is split off; if so, which split takes its elements.
    bool opensSplitList(const Json& container)
    {
        if (m_open.size() != 1 || !container.is_array() || !m_root.is_object()) return false;
        for (Split& split : m_splits) {
            if (split.member != m_key) continue;
            m_taking = &split;
            return true;
        }
        return false;
    }
    Json& place(Json&& value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return m_root;
        }
        if (inSplitList()) {
            m_element = std::move(value);
            return m_element;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return parent.back();
        }
        if (parent.size() >= m_maxMembers && !parent.contains(m_key)) {
            m_failed = true;
            return parent; // left unused: the parse ends at this value
        }
        Json& member = parent[m_key];
        member = std::move(value);
        return member;
    }
    bool open(Json&& container)
    {
        if (m_open.size() >= m_maxDepth) return false;
        if (opensSplitList(container)) {
            m_open.push_back(&m_splitList);
            return true;
        }
        if (!counted()) return false;
        Json& placed = place(std::move(container));
        if (m_failed) return false;
        m_open.push_back(&placed);
        return true;
    }
    bool close()
    {
        const bool closedSplitList = m_open.back() == &m_splitList;
        m_open.pop_back();
        if (!closedSplitList && inSplitList()) handOver(); // the element just closed
        return true;
    }

    Json& m_root;
    std::size_t m_maxDepth;
    std::vector<Json*> m_open; // the arrays and objects being filled, outermost first
    string_t m_key;
    std::vector<std::string>* m_lifted;
    std::size_t m_maxKept = static_cast<std::size_t>(-1);
    std::size_t m_kept = 0;
    std::vector<Split> m_splits;
    Json m_splitList;          // stands in m_open for a list being split off; never filled
    Split* m_taking = nullptr; // the split of that list
    Json m_element;            // its element being built
    std::size_t m_elementValues = 0;
    std::function<bool()> m_stopped;
    std::size_t m_values = 0; // every value so far, kept or split off
    std::size_t m_maxMembers = static_cast<std::size_t>(-1);
    bool m_failed = false; // a value could not be placed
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
// held more than twice. `configure` is given the builder before parsing
// (to split lists off, to bound what is kept).
template <typename Json, typename Configure>
Json parseLargeJsonWithin(std::string text, std::size_t maxElements, Configure configure)
{
    constexpr std::size_t kLiftBytes = 4096;
    if (!jsonWithin(text, kMaxJsonDepth, maxElements)) return Json(Json::value_t::discarded);
    LiftedStrings lifted = liftLongStrings(text, kLiftBytes);
    if (!lifted.strings.empty()) text = std::move(lifted.text);
    Json root;
    JsonBuilder<Json> builder(root, kMaxJsonDepth, &lifted.strings);
    configure(builder);
    if (!Json::sax_parse(text, &builder)) return Json(Json::value_t::discarded);
    return root;
}

template <typename Json>
Json parseLargeJsonWithin(std::string text, std::size_t maxElements)
{
    return parseLargeJsonWithin<Json>(std::move(text), maxElements, [](JsonBuilder<Json>&) {});
}

template <typename Json>
Json parseLargeJsonWithin(std::string text)
{
    const std::size_t budget = jsonElementBudget(text.size());
    return parseLargeJsonWithin<Json>(std::move(text), budget);
}

} // namespace kamuro
