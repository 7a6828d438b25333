#pragma once
// The one failure model of every layer (rendering, printer files, the engine,
// the host adapters): an exception whose message is the text that reaches the
// user (a job's failure detail).

#include <stdexcept>
#include <string>

namespace kamuro {

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kamuro
