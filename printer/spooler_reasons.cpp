#include "printer/spooler_reasons.h"

#include <algorithm>

#include "core/failure.h"
#include "core/text.h"

namespace kamuro {
namespace {

enum class Severity { Error, Warning, Report };

struct Keyword {
    std::string_view word;
    Severity severity;
};

Keyword splitSuffix(std::string_view reason)
{
    constexpr std::array<std::pair<std::string_view, Severity>, 3> kSuffixes{{
        {"-error", Severity::Error},
        {"-warning", Severity::Warning},
        {"-report", Severity::Report},
    }};
    for (const auto& [suffix, severity] : kSuffixes)
        if (reason.size() > suffix.size() && reason.ends_with(suffix))
            return {reason.substr(0, reason.size() - suffix.size()), severity};
    return {reason, Severity::Error};
}

void addReason(PrinterConditions& held, std::string_view reason)
{
    const Keyword keyword = splitSuffix(reason);
    if (keyword.severity != Severity::Error) return;
    const auto known = std::find_if(ipp::kStateReasons.begin(), ipp::kStateReasons.end(),
                                    [&](const ipp::StateReason& entry) { return entry.keyword == keyword.word; });
    if (known == ipp::kStateReasons.end()) {
        // A fault the printer names in a word we do not know still stops it.
        if (reason.ends_with("-error")) held.add(PrinterCondition::Unknown);
        return;
    }
    if (known->condition) held.add(*known->condition);
}

std::string_view jobStateWord(std::string_view state)
{
    if (state == "pending-held") return "held";
    if (state == "processing-stopped") return "stopped";
    return state;
}

template <std::size_t N>
void checkWord(const std::array<std::string_view, N>& words, std::string_view word, std::string_view what)
{
    if (std::find(words.begin(), words.end(), word) == words.end())
        throw Failure("Служба печати сообщила непонятное " + std::string(what) + ": «" + escapedLine(word) + "»");
}

std::string rawWords(std::string_view printerState, const std::vector<std::string>& reasons,
                     std::optional<std::string_view> jobState)
{
    std::string raw(printerState);
    for (std::size_t index = 0; index < reasons.size(); ++index) raw += (index ? ", " : "; ") + reasons[index];
    if (jobState) raw += "; job " + std::string(*jobState);
    return raw;
}

} // namespace

PrinterStatus spoolerStatus(std::string_view printerState, const std::vector<std::string>& reasons,
                            std::optional<std::string_view> jobState)
{
    checkWord(ipp::kPrinterStates, printerState, "состояние принтера");
    const std::string_view job = jobState ? jobStateWord(*jobState) : std::string_view();
    if (jobState) checkWord(ipp::kJobStates, job, "состояние задания");

    PrinterStatus status;
    status.raw = rawWords(printerState, reasons, jobState);
    PrinterConditions& held = status.conditions;
    for (const std::string& reason : reasons) addReason(held, reason);
    if (printerState == "processing" || job == "processing") held.add(PrinterCondition::Printing);
    if (job == "canceled" || job == "aborted") held.add(PrinterCondition::JobCanceled);
    const bool stopped = printerState == "stopped" || job == "stopped" || job == "held";
    if (stopped && canPrint(status)) held.add(PrinterCondition::Paused);
    return status;
}

PrinterStatus spoolerStatusOrUnknown(std::string_view printerState, const std::vector<std::string>& reasons,
                                     std::optional<std::string_view> jobState, std::string* refusal)
{
    try {
        return spoolerStatus(printerState, reasons, jobState);
    } catch (const Failure& failure) {
        if (refusal) *refusal = failure.what();
        return PrinterStatus{{PrinterCondition::Unknown}, std::string(printerState)};
    }
}

} // namespace kamuro
