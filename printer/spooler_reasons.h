#pragma once
// What a print service (CUPS, the Windows spooler) says of a printer and of
// our job, in IPP's words, read into the printer status model. The host
// layer delivers these words: CUPS gives them as they are, the Windows
// spooler's status bits are mapped onto the same words there. The lists
// below are that shared vocabulary.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_status.h"

namespace kamuro {
namespace ipp {

// `printer-state`.
inline constexpr std::array<std::string_view, 3> kPrinterStates{"idle", "processing", "stopped"};

// `job-state`, with IPP's long forms "pending-held" and "processing-stopped"
// read as "held" and "stopped".
inline constexpr std::array<std::string_view, 7> kJobStates{"pending",  "held",    "processing", "stopped",
                                                            "canceled", "aborted", "completed"};

// `printer-state-reasons` keywords and what each reports. A keyword may end
// in "-error" (the printer stops), "-warning" (it goes on printing) or
// "-report" (for information); one without a suffix counts as an error.
// Only errors are read; other keywords, and the "-warning"/"-report" forms,
// change nothing, except an unknown keyword with "-error", which is
// Unknown. "none" is no reason.
struct StateReason {
    std::string_view keyword;
    std::optional<PrinterCondition> condition;
};
inline constexpr std::array<StateReason, 20> kStateReasons{{
    {"none", std::nullopt},
    {"media-empty", PrinterCondition::OutOfLabels},
    {"media-needed", PrinterCondition::OutOfLabels},
    {"media-jam", PrinterCondition::PaperJam},
    {"door-open", PrinterCondition::HeadOpen},
    {"cover-open", PrinterCondition::HeadOpen},
    {"interlock-open", PrinterCondition::HeadOpen},
    {"paused", PrinterCondition::Paused},
    {"moving-to-paused", PrinterCondition::Paused},
    {"offline", PrinterCondition::NotAnswering},
    {"shutdown", PrinterCondition::NotAnswering},
    {"timed-out", PrinterCondition::NotAnswering},
    {"marker-supply-empty", PrinterCondition::OutOfRibbon},
    {"toner-empty", PrinterCondition::OutOfRibbon},
    {"spool-area-full", PrinterCondition::BufferFull},
    {"output-area-full", PrinterCondition::Unknown},
    {"other", PrinterCondition::Unknown},
    {"media-low", std::nullopt},
    {"marker-supply-low", std::nullopt},
    {"toner-low", std::nullopt},
}};

} // namespace ipp

// The status of a print-service printer from its `printer-state`, its
// `printer-state-reasons` and, when we submitted a job there, that job's
// `job-state`. "processing" reads as Printing. A stopped printer, or a
// stopped or held job, holds the job as a pause does, so it reads as Paused
// unless a reason says what stopped it; a canceled or aborted job is
// JobCanceled: its labels will not come out. A state word outside the lists is refused (Failure); `raw` keeps
// the words for the log.
PrinterStatus spoolerStatus(std::string_view printerState, const std::vector<std::string>& reasons,
                            std::optional<std::string_view> jobState);

// spoolerStatus for a caller that goes on whatever the service said: words
// outside IPP's read as Unknown, the printer state kept; `refusal`, when
// given, is told why.
PrinterStatus spoolerStatusOrUnknown(std::string_view printerState, const std::vector<std::string>& reasons,
                                     std::optional<std::string_view> jobState, std::string* refusal = nullptr);

} // namespace kamuro
