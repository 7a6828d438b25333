// The printer services on Linux: each command runs the print step program
// (host/cups_step.h), which makes the call through libcups and exits, so
// that the agent never maps the CUPS client. The texts and deadlines are the
// step's own (host/spooler_cups.cpp); the step's failure texts come back
// unchanged.

#include "host/spooler.h"

#include "host/cups_step.h"
#include "host/host_error.h"
#include "host/process.h"
#include "host/transfer_deadline.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>

namespace kamuro::host {

namespace {

std::mutex& programMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& chosenProgram()
{
    static std::string program;
    return program;
}

std::string stepProgram()
{
    {
        const std::lock_guard lock(programMutex());
        if (!chosenProgram().empty()) return chosenProgram();
    }
    return (std::filesystem::path(currentExecutable()).parent_path() / kCupsStepProgram).string();
}

[[noreturn]] void failUnreadable(const nlohmann::json& answer, const std::string& program)
{
    throw HostError(cupsStepFailure(program, kCupsStepUnreadable + answer.dump(-1, ' ', true)));
}

// The answer's `member` of `type`, or the step's failure text as the
// command's failure.
const nlohmann::json& answerMember(const nlohmann::json& answer, const char* member, nlohmann::json::value_t type,
                                   const std::string& program)
{
    const auto error = answer.find("error");
    if (error != answer.end() && error->is_string()) throw HostError(error->get<std::string>());
    const auto found = answer.find(member);
    if (found == answer.end() || found->type() != type) failUnreadable(answer, program);
    return *found;
}

} // namespace

void setPrintStepProgram(const std::string& path)
{
    const std::lock_guard lock(programMutex());
    chosenProgram() = path;
}

std::vector<std::string> listPrintersService(std::chrono::milliseconds limit)
{
    CupsStepRequest request;
    request.op = CupsStepRequest::Op::List;
    request.limit = limit;
    const std::string program = stepProgram();
    const nlohmann::json answer = runCupsStep(program, request, {}, limit + kCupsStepStartAllowance);
    std::vector<std::string> names;
    for (const nlohmann::json& name : answerMember(answer, "printers", nlohmann::json::value_t::array, program)) {
        if (!name.is_string()) failUnreadable(answer, program);
        names.push_back(name.get<std::string>());
    }
    return names;
}

SpoolerStatus printerStatusService(const std::string& printer, const std::optional<std::string>& jobId,
                                   std::chrono::milliseconds limit)
{
    CupsStepRequest request;
    request.op = CupsStepRequest::Op::Status;
    request.printer = printer;
    request.job = jobId;
    request.limit = limit;
    const std::string program = stepProgram();
    const nlohmann::json answer = runCupsStep(program, request, {}, limit + kCupsStepStartAllowance);
    try {
        return spoolerStatusFromJson(answerMember(answer, "status", nlohmann::json::value_t::object, program));
    } catch (const std::invalid_argument&) {
        failUnreadable(answer, program);
    }
}

SpooledDocument printRawService(const std::string& printer, std::string_view bytes, const std::string& title,
                                std::chrono::milliseconds base)
{
    CupsStepRequest request;
    request.op = CupsStepRequest::Op::Print;
    request.printer = printer;
    request.title = title;
    request.bytes = bytes.size();
    request.limit = base;
    TransferLimits limits;
    limits.base = base;
    const std::string program = stepProgram();
    const nlohmann::json answer = runCupsStep(program, request, bytes,
                                              transferAllowance(bytes.size(), limits) + kCupsStepStartAllowance);
    SpooledDocument document;
    document.dataType = answerMember(answer, "type", nlohmann::json::value_t::string, program).get<std::string>();
    document.jobId = answerMember(answer, "job", nlohmann::json::value_t::string, program).get<std::string>();
    return document;
}

} // namespace kamuro::host
