#pragma once
// After a view drops something big (a printer file and its images), the
// memory it held is handed back to the system a moment later, once the
// widgets deleted later are gone too. How it is handed back is the shell's
// business: it sets the releaser at start; without one nothing happens.

#include <functional>

namespace kamuro::ui {

void setFreedMemoryReleaser(std::function<void()> releaser);

// Runs the releaser once, about a second from now; calls meanwhile join
// that one run. Window thread only.
void releaseFreedMemorySoon();

} // namespace kamuro::ui
