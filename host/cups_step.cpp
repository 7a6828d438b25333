#include "host/cups_step.h"

#include "host/host_error.h"

#include <stdexcept>

namespace kamuro::host {

namespace {

using nlohmann::json;

// The step's texts come from CUPS and the scheduler; a byte that is not
// UTF-8 there must not cost the answer.
template <typename Json>
std::string answerLine(const Json& answer)
{
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

const json& member(const json& head, const char* name, json::value_t type)
{
    const auto found = head.find(name);
    if (found == head.end() || found->type() != type)
        throw std::invalid_argument(std::string("the request's `") + name + "` is missing or of the wrong type");
    return *found;
}

const char* opName(CupsStepRequest::Op op)
{
    switch (op) {
    case CupsStepRequest::Op::List: return "list";
    case CupsStepRequest::Op::Print: return "print";
    case CupsStepRequest::Op::Status: return "status";
    }
    return "list";
}

} // namespace

std::string cupsStepHead(const CupsStepRequest& request)
{
    json head = json::object();
    head["op"] = opName(request.op);
    if (request.op != CupsStepRequest::Op::List) head["printer"] = request.printer;
    if (request.op == CupsStepRequest::Op::Print) {
        head["title"] = request.title;
        head["bytes"] = request.bytes;
    }
    if (request.op == CupsStepRequest::Op::Status && request.job) head["job"] = *request.job;
    head["limit_ms"] = request.limit.count();
    try {
        return head.dump() + "\n";
    } catch (const json::type_error&) {
        throw HostError("the printer name or the document title is not UTF-8");
    }
}

CupsStepRequest parseCupsStepHead(const std::string& line)
{
    const json head = json::parse(line, nullptr, false);
    if (!head.is_object()) throw std::invalid_argument("the request is not a JSON object");
    CupsStepRequest request;
    const std::string op = member(head, "op", json::value_t::string).get<std::string>();
    const json& limit = member(head, "limit_ms", json::value_t::number_unsigned);
    request.limit = std::chrono::milliseconds(limit.get<long long>());
    if (op == "list") return request;
    if (op != "print" && op != "status")
        throw std::invalid_argument("the request's `op` is none of list, print and status");
    request.printer = member(head, "printer", json::value_t::string).get<std::string>();
    if (op == "status") {
        request.op = CupsStepRequest::Op::Status;
        if (head.contains("job")) request.job = member(head, "job", json::value_t::string).get<std::string>();
        return request;
    }
    request.op = CupsStepRequest::Op::Print;
    request.title = member(head, "title", json::value_t::string).get<std::string>();
    request.bytes = member(head, "bytes", json::value_t::number_unsigned).get<std::size_t>();
    return request;
}

std::string printServiceSilent(std::chrono::milliseconds limit, const std::string& where)
{
    return "служба печати (CUPS) не ответила за " +
           std::to_string(std::chrono::ceil<std::chrono::seconds>(limit).count()) + " с (" + where + ")";
}

std::string cupsStepFailure(const std::string& program, const std::string& what)
{
    return "служба печати (CUPS): " + program + " " + what;
}

std::string cupsStepPrinters(const std::vector<std::string>& names)
{
    json answer = json::object();
    answer["printers"] = names;
    return answerLine(answer);
}

std::string cupsStepDocument(const SpooledDocument& document) { return answerLine(spooledDocumentJson(document)); }

std::string cupsStepStatus(const SpoolerStatus& status)
{
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    answer["status"] = spoolerStatusJson(status);
    return answerLine(answer);
}

std::string cupsStepError(const std::string& text)
{
    json answer = json::object();
    answer["error"] = text;
    return answerLine(answer);
}

} // namespace kamuro::host
