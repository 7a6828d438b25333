#pragma once
// What a print service says of one of its printers and, when asked, of a
// job we handed it: printer_status's answer, in the words of IPP on every
// system (the Windows spooler's bits are mapped onto them, see
// host/spooler_status_bits.h).
//   state      "idle", "processing" or "stopped"
//   reasons    printer-state-reasons keywords as the service gives them
//              ("media-empty-error", "paused", "offline-report", …); none
//              when all is well ("none" is never listed)
//   accepting  whether the queue takes new jobs
//   jobState   the job's state: "pending", "held", "processing", "stopped",
//              "canceled", "aborted" or "completed"; none when no job was
//              asked for or the service no longer knows the job (the Windows
//              spooler drops a job once printed; CUPS forgets old ones)

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kamuro::host {

struct SpoolerStatus {
    std::string state;
    std::vector<std::string> reasons;
    bool accepting = true;
    std::optional<std::string> jobState;

    bool operator==(const SpoolerStatus&) const = default;
};

// A document the print service took: the data type it was sent under
// ("RAW" or "XPS_PASS") and the number the service gave its job, as a text,
// so that printer_status can be asked of that job afterwards.
struct SpooledDocument {
    std::string dataType;
    std::string jobId;

    bool operator==(const SpooledDocument&) const = default;
};

// print_raw's answer as it crosses the command layer and the print step:
// {"type":…,"job":…}.
nlohmann::ordered_json spooledDocumentJson(const SpooledDocument& document);

inline constexpr const char* kPrinterIdle = "idle";
inline constexpr const char* kPrinterProcessing = "processing";
inline constexpr const char* kPrinterStopped = "stopped";

// The job id as the services number jobs: a decimal whole number from 1 to
// 2147483647 (CUPS's job-id is a signed 32-bit integer; the spooler's a
// DWORD). Anything else fails with
//   "задание «{id}» не найдено: номер задания — целое число от 1 до 2147483647".
int jobNumber(const std::string& id);

// The answer as it crosses the command layer and the print step:
// {"state":…,"reasons":[…],"accepting":…,"job_state":…|null}.
nlohmann::ordered_json spoolerStatusJson(const SpoolerStatus& status);

// The record back from that JSON (either flavour); throws
// std::invalid_argument naming the member that is missing or mistyped.
template <typename Json>
SpoolerStatus spoolerStatusFromJson(const Json& answer)
{
    const auto field = [&answer](const char* name) -> const Json& {
        if (!answer.is_object() || !answer.contains(name))
            throw std::invalid_argument(std::string("the status has no `") + name + "`");
        return answer[name];
    };
    const Json& state = field("state");
    const Json& reasons = field("reasons");
    const Json& accepting = field("accepting");
    const Json& jobState = field("job_state");
    if (!state.is_string()) throw std::invalid_argument("the status's `state` is not a text");
    if (!reasons.is_array()) throw std::invalid_argument("the status's `reasons` is not a list");
    if (!accepting.is_boolean()) throw std::invalid_argument("the status's `accepting` is not true or false");
    if (!jobState.is_string() && !jobState.is_null())
        throw std::invalid_argument("the status's `job_state` is neither a text nor null");
    SpoolerStatus status;
    status.state = state.template get<std::string>();
    for (const Json& reason : reasons) {
        if (!reason.is_string()) throw std::invalid_argument("the status's `reasons` holds what is not a text");
        status.reasons.push_back(reason.template get<std::string>());
    }
    status.accepting = accepting.template get<bool>();
    if (jobState.is_string()) status.jobState = jobState.template get<std::string>();
    return status;
}

} // namespace kamuro::host
