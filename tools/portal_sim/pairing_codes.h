#pragma once
// Pairing codes: six digits, each valid for a while and used up by the one
// device that pairs with it. Wrong codes are counted per remote address; the
// fifth within the window locks that address out for one more window, so a
// code cannot be guessed by trying.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/portal_sim/clock.h"
#include "tools/portal_sim/limits.h"
#include "tools/portal_sim/wire.h"

namespace kamuro::portal_sim {

enum class PairCheck { Ok, BadCode, TooManyTries };

struct PairingRules {
    int maxFailures = kMaxPairingFailures;
    std::chrono::seconds window = kPairingWindow;
};

class PairingCodes {
public:
    explicit PairingCodes(PairingRules rules = {}) : m_rules(rules) {}

    // Issues `code`, or a fresh random code when none is given, valid until
    // now + lifetime. Issuing a live code again renews it. Throws
    // std::invalid_argument for a code that is not six digits.
    std::string issue(const std::optional<std::string>& code, TimePoint now, std::chrono::seconds lifetime);

    // Uses up `code` when it is live. A locked-out address gets TooManyTries
    // whatever the code; a wrong or expired code counts against `remote`.
    PairCheck redeem(const std::string& code, const std::string& remote, TimePoint now);

    // The live codes: [{"code", "expiresAt"}], in code order.
    Json live(TimePoint now) const;

    void clear();

private:
    struct Tries {
        std::vector<TimePoint> failures; // within the window, oldest first
        std::optional<TimePoint> lockedUntil;
    };

    bool lockedOut(Tries& tries, TimePoint now) const;
    void countFailure(Tries& tries, TimePoint now) const;
    bool takeLiveCode(const std::string& code, TimePoint now);

    PairingRules m_rules;
    std::map<std::string, TimePoint> m_expiry; // code -> end of validity
    std::map<std::string, Tries> m_tries;      // remote address -> wrong codes
};

} // namespace kamuro::portal_sim
