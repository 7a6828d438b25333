#include "engine/job_ids.h"

namespace kamuro {

bool isExactJobId(const Json& id)
{
    // Integers are those written without fraction or exponent that fit a
    // 64-bit integer, signed or not; the parser reads every other number
    // into a double.
    return id.is_string() || id.is_number_integer();
}

void AnswerJobIds::add(const Json& id)
{
    if (!id.is_string() && !id.is_number()) return;
    const auto [entry, first] = m_apart.try_emplace(idText(id), isExactJobId(id));
    if (!first) entry->second = false;
}

bool AnswerJobIds::ambiguous(const std::string& idText) const
{
    const auto found = m_apart.find(idText);
    return found != m_apart.end() && !found->second;
}

} // namespace kamuro
