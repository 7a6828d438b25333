#pragma once
// What travels between a device and the portal, independent of the HTTP
// library: the request as received, the reply to give, and the four device
// endpoints.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kamuro::portal_sim {

using Json = nlohmann::ordered_json;
using Headers = std::vector<std::pair<std::string, std::string>>;

enum class Endpoint { Pair, Poll, Repeat, Scan };

// "pair", "poll", "repeat", "scan"; and back (none for any other text).
std::string_view endpointName(Endpoint endpoint);
std::optional<Endpoint> endpointFromName(std::string_view name);

// One request as it arrived.
struct Incoming {
    std::string method;
    std::string path;   // percent-decoded
    std::string target; // as sent: raw path and query
    std::string remote; // peer address, without the port
    int remotePort = 0;
    Headers headers;
    std::string body;
};

enum class ReplyMode {
    Answer, // send status and body
    Hang,   // send nothing until the client gives up
    Close,  // drop the connection without an answer
};

struct Reply {
    ReplyMode mode = ReplyMode::Answer;
    int status = 200;
    std::string body; // JSON text, or any text a forced answer carries
};

Reply jsonReply(int status, const Json& body);
// {"error": code}
Reply errorReply(int status, std::string_view code);

// The first value of a header, names compared without case; "" when absent.
std::string headerValue(const Headers& headers, std::string_view name);

// The body as JSON, or none when it is not JSON.
std::optional<Json> parseJson(std::string_view text);

// "%41b%2Fc" -> "Ab/c". A "%" without two hexadecimal digits stays as it is;
// "+" stays "+" (paths, not form data).
std::string percentDecode(std::string_view text);

// The job id of a repeat request, from its raw target
// BASE "api/device/jobs/" ID "/repeat", percent-decoded; "" when the target
// has another shape.
std::string repeatJobId(std::string_view target, std::string_view base);

} // namespace kamuro::portal_sim
