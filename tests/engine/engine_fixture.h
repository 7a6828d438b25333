#pragma once
// Test doubles for the engine: an in-memory host with failures on demand, a
// portal answering by path and recording every request, and a fake clock
// whose delays end when the test moves time on. No test waits on wall time.

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <QCoro/QCoroTask>

#include "async/async_event.h"
#include "engine/engine.h"

namespace kamuro::test {

// Lets every pending continuation on the Qt event loop run.
void drainEvents();

class FakeHost : public HostApi {
public:
    bool native() const override { return false; }
    QCoro::Task<HostInfo> info() override;
    QCoro::Task<std::vector<std::string>> printers() override;
    QCoro::Task<SpooledDocument> printRaw(std::string printer, std::string bytes, std::string title) override;
    QCoro::Task<> tcpSend(std::string host, int port, std::string bytes) override;
    QCoro::Task<std::string> tcpQuery(std::string host, int port, std::string query, AnswerEnd end) override;
    QCoro::Task<SpoolerStatus> printerStatus(std::string printer, std::optional<std::string> jobId) override;
    QCoro::Task<std::string> writeFile(std::string dir, std::string name, std::string bytes) override;
    QCoro::Task<std::optional<std::string>> readFile(std::string dir, std::string name) override;
    QCoro::Task<std::optional<std::string>> fileDigest(std::string dir, std::string name) override;
    QCoro::Task<DirCheck> checkDir(std::string dir) override;
    QCoro::Task<std::optional<std::string>> read(std::string name) override;
    QCoro::Task<> write(std::string name, std::string text) override;
    QCoro::Task<std::optional<std::string>> secretGet() override;
    QCoro::Task<> secretSet(std::optional<std::string> value) override;
    QCoro::Task<> open(std::string path) override;
    QCoro::Task<> reveal(std::string path) override;
    QCoro::Task<> support(std::string wa, std::string text) override;

    // The stored JSON of a state key (parsed), or null.
    Json stored(const std::string& name) const;
    // The folder a folder text names: without "\" or "/" at its end.
    static std::string folderOf(const std::string& dir);
    // The full path a file gets: the folder, "\", name.
    static std::string pathOf(const std::string& dir, const std::string& name);

    HostInfo hostInfo{"ЦЕХ-1", "Windows 10", "0.10.0", "C:\\Users\\Цех\\Documents"};
    std::vector<std::string> printerNames{"Xprinter"}; // the only printers printRaw takes
    std::map<std::string, std::string> state;          // name -> text
    std::optional<std::string> secret;
    std::map<std::string, std::string> files; // full path -> bytes
    // Folders that do not exist (as folderOf gives them): nothing is written
    // into them and checkDir finds them absent. Every other folder exists and
    // takes files.
    std::set<std::string> missingFolders;
    struct Printed {
        std::string printer, bytes, title;
    };
    std::vector<Printed> printed;
    struct Sent {
        std::string host;
        int port;
        std::string bytes;
    };
    std::vector<Sent> sent;
    // tcpQuery: a network printer ({host, port}) -> the question's bytes ->
    // what it sends back, read as the machine's host reads it (up to the
    // end rule; without an end it is too long or not answering). A question
    // that has no answer here meets a printer that keeps silent
    // (NotAnswering); a failure under "tcpQuery" below is a printer that
    // cannot be reached.
    std::map<std::pair<std::string, int>, std::map<std::string, std::string>> answers;
    struct Query {
        std::string host;
        int port;
        std::string query;
        AnswerEnd end;
    };
    std::vector<Query> queries;                      // every question asked, in order
    std::vector<std::string> opened;                 // saved PDFs opened; anything else is refused
    std::vector<std::string> writes;                 // state names in write order
    std::map<std::string, std::size_t> writtenBytes; // state name -> text written under it, all writes
    int fileWrites = 0;
    // Operation name ("write:journal", "secretSet", "tcpSend", "open", ...)
    // -> the failure text it throws.
    std::map<std::string, std::string> failures;
    // Operations whose failure above is a PartlySent, or a Stopped, as the
    // native host reports a send the printer took part of, or a stop.
    std::set<std::string> partlySent, stopped;
    // printerStatus's answer per printer of printerNames; one without an
    // entry is idle with nothing wrong and knows no job. Every query is kept
    // (printer, job) in order.
    std::map<std::string, SpoolerStatus> printerStatuses;
    std::vector<std::pair<std::string, std::optional<std::string>>> statusQueries;
    // Runs inside `printers()`, while the engine waits for the list.
    std::function<void()> onPrinters;
    // Runs inside `printRaw()`, once the document is recorded.
    std::function<void()> onPrintRaw;
    // Runs as `printRaw()` starts, before any failure is thrown.
    std::function<void()> onPrintRawStart;

private:
    void failIf(const std::string& operation) const;
};

class FakePortal {
public:
    struct Answer {
        int status = 200;
        std::string body = "{}";
        bool noAnswer = false; // "Failed to fetch"
        bool silent = false;   // holds the request until it is aborted
        bool holdBody = false; // the status arrives, the body only at releaseBodies()
    };
    struct Request {
        std::string path; // after the base URL
        std::vector<std::pair<std::string, std::string>> headers;
        Json body;
        std::string header(const std::string& name) const;
    };

