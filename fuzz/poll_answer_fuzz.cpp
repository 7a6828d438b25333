// Poll answers as the portal sends them, handled by a paired engine over the
// tests' in-memory host (printers, files and state in memory, nothing sent
// anywhere). The input is one or more answer bodies, each in a section of
// its own ("@poll" lines between them, see sections.h), polled in order
// within one engine. Properties, after every poll:
// - a body that is JSON within the answer's bounds (its depth, the members
//   of an object; the value budgets need more text than the fuzzer makes)
//   never fails the poll; any other fails it with the engine's own text;
// - the engine is at rest (engine_harness.h) and the journal and result
//   queue it stored read back as those in memory;
// - across the whole input no job is carried out twice.

#include <set>
#include <string>

#include "core/json_depth.h"
#include "engine/limits.h"
#include "engine/portal_texts.h"
#include "engine/result_queue.h"
#include "fuzz/support/engine_harness.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/sections.h"

namespace {

using namespace kamuro;

constexpr const char* kPoll = "api/device/poll";

// Every job whose work starts: `working` names a new job id.
class StartedJobs {
public:
    void see(const EngineState& state)
    {
        if (state.working && state.working != m_current)
            FUZZ_CHECK(m_started.insert(*state.working).second, "job " + *state.working + " was carried out twice");
        m_current = state.working;
    }

private:
    std::set<std::string> m_started;
    std::optional<std::string> m_current;
};

void checkStored(const test::EngineRig& rig)
{
    fuzz::checkAtRest(*rig.engine, rig.host);
    if (rig.host.state.contains("journal"))
        FUZZ_CHECK(journalFromJson(fuzz::storedJson(rig.host, "journal")) == rig.engine->state().journal,
                   "the stored journal differs from the journal in memory");
    // The stored result queue, page after page up to its end mark.
    std::vector<Json> pages;
    while (rig.host.state.contains(ResultQueue::pageName(pages.size()))) {
        Json page = fuzz::storedJson(rig.host, ResultQueue::pageName(pages.size()));
        if (!page.is_array()) break;
        pages.push_back(std::move(page));
    }
    FUZZ_CHECK(ResultQueue::fromPages(pages).all() == rig.engine->acks(),
               "the stored results differ from the queue in memory");
}

// Whether no object of `value` has more members than an answer may.
bool membersWithin(const Json& value)
{
    if (value.is_object() && value.size() > kMaxMembersPerObject) return false;
    if (!value.is_structured()) return true;
    for (const Json& element : value) {
        if (!membersWithin(element)) return false;
    }
    return true;
}

void poll(test::EngineRig& rig, const std::string& body)
{
    rig.portal.queue(kPoll, test::FakePortal::Answer{200, body});
    const Json parsed = Json::parse(body, nullptr, false);
    const bool json = !parsed.is_discarded() && jsonDepthWithin(body) && membersWithin(parsed);
    try {
        rig.run(rig.engine->pollOnce(0));
        FUZZ_CHECK(json, "a body that is not JSON was taken: " + body);
    } catch (const Failure& failure) {
        FUZZ_CHECK(!json && std::string(failure.what()) == kPollNotJsonText, failure.what());
    }
    checkStored(rig);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureEventLoop();
    test::EngineRig rig;
    rig.loadPaired();
    StartedJobs started;
    const auto off = rig.engine->on([&started](const EngineState& state) { started.see(state); });
    for (const fuzz::Section& section : fuzz::splitSections(fuzz::asText(data, size))) poll(rig, section.text);
    off();
    return 0;
}
