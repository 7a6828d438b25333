// kamuro-tool host COMMAND 'JSON': one host command through the command
// layer with this machine's services; the JSON answer on stdout. With "-" in
// place of the JSON it is read from standard input: a print job's Base64
// easily passes the system's limit for one argument (128 KB on Linux).

#include <iostream>
#include <iterator>

#include "commands.h"
#include "core/json_depth.h"
#include "host/commands.h"
#include "host/host_error.h"
#include "host/native_services.h"

namespace kamuro::tool {

int hostCommand(const std::vector<std::string>& args)
{
    const std::string usage = "kamuro-tool host COMMAND ['JSON' | -]";
    if (args.empty() || args.size() > 2) throw host::HostError("usage: " + usage);
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
    if (args.size() == 2) {
        const std::string text = args[1] == "-" ? std::string(std::istreambuf_iterator<char>(std::cin),
                                                              std::istreambuf_iterator<char>())
                                                : args[1];
        if (!jsonDepthWithin(text))
            throw host::HostError("arguments: not valid JSON: nested deeper than " + std::to_string(kMaxJsonDepth) +
                                  " levels");
        try {
            arguments = nlohmann::ordered_json::parse(text);
        } catch (const nlohmann::json::parse_error& error) {
            // what() starts with the library's "[json.exception.parse_error.N] " tag.
            std::string_view text = error.what();
            throw host::HostError("arguments: not valid JSON: " + std::string(text.substr(text.find("] ") + 2)));
        }
    }
    host::NativeServices services;
    std::cout << host::dispatch(services, args[0], arguments).dump() << "\n";
    return 0;
}

} // namespace kamuro::tool
