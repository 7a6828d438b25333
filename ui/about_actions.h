#pragma once
// What the about view asks of the window shell, which owns the update flow
// and the start-with-the-system entry (neither is the engine's).

#include <functional>

namespace kamuro::ui {

struct AboutActions {
    std::function<void()> checkForUpdates;     // runs the update flow now, as the timers do
    std::function<bool()> autostartEnabled;    // throws std::exception with the system's text
    std::function<void(bool on)> setAutostart; // throws likewise
};

} // namespace kamuro::ui
