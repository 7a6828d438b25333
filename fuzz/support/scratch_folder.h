#pragma once
// A private folder for the targets that touch real files: made once per
// process in memory-backed storage where the system has it (/dev/shm), so
// the store's disk syncs cost nothing, and removed when the process ends
// (or, after a crash, by the next target that starts).

#include <string>

namespace kamuro::fuzz {

// The folder, made on first use.
const std::string& scratchFolder();

// Empties the folder (its content only), so every input starts alike.
void clearScratchFolder();

} // namespace kamuro::fuzz
