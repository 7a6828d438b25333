#pragma once
// The engine's and the window's one way to the machine: the fourteen host
// operations, file_digest, tcp_query and printer_status, each awaited on
// the main thread's event loop. A failing operation throws kamuro::Failure
// carrying the host's text unchanged.
// Bytes are plain byte strings here; an implementation that crosses a
// boundary encodes them itself.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "core/failure.h"
#include "printer/printer_status_query.h"

namespace kamuro {

// What the host tells about the machine.
struct HostInfo {
    std::string host, os, version, docs; // computer name, OS, program version, documents folder

    bool operator==(const HostInfo&) const = default;
};

// Whether a folder exists and takes files, with the reason when the probe failed.
struct DirCheck {
    bool exists = false;
    bool writable = false;
    std::optional<std::string> error;

    bool operator==(const DirCheck&) const = default;
};

// tcpQuery's end rule is the printer layer's `AnswerEnd`
// (printer/printer_status_query.h): the language knows where its answer
// ends, the host only reads to it. An answer that has not ended within
// `maxBytes` bytes (at most 65536) is refused.

// tcpQuery's failure when the printer took the connection but did not
// answer in time: it is there, but silent, which a refused or unreachable
// address (a plain Failure) is not.
class NotAnswering : public Failure {
public:
    using Failure::Failure;
};

// What a print service (CUPS, the Windows spooler) says of a printer and,
// when asked, of a job: in IPP's words on every system. `state` is "idle",
// "processing" or "stopped"; `reasons` the printer-state-reasons keywords as
// the service gives them ("media-empty-error", "paused", …), none when all
// is well; `jobState` "pending", "held", "processing", "stopped",
// "canceled", "aborted" or "completed", none when no job was asked of or
// the service no longer knows it.
struct SpoolerStatus {
    std::string state;
    std::vector<std::string> reasons;
    bool accepting = true;
    std::optional<std::string> jobState;

    bool operator==(const SpoolerStatus&) const = default;
};

// A document a print service took: the data type it was sent under ("RAW"
// or "XPS_PASS") and the service's number for its job, which printerStatus
// can be asked of.
struct SpooledDocument {
    std::string dataType;
    std::string jobId;

    bool operator==(const SpooledDocument&) const = default;
};

class HostApi {
public:
    virtual ~HostApi() = default;

    // True for the machine's own services; false for the simulated host
    // (the window then hides autostart and self-update).
    virtual bool native() const = 0;

    virtual QCoro::Task<HostInfo> info() = 0;                     // host_info
    virtual QCoro::Task<std::vector<std::string>> printers() = 0; // list_printers
    virtual QCoro::Task<SpooledDocument> printRaw(std::string printer, std::string bytes,
                                                  std::string title) = 0;             // print_raw
    virtual QCoro::Task<> tcpSend(std::string host, int port, std::string bytes) = 0; // tcp_send
    // tcp_query: sends `query` on a connection of its own and completes with
    // the answer up to and including its end, all within one second; fails
    // with NotAnswering when the printer keeps silent.
    virtual QCoro::Task<std::string> tcpQuery(std::string host, int port, std::string query, AnswerEnd end) = 0;
    // A spooler printer's status (the name as for printRaw) and that of the
    // job `jobId` when given; an unknown printer fails as printRaw does.
    virtual QCoro::Task<SpoolerStatus> printerStatus(std::string printer,
                                                     std::optional<std::string> jobId) = 0; // printer_status
    // Completes with the full path written.
    virtual QCoro::Task<std::string> writeFile(std::string dir, std::string name,
                                               std::string bytes) = 0; // write_file
    // None when there is no such file; an existing empty file gives "".
    virtual QCoro::Task<std::optional<std::string>> readFile(std::string dir,
                                                             std::string name) = 0; // read_file
    // The file's SHA-256 as 64 lower-case hex digits; for a file larger
    // than any the engine writes, "size:" and its size, unread. None when
    // there is no such file.
    virtual QCoro::Task<std::optional<std::string>> fileDigest(std::string dir,
                                                               std::string name) = 0; // file_digest
    virtual QCoro::Task<DirCheck> checkDir(std::string dir) = 0;                      // check_dir
    virtual QCoro::Task<std::optional<std::string>> read(std::string name) = 0;       // state_read
    // Completes only once the text is stored.
    virtual QCoro::Task<> write(std::string name, std::string text) = 0;   // state_write
    virtual QCoro::Task<std::optional<std::string>> secretGet() = 0;       // secret_get
    virtual QCoro::Task<> secretSet(std::optional<std::string> value) = 0; // secret_set: none deletes
    virtual QCoro::Task<> open(std::string path) = 0;                      // open_path
    virtual QCoro::Task<> reveal(std::string path) = 0;                    // reveal
    virtual QCoro::Task<> support(std::string wa, std::string text) = 0;   // open_support
};

} // namespace kamuro
