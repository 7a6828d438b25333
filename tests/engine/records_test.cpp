// The records as the engine reads and writes them. Every fixture of stored
// state and of portal answers (the fuzz corpora hold them all: the seeds
// and what past campaigns found) is read through the record readers and
// written back; the digest of each written form is kept in
// tests/data/golden/records_written.txt, so a change of how a record is held
// in memory that changes a stored or sent byte fails here.
// KAMURO_UPDATE_GOLDEN=1 rewrites that file for a reviewed change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/sha256.h"
#include "engine/portal_job.h"
#include "engine/records.h"
#include "engine/workshop_config.h"
#include "fuzz/support/sections.h"
#include "tests/engine/engine_fixture.h"

namespace kamuro {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

Json parsed(const std::string& text) { return Json::parse(text, nullptr, false); }

// The stored form of one state file's text, as the engine reads the key
// and writes it again; empty for a key that holds no records.
std::string storedForm(const std::string& key, const std::string& text)
{
    const Json value = parsed(text);
    if (key == "journal") {
        std::vector<JournalEntry> journal = journalFromJson(value);
        return journalText(journal);
    }
    if (key == "acks") return compactJson(listToJson(acksFromJson(value)));
    if (key == "scans") return compactJson(listToJson(scansFromJson(value)));
    if (key == "config") {
        const Json config = value.is_object() ? value.value("config", Json()) : Json();
        return compactJson(toJson(normalizeWorkshopConfig(config)));
    }
    return {};
}

// A job of a poll answer as the engine takes it: the fields it keeps, each
// written as it goes into the journal entry.
std::string jobForm(const Json& element)
{
    const PortalJob job = portalJobFromJson(element);
    return compactJson(Json{{"id", job.id}, {"kind", job.kind.text()}, {"target", job.target}});
}

// Every written form of one fixture, by the name it is kept under.
using Forms = std::map<std::string, std::string>;

Forms stateForms(const std::string& input)
{
    Forms forms;
    for (const fuzz::Section& section : fuzz::splitSections(input)) {
        std::string form = storedForm(section.name, section.text);
        if (!form.empty()) forms["@" + section.name] = std::move(form);
    }
    return forms;
}

Forms configForms(const std::string& input)
{
    const Json value = parsed(input);
    return {{"config", compactJson(toJson(normalizeWorkshopConfig(value)))},
            {"profile", compactJson(printerProfileToJson(normalizePrinterProfile(value)))}};
}

Forms answerForms(const std::string& input)
{
    const Json answer = parsed(input);
    Forms forms;
    if (!answer.is_object()) return forms;
    const auto jobs = answer.find("jobs");
    if (jobs == answer.end() || !jobs->is_array()) return forms;
    std::string written;
    for (const Json& job : *jobs) {
        if (hasUsableJobId(job)) written += jobForm(job) + "\n";
    }
    if (const auto device = answer.find("device"); device != answer.end() && device->is_object()) {
        written += compactJson(toJson(normalizeWorkshopConfig(device->value("config", Json())))) + "\n";
    }
    forms["jobs"] = written;
    return forms;
}

struct Corpus {
    const char* folder; // under fuzz/corpus and fuzz/regressions
    Forms (*forms)(const std::string& input);
};

const Corpus kCorpora[] = {
    {"state_load", stateForms},
    {"config", configForms},
    {"poll_answer", answerForms},
    {"poll_answer_parse", answerForms},
};

// One line per written form: "folder/file form digest", sorted.
std::string digestLines()
{
    std::vector<std::string> lines;
    for (const Corpus& corpus : kCorpora) {
        for (const char* root : {"corpus", "regressions"}) {
            const fs::path folder = fs::path(KAMURO_FUZZ_DIR) / root / corpus.folder;
            if (!fs::is_directory(folder)) continue;
            for (const auto& file : fs::directory_iterator(folder)) {
                if (!file.is_regular_file()) continue;
                const std::string name = std::string(root) + "/" + corpus.folder + "/" +
                                         file.path().filename().string();
                for (const auto& [form, text] : corpus.forms(readBytes(file.path())))
                    lines.push_back(name + " " + form + " " + sha256Hex(text));
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(Records, EveryFixtureIsWrittenBackAsBefore)
{
    const std::string path = std::string(KAMURO_TEST_DATA) + "/golden/records_written.txt";
    const std::string lines = digestLines();
    ASSERT_FALSE(lines.empty()) << "no fixtures under " << KAMURO_FUZZ_DIR;
    if (std::getenv("KAMURO_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << lines;
        return;
    }
    ASSERT_TRUE(fs::exists(path)) << "missing golden file " << path << " (KAMURO_UPDATE_GOLDEN=1 writes it)";
    const std::string golden = readBytes(path);
    std::istringstream expected(golden), actual(lines);
    std::string want, got;
    while (std::getline(expected, want) && std::getline(actual, got)) ASSERT_EQ(got, want);
    EXPECT_EQ(lines.size(), golden.size())
        << "fixtures were added or removed: KAMURO_UPDATE_GOLDEN=1 rewrites " << path;
}

// What the engine stores and sends for jobs of every status and kind, a word
// outside the sets among them, as the texts it sent before the sets were
// held as enums: a start settles the interrupted jobs, and a poll that lists
// the settled ones again has their results sent once more.
TEST(Records, ResultsAndJournalAreSentAndStoredAsBefore)
{
    test::EngineRig rig;
    rig.host.state["journal"] =
        R"([{"id":"L1","kind":"labels","target":"net","targetName":"Сеть","status":"working","detail":"",)"
        R"("at":"2026-12-13T09:00:00.000Z","test":false,"lang":"tspl","dpi":300},)"
        R"({"id":"F1","kind":"files","target":"cnc","targetName":"Раскрой","status":"working","detail":"",)"
        R"("at":"2026-12-13T09:00:00.000Z","test":false},)"
        R"({"id":"B1","kind":"boxes","target":"x","targetName":"x","status":"paused","detail":"as left",)"
        R"("at":"2026-12-13T08:00:00.000Z","test":false},)"
        R"({"id":"D1","kind":"labels","target":"pdf","targetName":"PDF","status":"done","detail":"ok",)"
        R"("at":"2026-12-13T07:00:00.000Z","test":true,"lang":"pdf","uncertain":false}])";
    rig.loadPaired();
    rig.portal.queue(
        "api/device/poll",
        test::FakePortal::Answer{
            200, R"({"jobs":[{"id":"B1","kind":"boxes","target":"x"},{"id":"D1","kind":"labels","target":"pdf"}]})"});
    rig.portal.queue("api/device/poll", test::FakePortal::Answer{200, R"({"jobs":[]})"});
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));

    const std::string interrupted =
        "Программа остановилась во время работы — проверьте, напечатано ли; если нет — «Напечатать ещё раз»";
    const std::string settled = R"(","at":"2026-12-13T10:00:00.000Z")"; // ends the detail
    const std::string l1 = R"({"id":"L1","ok":false,"detail":")" + interrupted + settled + R"(,"uncertain":true})";
    const std::string f1 = R"({"id":"F1","ok":false,"detail":")" + interrupted + settled + "}";
    const std::string sent[] = {
        "[" + l1 + "," + f1 + "]",
        "[" + l1 + "," + f1 +
            R"(,{"id":"B1","ok":false,"detail":"as left","at":"2026-12-13T08:00:00.000Z"},)"
            R"({"id":"D1","ok":true,"detail":"ok","at":"2026-12-13T07:00:00.000Z"}])",
    };
    const auto polls = rig.portal.requestsTo("api/device/poll");
    ASSERT_EQ(polls.size(), 2u);
    for (std::size_t i = 0; i < polls.size(); ++i) EXPECT_EQ(compactJson(polls[i].body["done"]), sent[i]) << i;

    EXPECT_EQ(rig.host.state["journal"],
              R"([{"id":"L1","kind":"labels","target":"net","targetName":"Сеть","status":"failed","detail":")" +
                  interrupted + settled +
                  R"(,"test":false,"lang":"tspl","dpi":300,"uncertain":true},)"
                  R"({"id":"F1","kind":"files","target":"cnc","targetName":"Раскрой","status":"failed","detail":")" +
                  interrupted + settled +
                  R"(,"test":false,"uncertain":false},)"
                  R"({"id":"B1","kind":"boxes","target":"x","targetName":"x","status":"paused","detail":"as left",)"
                  R"("at":"2026-12-13T08:00:00.000Z","test":false},)"
                  R"({"id":"D1","kind":"labels","target":"pdf","targetName":"PDF","status":"done","detail":"ok",)"
                  R"("at":"2026-12-13T07:00:00.000Z","test":true,"lang":"pdf","uncertain":false}])");
}

} // namespace
} // namespace kamuro
