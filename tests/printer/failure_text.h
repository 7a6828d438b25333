#pragma once
// The message of the Failure an action throws, "" when it throws none.

#include <functional>
#include <string>

#include "core/failure.h"

namespace kamuro {

inline std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

} // namespace kamuro
