#pragma once
// The device engine: the one object that links this PC with the portal. It
// keeps the pairing, the workshop configuration, the journal of jobs and the
// queues of results and scans; stores each of them through the host's state
// store; long-polls the portal and carries out what arrives, one job at a
// time; and publishes its state to the window.
//
// Every operation runs on the main thread's event loop. Operations interleave
// only at their `co_await`s (host commands and HTTP requests); nothing is
// locked, so every step between two suspension points sees a consistent
// state, and records are found again by id after each suspension.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <QCoro/QCoroTask>

#include "async/abort_signal.h"
#include "engine/engine_errors.h"
#include "engine/fetch.h"
#include "engine/host_api.h"
#include "engine/limits.h"
#include "engine/ordered_map.h"
#include "engine/poll_answer.h"
#include "engine/poll_watch.h"
#include "engine/portal_job.h"
#include "engine/records.h"
#include "engine/result_queue.h"
#include "engine/workshop_config.h"
#include "printer/printer_status.h"
#include "render/fonts.h"

namespace kamuro {

// The key under which a machine file's digests are remembered: the folder
// trimmed and without trailing separators, "\", the name, all lower-cased
// (full Unicode case mapping), so spellings of one path share a key.
std::string pathKey(const std::string& folder, const std::string& name);

// What the window shows; published after every change it shows.
struct EngineState {
    std::optional<LinkRecord> link;
    bool online = false;
    std::optional<std::string> lastOk;
    std::string error;
    WorkshopConfig config;
    std::optional<WorkspaceInfo> workspace;
    std::vector<JournalEntry> journal; // newest first
    struct Waiting {
        std::size_t acks = 0, scans = 0;
    } waiting;
    bool revoked = false;
    std::optional<std::string> working;
    std::string supportWa;
};

// A delay of `ms` milliseconds that ends early when `wake` fires.
using Sleep = std::function<QCoro::Task<>(std::int64_t ms, AbortSignal wake)>;
// Milliseconds: since 1970-01-01 UTC for the wall clock, since any fixed
// moment for the monotonic one.
using Clock = std::function<std::int64_t()>;
using FontProvider = std::function<const LabelFonts&()>;
// One line for the program's log.
using Log = std::function<void(const std::string& line)>;

struct EngineDeps {
    HostApi& host;
    Fetch fetch;        // empty: makeNetworkFetch()
    FontProvider fonts; // empty: loadLabelFonts
    Sleep sleep;        // empty: timerSleep
    Clock now;          // empty: the system clock; for timestamps only
    Log log = {};       // empty: standard error
    // Measures every elapsed time the engine acts on (deadlines), so that
    // setting the wall clock neither stretches nor cuts them. Empty:
    // std::chrono::steady_clock.
    Clock monotonic = {};
};

// What a scan that waits in the queue says.
inline constexpr const char* kScanQueuedText = "Нет связи — скан сохранён, уйдёт сам";

// What the scanner view shows for one scan.
struct ScanResult {
    std::string raw;
    std::string at;
    bool ok = false;
    std::string text;
    bool queued = false;

    bool operator==(const ScanResult&) const = default;
};

class Engine {
public:
    explicit Engine(EngineDeps deps);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- state and persistence ---
    using Listener = std::function<void(const EngineState&)>;
    // Calls `listener` at once and after every publication; the returned
    // function unregisters it.
    std::function<void()> on(Listener listener);
    void emit();
    const EngineState& state() const { return m_state; }

    QCoro::Task<> load();
    QCoro::Task<> save(std::string name, Json value);
    // The same with the JSON text already made.
    QCoro::Task<> saveText(std::string name, std::string text);
    // The printer file kept for a label job, if any.
    std::optional<std::string> printed(const std::string& jobId) const;

    // --- portal protocol ---
    QCoro::Task<> pair(std::string code, std::string server = defaultServer());
    QCoro::Task<> repeat(std::string jobId);
    static std::string defaultServer();

    // --- poll loop and job handling ---
    QCoro::Task<> run();
    void stop();
    void kick();
    QCoro::Task<bool> pollOnce(int wait = 25);
    QCoro::Task<> handle(PortalJob job);
    QCoro::Task<> settle(std::string jobId, bool ok, std::string detail, bool uncertain = false);
    QCoro::Task<> ack(std::string jobId);
    QCoro::Task<> unlink(bool revoked = false);

    // --- label print jobs ---
    QCoro::Task<std::string> printJob(PortalJob job, std::optional<PrinterEntry> printer);

