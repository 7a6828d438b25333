#include "fuzz/support/engine_harness.h"

#include <set>

#include <QCoreApplication>

#include "fuzz/support/fuzz_check.h"

namespace kamuro::fuzz {

void ensureEventLoop()
{
    static int argc = 1;
    static char name[] = "kamuro-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

Json storedJson(const test::FakeHost& host, const std::string& key)
{
    const auto found = host.state.find(key);
    if (found == host.state.end()) return Json();
    Json value = Json::parse(found->second, nullptr, false);
    FUZZ_CHECK(!value.is_discarded(), "\"" + key + "\" is not JSON: " + found->second);
    return value;
}

void checkAtRest(const Engine& engine, const test::FakeHost& host)
{
    const EngineState& state = engine.state();
    FUZZ_CHECK(!state.working, "still working on " + state.working.value_or(""));
    FUZZ_CHECK(state.journal.size() <= kJournalLimit, std::to_string(state.journal.size()) + " entries");
    std::set<std::string> ids;
    for (const JournalEntry& entry : state.journal) {
        FUZZ_CHECK(entry.status != JobStatus::Working, "entry " + entry.id + " is still working");
        FUZZ_CHECK(ids.insert(entry.id).second, "entry " + entry.id + " is in the journal twice");
    }
    for (const std::string& key : host.writes) storedJson(host, key);
}

} // namespace kamuro::fuzz
