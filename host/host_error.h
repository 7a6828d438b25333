#pragma once
// The one failure model of the host services: an exception whose message is
// the text the command layer answers (English unless a Russian text is the
// user's own).

#include <stdexcept>
#include <string>

namespace kamuro::host {

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kamuro::host
