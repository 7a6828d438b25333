#pragma once
// What the engine's fuzz targets share: the Qt event loop the engine's
// coroutines resume from, and the properties of an engine at rest (no
// operation running) over the tests' in-memory host.

#include <string>

#include "tests/engine/engine_fixture.h"

namespace kamuro::fuzz {

// Makes the process's QCoreApplication on first use.
void ensureEventLoop();

// At rest: no job is working; the journal holds at most 300 entries, none of
// them "working", each id once; every state text the engine wrote is JSON.
void checkAtRest(const Engine& engine, const test::FakeHost& host);

// The stored text of `key` read back: it must be JSON.
Json storedJson(const test::FakeHost& host, const std::string& key);

} // namespace kamuro::fuzz
