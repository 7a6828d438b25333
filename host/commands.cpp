#include "host/commands.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/base64.h"
#include "host/files.h"
#include "host/host_error.h"
#include "host/spooler_status.h"
#include "host/system_names.h"
#include "host/tcp.h"

namespace kamuro::host {
namespace {

using Json = nlohmann::ordered_json;

// One command being decoded: its name for the error texts and its arguments.
struct Call {
    const std::string& name;
    const Json& arguments;
};

// How a value that did not fit is shown in a reason: numbers as written,
// anything else by its JSON type.
std::string describe(const Json& value) { return value.is_number() ? value.dump() : std::string(value.type_name()); }

[[noreturn]] void invalidArgument(const Call& call, std::string_view key, const std::string& reason)
{
    throw HostError("invalid args `" + std::string(key) + "` for command `" + call.name + "`: " + reason);
}

// The member under `key`, or nullptr when there is none.
const Json* member(const Call& call, std::string_view key)
{
    if (call.arguments.is_null()) return nullptr;
    const auto it = call.arguments.find(key);
    return it == call.arguments.end() ? nullptr : &*it;
}

const Json& required(const Call& call, std::string_view key)
{
    const Json* value = member(call, key);
    if (value == nullptr) invalidArgument(call, key, "missing field `" + std::string(key) + "`");
    return *value;
}

// The text arguments that the services hand to the system as names: a file,
// a folder, a printer or a host. The system reads a name only up to a NUL,
// so one holding U+0000 is refused here, before any check on the whole text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kSystemNames = {{
    {"print_raw", "printer"},
    {"printer_status", "printer"},
    {"tcp_send", "host"},
    {"tcp_query", "host"},
    {"write_file", "dir"},
    {"write_file", "name"},
    {"read_file", "dir"},
    {"read_file", "name"},
    {"file_digest", "dir"},
    {"file_digest", "name"},
    {"check_dir", "dir"},
    {"state_read", "name"},
    {"state_write", "name"},
    {"open_path", "path"},
    {"reveal", "path"},
}};

bool namesSomething(const Call& call, std::string_view key)
{
    for (const auto& [command, argument] : kSystemNames) {
        if (command == call.name && argument == key) return true;
    }
    return false;
}

// The text itself, not a copy: a `data` argument holds a whole file as Base64.
const std::string& textArgument(const Call& call, std::string_view key)
{
    const Json& value = required(call, key);
    if (!value.is_string()) invalidArgument(call, key, "expected a string, found " + describe(value));
    const std::string& text = value.get_ref<const std::string&>();
    if (holdsNul(text) && namesSomething(call, key))
        invalidArgument(call, key, "a name cannot hold the character U+0000");
    return text;
}

// A text or null; an absent member counts as null.
std::optional<std::string> optionalTextArgument(const Call& call, std::string_view key)
{
    const Json* value = member(call, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_string()) invalidArgument(call, key, "expected a string or null, found " + describe(*value));
    return value->get<std::string>();
}

// Any JSON number with a whole value in `low`..`high`, so 9100 and 9100.0 both fit.
std::optional<std::int64_t> wholeValue(const Json& value, std::int64_t low, std::int64_t high)
{
    const auto within = [low, high](std::int64_t n) {
        return n >= low && n <= high ? std::optional<std::int64_t>(n) : std::nullopt;
    };
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n <= static_cast<std::uint64_t>(high) ? within(static_cast<std::int64_t>(n)) : std::nullopt;
    }
    if (value.is_number_integer()) return within(value.get<std::int64_t>());
    if (value.is_number_float()) {
        const double n = value.get<double>();
        const bool whole = std::isfinite(n) && std::floor(n) == n;
        return whole && n >= static_cast<double>(low) && n <= static_cast<double>(high)
                   ? std::optional<std::int64_t>(static_cast<std::int64_t>(n))
                   : std::nullopt;
    }
    return std::nullopt;
}

