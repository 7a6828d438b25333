#pragma once
// How the self-updater fails: an exception whose message is the text the
// about view shows under the update status. The texts are the updater's own
// (English), except where the user has to act (the Linux package case).

#include <stdexcept>
#include <string>

namespace kamuro::update {

class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const std::string& message) : std::runtime_error(message) {}
};

// The failure of a request the update server left unanswered for `timeoutMs`.
inline std::string noAnswerText(int timeoutMs)
{
    const std::string duration = timeoutMs % 1000 == 0 ? std::to_string(timeoutMs / 1000) + " s"
                                                       : std::to_string(timeoutMs) + " ms";
    return "the update server did not answer within " + duration;
}

} // namespace kamuro::update
