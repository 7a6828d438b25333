// The engine's state files as it reads them at start-up: every key, any
// bytes (damaged JSON, wrong types, texts that are not UTF-8). The input
// holds one section per state file ("@journal", "@config", ...; see
// sections.h) and "@secret" for the credential. Each file is written into a
// scratch folder and read back by the real state store, then the engine
// loads from those texts. Properties:
// - loading never fails and leaves the engine at rest (engine_harness.h):
//   interrupted jobs are settled, what it wrote is JSON;
// - what was loaded survives its own stored form: written as the engine
//   writes each key and loaded by a second engine, it is the same state.

#include <fstream>
#include <string>

#include "fuzz/support/engine_harness.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/scratch_folder.h"
#include "fuzz/support/sections.h"
#include "host/store.h"

namespace {

using namespace kamuro;

constexpr const char* kKeys[] = {"link",    "journal", "acks",      "scans", "prints",
                                 "written", "allowed", "supportWa", "config"};

bool isStateKey(const std::string& name)
{
    for (const char* key : kKeys)
        if (name == key) return true;
    return false;
}

// The file's bytes as the state store reads them (none when it refuses them).
std::optional<std::string> throughStore(const std::string& name, const std::string& bytes)
{
    const std::string& folder = fuzz::scratchFolder();
    std::ofstream(folder + "/" + host::stateFileName(name), std::ios::binary) << bytes;
    return host::stateReadService(folder, name);
}

void placeFiles(test::FakeHost& host, std::string_view input)
{
    fuzz::clearScratchFolder();
    for (const fuzz::Section& section : fuzz::splitSections(input)) {
        if (section.name == "secret") host.secret = section.text;
        if (!isStateKey(section.name)) continue;
        if (std::optional<std::string> text = throughStore(section.name, section.text))
            host.state[section.name] = *text;
    }
}

// Every key as the engine writes it.
void storeState(const Engine& engine, test::FakeHost& host)
{
    const EngineState& state = engine.state();
    host.state["link"] = compactJson(state.link ? toJson(*state.link) : Json());
    host.state["journal"] = compactJson(listToJson(state.journal));
    host.state["acks"] = compactJson(listToJson(engine.acks()));
    host.state["scans"] = compactJson(listToJson(engine.scans()));
    host.state["prints"] = engine.prints().toJsonText();
    host.state["written"] = engine.written().toJsonText();
    host.state["allowed"] = engine.allowed().toJsonText();
    host.state["supportWa"] = compactJson(Json(state.supportWa));
    Json config = Json::object();
    config["config"] = toJson(state.config);
    config["workspace"] = state.workspace ? toJson(*state.workspace) : Json();
    host.state["config"] = compactJson(config);
}

bool sameMap(const OrderedMap& a, const OrderedMap& b) { return a.toJsonText() == b.toJsonText(); }

void checkSameState(const Engine& first, const Engine& second)
{
    const EngineState& a = first.state();
    const EngineState& b = second.state();
    FUZZ_CHECK(a.link == b.link, "link");
    FUZZ_CHECK(a.journal == b.journal, "journal");
    FUZZ_CHECK(first.acks() == second.acks(), "acks");
    FUZZ_CHECK(first.scans() == second.scans(), "scans");
    FUZZ_CHECK(sameMap(first.prints(), second.prints()), "prints");
    FUZZ_CHECK(sameMap(first.written(), second.written()), "written");
    FUZZ_CHECK(sameMap(first.allowed(), second.allowed()), "allowed");
    FUZZ_CHECK(a.supportWa == b.supportWa, "supportWa");
    FUZZ_CHECK(a.config == b.config, toJson(a.config).dump());
    FUZZ_CHECK(a.workspace == b.workspace, "workspace");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureEventLoop();
    test::EngineRig first;
    placeFiles(first.host, fuzz::asText(data, size));
    first.load();
    fuzz::checkAtRest(*first.engine, first.host);

    test::EngineRig second;
    storeState(*first.engine, second.host);
    second.host.secret = first.host.secret;
    second.load();
    checkSameState(*first.engine, *second.engine);
    return 0;
}