int portArgument(const Call& call, std::string_view key)
{
    const Json& value = required(call, key);
    const std::optional<std::int64_t> port = wholeValue(value, 0, 65535);
    if (!port) invalidArgument(call, key, "expected a whole number from 0 to 65535, found " + describe(value));
    return static_cast<int>(*port);
}

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json hostInfo(HostServices& services, const Call&)
{
    const HostInfo info = services.info();
    Json answer = Json::object();
    answer["host"] = info.host;
    answer["os"] = info.os;
    answer["version"] = info.version;
    answer["docs"] = info.docs;
    return answer;
}

Json listPrinters(HostServices& services, const Call&)
{
    Json answer = Json::array();
    for (const std::string& printer : services.listPrinters()) answer.push_back(printer);
    return answer;
}

// The bytes of a `data` argument; a Base64 fault is the command's failure.
std::string dataBytes(const std::string& data)
{
    try {
        return base64Decode(data);
    } catch (const Base64Error& fault) {
        throw HostError(fault.what());
    }
}

// Every argument is decoded before the Base64 of `data`: a missing argument is
// reported as such even when `data` is not valid Base64 either.
Json printRaw(HostServices& services, const Call& call)
{
    const std::string printer = textArgument(call, "printer");
    const std::string& data = textArgument(call, "data");
    const std::string title = textArgument(call, "title");
    return spooledDocumentJson(services.printRaw(printer, dataBytes(data), title));
}

// {"state","reasons","accepting","job_state"}; `job` may be absent or null.
Json printerStatus(HostServices& services, const Call& call)
{
    const std::string printer = textArgument(call, "printer");
    const std::optional<std::string> job = optionalTextArgument(call, "job");
    return spoolerStatusJson(services.printerStatus(printer, job));
}

Json tcpSend(HostServices& services, const Call& call)
{
    const std::string host = textArgument(call, "host");
    const int port = portArgument(call, "port");
    const std::string& data = textArgument(call, "data");
    services.tcpSend(host, port, dataBytes(data));
    return nullptr;
}

// ---- tcp_query ----------------------------------------------------------------

// One member of tcp_query's `end`: absent gives `fallback`.
std::int64_t endMember(const Call& call, const Json& end, const char* key, std::int64_t low, std::int64_t high,
                       std::int64_t fallback)
{
    const auto it = end.find(key);
    if (it == end.end()) return fallback;
    const std::optional<std::int64_t> value = wholeValue(*it, low, high);
    if (!value)
        invalidArgument(call, "end",
                        "`" + std::string(key) + "` expected a whole number from " + std::to_string(low) + " to " +
                            std::to_string(high) + ", found " + describe(*it));
    return *value;
}

// `end` is an object naming one rule, {"byte": 3, "count": 3} or
// {"length": 1}, with "max_bytes" when the answer may be longer than 4096
// bytes; an absent member keeps AnswerEnd's default.
AnswerEnd endArgument(const Call& call)
{
    const Json& end = required(call, "end");
    if (!end.is_object()) invalidArgument(call, "end", "expected an object, found " + describe(end));
    const auto limit = static_cast<std::int64_t>(kTcpMaxAnswerBytes);
    AnswerEnd rule;
    rule.byte = static_cast<int>(endMember(call, end, "byte", -1, 255, rule.byte));
    rule.count = static_cast<int>(endMember(call, end, "count", 0, limit, rule.count));
    rule.length = static_cast<std::size_t>(endMember(call, end, "length", 0, limit, std::int64_t(rule.length)));
    rule.maxBytes = static_cast<std::size_t>(endMember(call, end, "max_bytes", 1, limit, std::int64_t(rule.maxBytes)));
    const std::string problem = answerEndProblem(rule);
    if (!problem.empty()) invalidArgument(call, "end", problem);
    return rule;
}

// The answer's bytes as Base64: status answers hold control bytes.
Json tcpQuery(HostServices& services, const Call& call)
{
    const std::string host = textArgument(call, "host");
    const int port = portArgument(call, "port");
    const std::string& data = textArgument(call, "data");
    const AnswerEnd end = endArgument(call);
    return base64Encode(services.tcpQuery(host, port, dataBytes(data), end));
}

// ---------------------------------------------------------------------------------

