#pragma once
// A label printer on 127.0.0.1: it takes any number of connections at once,
// keeps what each one sends (in memory, and as a file when given a folder),
// and answers its language's status queries from a state that can change
// while it runs. Serves on a thread of its own; every member is safe to call
// from any thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "printer/printer_language.h"
#include "tools/printer_sim/printer_state.h"

namespace kamuro::printer_sim {

// What a planned fault does to the connection that reaches its byte count.
enum class FaultAction {
    KeepReading, // only the state changes
    StopReading, // nothing more is read, as from a printer that stopped mid-job
    Close,       // the printer drops the connection
};

// Once a connection has sent `afterBytes`, the printer switches to
// `switchTo` (when given) and does `action`; when it stops reading or drops
// the connection it keeps exactly `afterBytes`. Fires once, on the first
// connection to get there; queries within those bytes are answered from the
// state before, later ones from the state after.
struct FaultPlan {
    std::size_t afterBytes = 0;
    std::optional<PrinterState> switchTo;
    FaultAction action = FaultAction::KeepReading;
};

enum class ConnectionEnd {
    Open,
    Stopped, // a fault stopped reading it
    ClosedByPeer,
    Dropped, // a fault closed it
};

struct ReceivedConnection {
    int number = 0;    // 1, 2, ... in order of arrival
    std::string bytes; // all it sent, status queries included
    int statusQueries = 0;
    ConnectionEnd end = ConnectionEnd::Open;
    std::optional<std::filesystem::path> file;
};

struct SimSnapshot {
    PrinterState state = PrinterState::Ready;
    std::vector<ReceivedConnection> connections;
    int statusQueries = 0; // recognised, answered or not (a silent printer sees them too)
};

class PrinterSim {
public:
    // With `outDir`, connection N's bytes go to outDir/connection-NNN.<language>
    // as they arrive; the folder is created when missing.
    PrinterSim(PrinterLanguage language, PrinterState state,
               std::optional<std::filesystem::path> outDir = std::nullopt);
    ~PrinterSim();

    PrinterSim(const PrinterSim&) = delete;
    PrinterSim& operator=(const PrinterSim&) = delete;

    // Called on the serving thread with one line per event (connection opened,
    // query answered, fault fired, connection ended). Set before start().
    void setEventSink(std::function<void(const std::string&)> sink);

    // Listens on 127.0.0.1:port (0: a free port chosen by the system) and
    // returns the port. Throws std::runtime_error when it cannot listen.
    int start(int port = 0);

    // Closes every connection and waits for the serving thread. Safe to call
    // twice; the destructor calls it.
    void stop();

    PrinterLanguage language() const { return m_language; }
    void setState(PrinterState state);
    PrinterState state() const;
    // Replaces a plan that has not fired yet.
    void planFault(FaultPlan plan);

    SimSnapshot snapshot() const;
    // Waits until `condition` holds for a snapshot or `timeout` passes;
    // returns whether it held.
    bool waitUntil(const std::function<bool(const SimSnapshot&)>& condition, std::chrono::milliseconds timeout) const;

private:
    struct Link;

    void serve();
    void acceptOne(std::vector<Link>& links);
    bool readFrom(Link& link); // false once the link is done
    // What one read brought: the answers to send, the queries in it, the
    // fault it set off, and the lines for the event sink.
    struct Taken {
        std::string answers;
        int queries = 0;
        std::optional<FaultPlan> fired;
        std::vector<std::string> events;
    };
    Taken takeBytes(Link& link, const std::string& chunk);
    void keep(Link& link, const std::string& bytes, Taken& taken);
    static ConnectionEnd endAfter(long received, const std::optional<FaultPlan>& fired);
    void emit(const std::string& line);

    const PrinterLanguage m_language;
    const std::optional<std::filesystem::path> m_outDir;
    std::function<void(const std::string&)> m_sink;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    SimSnapshot m_sim;
    std::optional<FaultPlan> m_fault;

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace kamuro::printer_sim
