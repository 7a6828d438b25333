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

} // namespace kamuro::update
