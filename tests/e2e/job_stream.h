#pragma once
// A stream of jobs for an agent that is stopped hard again and again (killed,
// or killed with the power cut as well), and the checks that must hold after
// each stop: every state file parses, nothing is delivered twice, no job
// reported done is missing its output, every job ends with one acknowledged
// result. Jobs go, in turn, to a network printer, a printer folder and a
// machine folder.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/stand.h"

namespace kamuro::test {

constexpr const char* kRestartText =
    "Программа остановилась во время работы — проверьте, напечатано ли; если нет — «Напечатать ещё раз»";

// A number from the environment variable `name`, or `fallback` when unset.
int numberFromEnvironment(const char* name, int fallback);
// KAMURO_CRASH_SEED when set, else a random seed; printed with how to repeat it.
unsigned streamSeed(const std::string& testName);

struct Deliveries {
    int delivered = 0;
    int duplicates = 0;
};

struct StateFiles {
    int parsed = 0;
    int unreadable = 0;
};

struct Outcomes {
    int lost = 0;   // no acknowledged result
    int cutOff = 0; // ended with the restart text
};

class JobStream {
public:
    // `labels` and `cnc` are the printer folder and the machine folder; they
    // exist already. The device paired at the stand gets them in its config.
    JobStream(Stand& stand, std::filesystem::path labels, std::filesystem::path cnc, int total);
    ~JobStream();

    // Adds the jobs in random batches after random pauses, calling `stop`
    // after each batch (it leaves the agent started again) until `minStops`
    // stops were made and every job was added, about one stop for every 7.5
    // jobs; then waits, for two minutes at most, for every result to be
    // acknowledged. Answers the number of stops.
    int run(std::mt19937& random, int minStops, const std::function<void()>& stop);
    int total() const { return m_total; }

    // Each check adds a test failure for what it finds and answers its tally.
    StateFiles expectStateFilesParse(const std::filesystem::path& dataFolder);
    Deliveries expectDeliveredOnce();
    // Every file job and folder label job whose result the portal got as
    // done has its output in place, whole. Answers how many jobs so far were
    // found without it (each is reported once).
    int expectOutputsOfDoneJobs();
    Outcomes expectOneFinalResultEach();
    // Temporary files left by a stop carry the name of their target, so the
    // next write of that target replaces them.
    int expectTemporariesNamed(const std::vector<std::filesystem::path>& folders);

private:
    class Printer;
    void addSome(int count);
    bool allAdded() const { return m_added == m_total; }
    bool allAcked();

    class FolderWatch;

    Stand& m_stand;
    std::filesystem::path m_labels;
    std::filesystem::path m_cnc;
    int m_total;
    int m_added = 0;
    std::map<std::string, std::string> m_kinds; // job id -> "net", "dir" or "cnc"
    std::set<std::string> m_missingOutputs;
    std::unique_ptr<Printer> m_printer;
    std::unique_ptr<FolderWatch> m_labelWatch;
    std::unique_ptr<FolderWatch> m_cncWatch;
};

} // namespace kamuro::test