// The name is checked before `data` is decoded: a bad name is reported even
// when the Base64 is bad too, as the file service orders its checks.
Json writeFile(HostServices& services, const Call& call)
{
    const std::string dir = textArgument(call, "dir");
    const std::string name = textArgument(call, "name");
    const std::string& data = textArgument(call, "data");
    checkFileName(name);
    return services.writeFile(dir, name, dataBytes(data));
}

Json readFile(HostServices& services, const Call& call)
{
    const std::string dir = textArgument(call, "dir");
    const std::string name = textArgument(call, "name");
    const std::optional<std::string> bytes = services.readFile(dir, name);
    return bytes ? Json(base64Encode(*bytes)) : Json(nullptr);
}

Json fileDigest(HostServices& services, const Call& call)
{
    const std::string dir = textArgument(call, "dir");
    const std::string name = textArgument(call, "name");
    return optionalText(services.fileDigest(dir, name));
}

Json checkDir(HostServices& services, const Call& call)
{
    const DirCheck check = services.checkDir(textArgument(call, "dir"));
    Json answer = Json::object();
    answer["exists"] = check.exists;
    answer["writable"] = check.writable;
    answer["error"] = optionalText(check.error);
    return answer;
}

Json stateRead(HostServices& services, const Call& call)
{
    return optionalText(services.stateRead(textArgument(call, "name")));
}

Json stateWrite(HostServices& services, const Call& call)
{
    const std::string name = textArgument(call, "name");
    const std::string& text = textArgument(call, "text");
    services.stateWrite(name, text);
    return nullptr;
}

Json secretGet(HostServices& services, const Call&) { return optionalText(services.secretGet()); }

Json secretSet(HostServices& services, const Call& call)
{
    services.secretSet(optionalTextArgument(call, "value"));
    return nullptr;
}

Json openPath(HostServices& services, const Call& call)
{
    services.openPath(textArgument(call, "path"));
    return nullptr;
}

Json reveal(HostServices& services, const Call& call)
{
    services.reveal(textArgument(call, "path"));
    return nullptr;
}

Json openSupport(HostServices& services, const Call& call)
{
    const std::string wa = textArgument(call, "wa");
    const std::string text = textArgument(call, "text");
    services.openSupport(wa, text);
    return nullptr;
}

using Handler = Json (*)(HostServices&, const Call&);

// The fourteen host commands, file_digest, which compares machine files of
// any size without reading them whole, tcp_query, which asks a network
// printer for its status, and printer_status, which asks the print service.
constexpr std::array<std::pair<std::string_view, Handler>, 17> kCommands = {{
    {"host_info", hostInfo},
    {"list_printers", listPrinters},
    {"print_raw", printRaw},
    {"printer_status", printerStatus},
    {"tcp_send", tcpSend},
    {"tcp_query", tcpQuery},
    {"write_file", writeFile},
    {"read_file", readFile},
    {"file_digest", fileDigest},
    {"check_dir", checkDir},
    {"state_read", stateRead},
    {"state_write", stateWrite},
    {"secret_get", secretGet},
    {"secret_set", secretSet},
    {"open_path", openPath},
    {"reveal", reveal},
    {"open_support", openSupport},
}};

Handler findHandler(const std::string& name)
{
    for (const auto& [command, handler] : kCommands) {
        if (command == name) return handler;
    }
    throw HostError("unknown command `" + name + "`");
}

} // namespace

Json dispatch(HostServices& services, const std::string& name, const Json& arguments)
{
    const Handler handler = findHandler(name);
    if (!arguments.is_object() && !arguments.is_null())
        throw HostError("invalid args for command `" + name + "`: expected an object, found " +
                        std::string(arguments.type_name()));
    return handler(services, Call{name, arguments});
}

Json failureAnswer(const std::exception& failure)
{
    Json answer = Json::object();
    answer["error"] = failure.what();
    const auto* hostError = dynamic_cast<const HostError*>(&failure);
    if (hostError && hostError->kind() == FailureKind::PartlySent) answer["kind"] = kPartlySentKind;
    if (hostError && hostError->kind() == FailureKind::Stopped) answer["kind"] = kStoppedKind;
    if (hostError && hostError->kind() == FailureKind::NotAnswering) answer["kind"] = kNotAnsweringKind;
    return answer;
}

} // namespace kamuro::host
