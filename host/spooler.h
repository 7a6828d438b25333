#pragma once
// The printer services behind list_printers, print_raw and printer_status. On Windows they
// talk to the print spooler; on Linux to the CUPS scheduler, where a document
// is always sent as a raw job and its data type is "RAW".
//
// Every failure is a HostError whose message is the exact text the command
// answers:
//   no print service answers             "the print service (CUPS) is not running: …"
//                                        ("… (Print Spooler) …" on Windows)
//   the printer list cannot be read      {error}
//   the printer cannot be opened         "принтер «{printer}» не найден: {error}"
//   the spooler refuses the document     "StartDocPrinter: {error}"
//   the write fails or is short          "WritePrinter: {written} of {length} bytes"
//   a job id that is no job number       "задание «{id}» не найдено: номер задания — …"
//   the status cannot be read            {error} on Linux; "GetPrinter: {error}" or
//                                        "GetJob: {error}" on Windows
//   (Linux) no answer within the command's deadline
//                                        "служба печати (CUPS) не ответила за {N} с ({address})"
// where {error} is the system's own text (on Linux CUPS's last error text).
//
// On Linux each command runs in the print step program (host/cups_step.h),
// so that the agent never loads the CUPS client; a step that cannot start,
// dies or answers garbage fails with "служба печати (CUPS): {program} …".
// On Linux every command has a deadline (kPrintServiceListLimit for the list,
// kPrintServiceStatusLimit for a status; for a document kPrintServiceJobLimit
// plus 1 s per 64 KiB, as for a network printer) and the stop request ends it within kStopCheckInterval with a
// StoppedError. The Windows spooler's calls take no time-out: a spooler that
// hangs holds the call, and the program's exit backstop ends a stop then.
// A printer name holding a NUL is never looked up: it fails with the system's
// invalid-name text alone (host/os_error.h).

#include "host/spooler_status.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kamuro::host {

// How a failure because the system's print service is not running begins,
// whichever command met it; the rest says where it was looked for and the
// system's own text.
#ifdef _WIN32
inline constexpr std::string_view kPrintServiceDown = "the print service (Print Spooler) is not running: ";
#else
inline constexpr std::string_view kPrintServiceDown = "the print service (CUPS) is not running: ";
#endif

// The deadlines of the Linux commands (see above).
inline constexpr std::chrono::milliseconds kPrintServiceListLimit{10'000};
inline constexpr std::chrono::milliseconds kPrintServiceJobLimit{30'000};
inline constexpr std::chrono::milliseconds kPrintServiceStatusLimit{5'000};

// The data type text of a raw document.
inline constexpr std::string_view kRawDataType = "RAW";

// The printer names the system knows, each once, in byte order of the names.
// No printers is an empty list, not an error.
// `limit` is the command's deadline on Linux (tests shorten it).
std::vector<std::string> listPrintersService(std::chrono::milliseconds limit = kPrintServiceListLimit);

// Sends `bytes` unchanged as one document named `title` to `printer` (the
// name exactly as given: no trimming, never the default printer) and answers
// the data type it was sent under and its job's number.
// `base` is the deadline before the allowance for the size, on Linux.
SpooledDocument printRawService(const std::string& printer, std::string_view bytes, const std::string& title,
                                std::chrono::milliseconds base = kPrintServiceJobLimit);

// What the print service says of `printer` (the name exactly as given, as
// for a document) and, when `jobId` is given, of that job of ours
// (host/spooler_status.h). The printer is looked up as for a document and
// fails with the same texts; a job id that is no job number fails with
// jobNumber's text, one the service no longer knows gives no job state.
// `limit` is the command's deadline on Linux.
SpoolerStatus printerStatusService(const std::string& printer, const std::optional<std::string>& jobId,
                                   std::chrono::milliseconds limit = kPrintServiceStatusLimit);

#ifndef _WIN32
// The print step program the commands run; by default kamuro-cups-step
// beside the running program.
void setPrintStepProgram(const std::string& path);
#endif

} // namespace kamuro::host