    // --- printer test labels (test_label.cpp) ---
    // The test label at the workspace's label size (testLabelSize), printed
    // on the configured printer `printerId` as a label job titled "Пробная
    // этикетка" with the id "test-" and the clock in base 36: its result
    // text, or its failure. It is not journalled; its printer file is kept
    // for the preview as every label job's. Fails with NoTestLabel
    // (engine/test_label.h) when no label can be made, before anything else
    // is looked at.
    QCoro::Task<std::string> printTestLabel(std::string printerId);
    // The printer file that test label makes for `printerId`, as it would
    // be sent; nothing is sent or kept. One label: quick enough for the
    // window's thread.
    std::string testLabelPreview(const std::string& printerId) const;

    // --- printer status (printer_status_read.cpp) ---
    // How the configured printer `printerId` is, as it says itself: none for
    // a kind that has no status (a folder, a PDF); NotAnswering when it keeps
    // silent or cannot be reached (or the print service cannot tell); Unknown for an answer that cannot be
    // read. Fails only for a printer not in the configuration, or a stop.
    QCoro::Task<std::optional<PrinterStatus>> printerStatus(std::string printerId);

    // --- machine file jobs ---
    QCoro::Task<std::string> filesJob(Json payload, std::optional<MachineEntry> machine);
    QCoro::Task<> replace(std::string jobId);
    QCoro::Task<> keep(std::string jobId);

    // --- station scans ---
    // Stores the scan in the queue before it is sent, then delivers it; it
    // leaves the queue once the portal has answered it, and stays there
    // when the delivery fails. Fails only when the queue cannot be written.
    QCoro::Task<ScanResult> scan(std::string text, std::string action = std::string(kScanActionDone));
    // One delivery, within kScanDeadlineMs; fails when no answer came.
    QCoro::Task<ScanResult> sendScan(ScanRecord record);
    // Delivers the queued scans oldest first, passing over those being
    // delivered already; stops at the first failed delivery, and after a
    // batch (kScansPerPoll, or kScanBatchMs on the clock) so that the poll,
    // asking without waiting, comes between two batches.
    QCoro::Task<> flushScans();

    // --- private state, read-only for views and tests ---
    std::vector<AckRecord> acks() const { return m_results.all(); }
    std::vector<ScanRecord> scans() const { return m_scans.all(); }
    const OrderedMap& prints() const { return m_prints; }
    const OrderedMap& written() const { return m_written; }
    const OrderedMap& allowed() const { return m_allowed; }
    const std::vector<std::string>& printers() const { return m_printers; }
    const HostInfo& info() const { return m_info; }
    bool paired() const { return m_state.link && m_key; }
    bool running() const { return m_running; }
    HostApi& host() { return m_host; }

private:
    // Persistence helpers (engine.cpp).
    QCoro::Task<> loadKeys();
    QCoro::Task<std::optional<Json>> readKey(const std::string& name);
    void saveDetached(std::string name, Json value);
    // Not coroutines: each builds its value and returns save()'s task, so no
    // temporary lives across a co_await (GCC 12 mishandles such temporaries).
    QCoro::Task<> saveJournal();
    // Writes the result queue's pages, in the order given.
    QCoro::Task<> storeResults(ResultQueue::Writes writes);
    QCoro::Task<> loadResults();
    // Writes a paged queue's pages, in the order given.
    QCoro::Task<> storePages(PageWrites writes);
    // The stored pages of the queue `base`, until its end mark.
    QCoro::Task<std::vector<Json>> readPages(std::string base);
    QCoro::Task<> saveLink();
    QCoro::Task<> savePrints();
    QCoro::Task<> saveWritten();
    QCoro::Task<> saveAllowed();
    QCoro::Task<> saveConfig(); // a coroutine: skips a text already written
    JournalEntry* findEntry(const std::string& jobId);
    std::string nowText() const;

    // Portal requests (portal.cpp).
    HttpRequest portalRequest(const std::string& path, std::string body, bool withCredential) const;

