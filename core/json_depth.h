#pragma once
// How deep a JSON text nests, told from the text before any value is built.
// The JSON library parses without recursion but copies, compares and writes
// nested values recursively: a text nested tens of thousands of levels deep
// (a few hundred kilobytes of "[") would exhaust the stack at the first copy.
// Every JSON the program reads from outside (portal answers, state files,
// layouts, printer profiles, manifests, command arguments) passes this check
// first and is treated as not JSON when it nests deeper.

#include <cstddef>
#include <string_view>

namespace kamuro {

// Far above what any of our documents uses (a poll answer with label
// layouts nests about ten levels), far below what the stack can take.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Whether no array or object in `text` opens more than `limit` levels deep.
// Brackets inside strings (escaped quotes included) do not count. Says
// nothing about whether the text is valid JSON; the parser decides that.
bool jsonDepthWithin(std::string_view text, std::size_t limit = kMaxJsonDepth);

// `text` parsed by a JSON type of the nlohmann family (the caller's), or a
// discarded value when it is not JSON or nests deeper than kMaxJsonDepth.
template <typename Json>
Json parseJsonWithin(std::string_view text)
{
    if (!jsonDepthWithin(text)) return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

} // namespace kamuro