    explicit FakePortal(std::string base = "https://portal.test/kamuro/app/") : m_base(std::move(base)) {}

    Fetch fetch();
    // Answers for a path: queued answers first, then the standing one.
    void queue(const std::string& path, Answer answer) { m_queued[path].push_back(std::move(answer)); }
    void answer(const std::string& path, Answer answer) { m_standing[path] = std::move(answer); }

    std::vector<Request> requests;
    std::vector<Request> requestsTo(const std::string& path) const;
    // Runs once an answer's status has arrived, before the caller sees it.
    std::function<void(const std::string& path)> afterStatus;
    // Lets the held bodies arrive.
    void releaseBodies();
    const std::string& base() const { return m_base; }

private:
    Answer answerFor(const std::string& path);

    std::string m_base;
    std::vector<AsyncEvent> m_heldBodies;
    std::map<std::string, std::deque<Answer>> m_queued;
    std::map<std::string, Answer> m_standing;
};

class FakeClock {
public:
    static constexpr std::int64_t kStart = 1797156000000; // 2026-12-13T10:00:00.000Z

    Clock clock()
    {
        return [this] { return m_now; };
    }
    Sleep sleep();
    std::int64_t now() const { return m_now; }
    void advance(std::int64_t ms) { m_now += ms; }

    // Drains the event loop; while `done` is false, moves time to the next
    // pending delay and ends it. False when nothing is left to run.
    bool runUntil(const std::function<bool()>& done, int maxDelays = 10000);
    // Ends every pending delay (so no coroutine is left suspended).
    void finishAll();

    std::vector<std::int64_t> sleeps; // every delay asked for, in order

private:
    struct Timer {
        std::int64_t due;
        std::uint64_t order;
        std::function<void()> fire;
    };
    std::int64_t m_now = kStart;
    std::uint64_t m_order = 0;
    std::map<std::uint64_t, Timer> m_timers;
};

// An engine over the three doubles, paired to the portal when asked.
struct EngineRig {
    FakeHost host;
    FakePortal portal;
    FakeClock clock;
    std::unique_ptr<Engine> engine;
    std::vector<std::string> logged; // the engine's log lines

    EngineRig();
    ~EngineRig();
    // Stores a pairing as a previous run would have, then loads.
    void loadPaired();
    void load();
    // Ends the engine as a quit does (whatever it was waiting for is cut
    // off) and starts a new one over the same host, portal and clock; not
    // loaded yet.
    void restart();

    // Runs `task` to its end, moving the fake time on while it waits;
    // returns its value or throws what it threw.
    template <typename T>
    T run(QCoro::Task<T>&& task)
    {
        // QCoro::waitFor never returns for a task that threw, so the task's
        // end is caught here and the value or exception taken from it.
        Outcome<T> outcome;
        auto watcher = capture(std::move(task), outcome);
        clock.runUntil([&] { return outcome.ended; });
        if (!outcome.ended) throw std::runtime_error("the task never ended");
        if (outcome.failure) std::rethrow_exception(outcome.failure);
        if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
    }

private:
    template <typename T>
    struct Outcome {
        bool ended = false;
        std::exception_ptr failure;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    };
    template <typename T>
    static QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T>& outcome)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                outcome.value = co_await std::move(task);
            }
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        outcome.ended = true;
    }
};

// A "labels" job for `target` with `count` small layouts.
Json labelJobJson(const std::string& id, const std::string& target, int count = 1, int copies = 1);
Json filesJobJson(const std::string& id, const std::string& target,
                  const std::vector<std::pair<std::string, std::string>>& files);
// A configuration with one printer per connection kind and two machines.
Json sampleConfig(const std::string& folder = "D:\\cnc");

} // namespace kamuro::test
