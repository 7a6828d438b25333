#pragma once
// The host command layer: one named command with its JSON arguments in, the
// JSON answer or one error text out. It decodes the arguments by key, turns
// `data` arguments from Base64 into bytes, calls the one HostServices member
// that serves the command and encodes what it returns.

#include <nlohmann/json.hpp>

#include <string>

#include "host/host_services.h"

namespace kamuro::host {

// Runs the command `name` and returns its answer: texts as strings, an absent
// value as null, records as objects with their fields in declaration order,
// read_file's and tcp_query's bytes as Base64, null for commands that answer
// nothing.
//
// `arguments` must be an object (null counts as an object without members, so
// a command without arguments may omit them); members no command reads are
// ignored. Every failure is a HostError whose message is the answer's text:
//   - "unknown command `{name}`"
//   - "invalid args for command `{name}`: expected an object, found {type}"
//   - "invalid args `{key}` for command `{name}`: {reason}" for a missing or
//     mistyped argument, or for a file, folder, printer or host name that
//     holds U+0000; the service is not called
//   - "bad file name: {name}" for write_file's name, checked before `data`
//     is decoded; the service is not called
//   - the Base64 decoder's text for a `data` argument that is not valid Base64;
//     the service is not called
//   - the service's own HostError, passed through unchanged.
// Exceptions other than HostError from a service propagate as they are.
nlohmann::ordered_json dispatch(HostServices& services, const std::string& name,
                                const nlohmann::ordered_json& arguments);

// The "kind" of a failure answer that is more than its text (host/host_error.h).
inline constexpr const char* kPartlySentKind = "partly_sent";
inline constexpr const char* kStoppedKind = "stopped";
inline constexpr const char* kNotAnsweringKind = "not_answering"; // tcp_query: connected, no answer in time

// A failed command as it crosses to the caller: {"error": text}, plus
// "kind" when the failure is a HostError of a kind other than Failed.
nlohmann::ordered_json failureAnswer(const std::exception& failure);

} // namespace kamuro::host
