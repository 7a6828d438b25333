#include "host/spooler_status.h"

#include "host/host_error.h"

#include <charconv>
#include <limits>

namespace kamuro::host {

int jobNumber(const std::string& id)
{
    int number = 0;
    const char* end = id.data() + id.size();
    const auto [stop, fault] = std::from_chars(id.data(), end, number);
    if (fault != std::errc() || stop != end || number < 1)
        throw HostError("задание «" + id + "» не найдено: номер задания — целое число от 1 до " +
                        std::to_string(std::numeric_limits<int>::max()));
    return number;
}

nlohmann::ordered_json spooledDocumentJson(const SpooledDocument& document)
{
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    answer["type"] = document.dataType;
    answer["job"] = document.jobId;
    return answer;
}

nlohmann::ordered_json spoolerStatusJson(const SpoolerStatus& status)
{
    nlohmann::ordered_json answer = nlohmann::ordered_json::object();
    answer["state"] = status.state;
    answer["reasons"] = status.reasons;
    answer["accepting"] = status.accepting;
    answer["job_state"] = status.jobState ? nlohmann::ordered_json(*status.jobState) : nlohmann::ordered_json();
    return answer;
}

} // namespace kamuro::host
