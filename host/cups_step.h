#pragma once
// The print step: a short-lived program, kamuro-cups-step, that makes one
// call of the CUPS client library and exits, so that the agent, which asks
// for the printer list at every poll, never maps libcups with GnuTLS,
// Kerberos, Avahi and D-Bus behind it.
//
// The agent writes one request on the step's standard input: a JSON head
// line, then for a document exactly "bytes" raw bytes:
//   {"op":"list","limit_ms":10000}
//   {"op":"print","printer":"Zebra","title":"Заказ 12","bytes":6,"limit_ms":30000}^XA^XZ
//   {"op":"status","printer":"Zebra","job":"17","limit_ms":5000}   ("job" may be absent)
// ("limit_ms" is the command's deadline, for a document before the allowance
// for its size). The step answers one JSON line on standard output and
// exits 0:
//   {"printers":["A","B"]}   {"type":"RAW","job":"17"}   {"error":"text"}
//   {"status":{"state":"idle","reasons":[],"accepting":true,"job_state":null}}
// where "text" is the failure's text exactly as the command answers it.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/spooler_status.h"

namespace kamuro::host {

// The program's file name, installed beside the agent.
inline constexpr const char* kCupsStepProgram = "kamuro-cups-step";

// The longest head line a step reads (the names in it are short).
inline constexpr std::size_t kCupsStepHeadLimit = 64 * 1024;

struct CupsStepRequest {
    enum class Op { List, Print, Status };
    Op op = Op::List;
    std::string printer;
    std::string title;
    std::optional<std::string> job; // the job asked of, for a status
    std::size_t bytes = 0;          // the document's length, after the head
    std::chrono::milliseconds limit{0};
};

// The head line, newline included. Throws HostError when a name is not
// UTF-8 (the command layer only ever passes UTF-8).
std::string cupsStepHead(const CupsStepRequest& request);

// The request a head line (without its newline) asks for; throws
// std::invalid_argument naming what is wrong.
CupsStepRequest parseCupsStepHead(const std::string& line);

// "служба печати (CUPS) не ответила за {N} с ({where})", N the whole
// seconds of `limit` begun.
std::string printServiceSilent(std::chrono::milliseconds limit, const std::string& where);

// A failure of the step itself (not started, no answer, an answer that is
// none): "служба печати (CUPS): {program} {what}".
std::string cupsStepFailure(const std::string& program, const std::string& what);
// How `what` begins for an answer that is none.
inline constexpr const char* kCupsStepUnreadable = "ответила не по форме: ";

// The answer lines, newline included.
std::string cupsStepPrinters(const std::vector<std::string>& names);
std::string cupsStepDocument(const SpooledDocument& document);
std::string cupsStepError(const std::string& text);
std::string cupsStepStatus(const SpoolerStatus& status);

} // namespace kamuro::host

#ifndef _WIN32
namespace kamuro::host {

// How much longer than the command's deadline the agent waits for the
// step's answer: the program's start and the loading of libcups. The step
// keeps the deadline itself and answers its failure; this is for a step
// that hangs.
inline constexpr std::chrono::milliseconds kCupsStepStartAllowance{2'000};

// Runs `program` (no shell) with `request` and its `document` on its
// standard input and answers the step's answer line as JSON, within `wait`.
// The stop request and the wait end the step (SIGKILL) with StoppedError and
// "служба печати (CUPS) не ответила за {N} с ({program})"; a step that
// cannot start, dies without answering or answers no JSON object fails with
// a HostError naming the program. No child is left behind in any case.
nlohmann::json runCupsStep(const std::string& program, const CupsStepRequest& request, std::string_view document,
                           std::chrono::milliseconds wait);

} // namespace kamuro::host
#endif