    // Poll steps (poll_loop.cpp).
    QCoro::Task<> delay(std::int64_t ms);
    QCoro::Task<std::unique_ptr<HttpReply>> sendPoll(int wait, const std::vector<AckRecord>& done, AbortSignal request);
    QCoro::Task<std::string> readPollBody(HttpReply& reply, const PollWatch& watch);
    // The answer's body read (readPollAnswer) against the result queue;
    // fails with kPollNotJsonText when it is refused, is cancelled when a
    // stop is requested while it is read.
    PollAnswer parsePollAnswer(std::string text);
    // Says once in the log that a job without a usable id was left alone.
    void noteUnusableJob(const Json& job);
    // Says in the log that a job is refused, as its id is ambiguous.
    void noteRefusedJob(const Json& job);
    QCoro::Task<> applyPollAnswer(const Json& answer);
    QCoro::Task<> carryOut(PortalJob job, std::optional<PrinterEntry> printer, std::optional<MachineEntry> machine);
    // The request and its answer: the answer's JSON, or none when the PC
    // turned out unpaired (a 401 included).
    QCoro::Task<std::optional<PollAnswer>> exchangePoll(int wait, const std::vector<AckRecord>& done);
    // Results of the poll in flight are not waiting to be sent.
    void markInPoll(const std::vector<AckRecord>& done);
    std::size_t acksWaiting() const;

    // Scan queue steps (scans.cpp).
    class ScanInFlight;
    bool scanQueued(const std::string& clientId) const { return m_scans.contains(clientId); }
    // Removes the scan from the queue and stores that; false when it was not there.
    QCoro::Task<bool> dropScan(std::string clientId);
    // After pairing: scans kept from a pairing with another workspace are
    // dropped (and the log says so); those of this workspace wait to be sent.
    QCoro::Task<> dropScansOfOtherWorkspaces();

    // Label jobs (label_job.cpp).
    // The printer `printerId` of the configuration; fails, naming where
    // printers are set up, when there is none.
    const PrinterEntry& configuredPrinter(const std::string& printerId) const;
    // The layouts, `copies` of each, printed on `printer` for `job` (its id
    // and title name the files and the document).
    QCoro::Task<std::string> printLabels(const PortalJob& job, const PrinterEntry& printer,
                                         const std::vector<LabelLayout>& layouts, int copies);
    QCoro::Task<std::string> printPdf(const PortalJob& job, const PrinterEntry& printer,
                                      const std::vector<LabelLayout>& layouts, int copies, const std::string& baseName);
    QCoro::Task<> keepPrinterFile(const std::string& jobId, const std::string& bytes);
    // Where a printer file went, for the job's result text, and the print
    // service's number for its job when a spooler took it.
    struct SentFile {
        std::string destination;
        std::optional<std::string> spoolerJob;
    };
    QCoro::Task<SentFile> sendPrinterFile(const PortalJob& job, const PrinterEntry& printer, const std::string& bytes,
                                          const std::string& baseName);

    // Printer status (printer_status_read.cpp). A spooler printer is asked
    // also of `spoolerJob`, our job there, when given.
    QCoro::Task<std::optional<PrinterStatus>> readPrinterStatus(const PrinterEntry& printer,
                                                                std::optional<std::string> spoolerJob = {});
    QCoro::Task<std::optional<PrinterStatus>> readSpoolerStatus(const PrinterEntry& printer,
                                                                std::optional<std::string> spoolerJob);

    HostApi& m_host;
    Fetch m_fetch;
    FontProvider m_fonts;
    Sleep m_sleep;
    Clock m_now;
    Log m_log;
    Clock m_monotonic;

    EngineState m_state;
    ResultQueue m_results; // "acks": results not yet accepted by the portal
    ScanQueue m_scans;     // "scans": scans not yet delivered
    OrderedMap m_prints;
    OrderedMap m_written;
    OrderedMap m_allowed;
    std::string m_storedConfig;       // the "config" text last written by this process
    std::optional<std::string> m_key; // the device credential: never logged, stored only as the secret
    std::vector<std::string> m_printers;
    HostInfo m_info;
    bool m_running = false;
    bool m_stopRequested = false;                       // stop() since the loop started: no further job of the batch
    std::unordered_set<std::size_t> m_unusableJobs;     // jobs without a usable id already logged, by text hash
    std::optional<AbortSignal> m_abort;                 // the current poll request
    bool m_pollAnswered = false;                        // its status has arrived
    bool m_kicked = false;                              // kicked after that: the next poll asks without waiting
    std::optional<AbortSignal> m_wake;                  // the current delay
    std::set<std::string> m_inPoll;                     // ids of the results the poll in flight carries
    std::map<std::string, AbortSignal> m_scansInFlight; // clientId -> its request
    // False once the engine is gone: a scan request that ends after that
    // looks here before it touches the engine.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::vector<std::pair<std::size_t, Listener>> m_listeners;
    std::size_t m_nextListener = 1;
};

} // namespace kamuro
