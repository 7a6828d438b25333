#pragma once
// The printer test label, as the engine makes it for a configured printer
// (Engine::printTestLabel, Engine::testLabelPreview).

#include <string>

#include "core/failure.h"

namespace kamuro {

struct EngineState;

// The title of the test label's job, and of its preview.
inline constexpr const char* kTestLabelTitle = "Пробная этикетка";

// The size test labels are made at: the workspace's label size, else "58x40".
std::string testLabelSize(const EngineState& state);

// No test label can be made (the label fonts did not load, the workspace's
// size is not WIDTHxHEIGHT): there is nothing to test a printer with, and
// the window shows nothing of the attempt.
class NoTestLabel : public Failure {
public:
    using Failure::Failure;
};

} // namespace kamuro
