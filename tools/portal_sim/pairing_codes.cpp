#include "tools/portal_sim/pairing_codes.h"

#include <algorithm>
#include <stdexcept>

#include "tools/portal_sim/secrets.h"

namespace kamuro::portal_sim {

namespace {

bool isSixDigits(const std::string& code)
{
    return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string PairingCodes::issue(const std::optional<std::string>& code, TimePoint now, std::chrono::seconds lifetime)
{
    if (code && !isSixDigits(*code)) throw std::invalid_argument("a pairing code is six digits");
    std::string issued = code.value_or(std::string());
    if (!code) {
        // A fresh code never renews one that another screen shows.
        do issued = randomDigits(6);
        while (m_expiry.count(issued) && m_expiry.at(issued) > now);
    }
    m_expiry[issued] = now + lifetime;
    return issued;
}

PairCheck PairingCodes::redeem(const std::string& code, const std::string& remote, TimePoint now)
{
    Tries& tries = m_tries[remote];
    if (lockedOut(tries, now)) return PairCheck::TooManyTries;
    if (!takeLiveCode(code, now)) {
        countFailure(tries, now);
        return PairCheck::BadCode;
    }
    m_tries.erase(remote); // the count is of wrong codes in a row
    return PairCheck::Ok;
}

Json PairingCodes::live(TimePoint now) const
{
    Json codes = Json::array();
    for (const auto& [code, expiry] : m_expiry) {
        if (expiry > now) codes.push_back(Json{{"code", code}, {"expiresAt", timeText(expiry)}});
    }
    return codes;
}

void PairingCodes::clear()
{
    m_expiry.clear();
    m_tries.clear();
}

bool PairingCodes::lockedOut(Tries& tries, TimePoint now) const
{
    if (!tries.lockedUntil) return false;
    if (now < *tries.lockedUntil) return true;
    tries.lockedUntil.reset();
    return false;
}

void PairingCodes::countFailure(Tries& tries, TimePoint now) const
{
    const TimePoint windowStart = now - m_rules.window;
    std::erase_if(tries.failures, [&](TimePoint at) { return at <= windowStart; });
    tries.failures.push_back(now);
    if (static_cast<int>(tries.failures.size()) >= m_rules.maxFailures) {
        tries.failures.clear();
        tries.lockedUntil = now + m_rules.window;
    }
}

bool PairingCodes::takeLiveCode(const std::string& code, TimePoint now)
{
    const auto found = m_expiry.find(code);
    if (found == m_expiry.end()) return false;
    const bool live = found->second > now;
    m_expiry.erase(found); // used up, or expired and forgotten
    return live;
}

} // namespace kamuro::portal_sim
