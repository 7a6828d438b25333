// The host command layer as the window's side calls it: any command name
// with any JSON arguments, one command per line ("NAME JSON"; a line
// without a space is a name alone, arguments that are not JSON are passed
// as a JSON text). Files, the state store and the secret store are the real
// services working in a scratch folder; the spooler, TCP and the desktop
// opener are stubs that only record, so no byte leaves the process.
// Properties:
// - every command answers JSON that can be written out, or fails with a
//   HostError (never another exception) whose text is well-formed UTF-8
//   when the command's name is;
// - what is stored reads back: write_file then read_file gives the same
//   Base64 text and file_digest the SHA-256 of its bytes, state_write then state_read the same text, secret_set then
//   secret_get the same value;
// - answers have their command's shape, and the stubs got exactly the
//   decoded bytes.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base64.h"
#include "core/sha256.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/scratch_folder.h"
#include "host/commands.h"
#include "host/files.h"
#include "host/host_error.h"
#include "host/info.h"
#include "host/store.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace kamuro;
using host::HostError;

// Commands of one input; more only repeats the same work.
constexpr std::size_t kMaxCommands = 64;

// The real file, state and secret services, kept inside the scratch folder.
class ScratchServices : public host::HostServices {
public:
    host::HostInfo info() override { return host::hostInfoService(); }
    std::vector<std::string> listPrinters() override { return {"Склад", "Xprinter"}; }
    host::SpooledDocument printRaw(const std::string& printer, const std::string& bytes,
                                   const std::string& title) override
    {
        printed = {printer, bytes, title};
        return {"RAW", "1"};
    }
    host::SpoolerStatus printerStatus(const std::string&, const std::optional<std::string>& jobId) override
    {
        return {"idle", {}, true, jobId};
    }
    void tcpSend(const std::string& hostName, int port, const std::string& bytes) override
    {
        sent = {hostName, std::to_string(port), bytes};
    }
    // No network here: the question comes back as its answer.
    std::string tcpQuery(const std::string&, int, const std::string& query, const host::AnswerEnd&) override
    {
        return query;
    }
    std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes) override
    {
        return host::writeFileService(inside(dir), name, bytes);
    }
    std::optional<std::string> readFile(const std::string& dir, const std::string& name) override
    {
        return host::readFileService(inside(dir), name);
    }
    std::optional<std::string> fileDigest(const std::string& dir, const std::string& name) override
    {
        return host::fileDigestService(inside(dir), name);
    }
    host::DirCheck checkDir(const std::string& dir) override { return host::checkDirService(inside(dir)); }
    std::optional<std::string> stateRead(const std::string& name) override
    {
        return host::stateReadService(dataDir(), name);
    }
    void stateWrite(const std::string& name, const std::string& text) override
    {
        host::stateWriteService(dataDir(), name, text);
    }
    std::optional<std::string> secretGet() override { return host::secretGetService(dataDir(), kBinding); }
    void secretSet(const std::optional<std::string>& value) override
    {
        host::secretSetService(dataDir(), value, kBinding);
    }
    void openPath(const std::string& path) override { opened = path; }
    void reveal(const std::string& path) override { opened = path; }
    void openSupport(const std::string& wa, const std::string& text) override { opened = host::supportLink(wa, text); }

    std::vector<std::string> printed, sent;
    std::string opened;

private:
    inline static const host::SecretBinding kBinding{"kamuro-fuzz-machine", 1000};

    // A folder inside the scratch folder: ".." anywhere is refused, so no
    // path climbs out of it.
    static std::string inside(const std::string& dir)
    {
        if (dir.find("..") != std::string::npos) throw HostError("scratch folder: no \"..\" in a folder");
        return fuzz::scratchFolder() + "/files/" + dir;
    }
    static std::string dataDir() { return fuzz::scratchFolder() + "/data"; }
};

struct Command {
    std::string name;
    Json arguments;
};

std::vector<Command> commandsOf(std::string_view input)
{
    std::vector<Command> commands;
    while (!input.empty() && commands.size() < kMaxCommands) {
        const std::size_t end = std::min(input.find('\n'), input.size());
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        const std::size_t space = line.find(' ');
        Command command{std::string(line.substr(0, space)), Json()};
        if (space != std::string_view::npos) {
            const std::string_view text = line.substr(space + 1);
            command.arguments = Json::parse(text, nullptr, false);
            if (command.arguments.is_discarded()) command.arguments = std::string(text);
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

// JSON text can hold only well-formed UTF-8: an answer that holds anything
// else cannot cross to the window.
bool writesOut(const Json& answer)
{
    try {
        answer.dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

const Json& argument(const Command& command, const char* key) { return command.arguments.at(key); }

// The command succeeded: its answer has its shape, and what it stored reads back.
void checkAnswer(ScratchServices& services, const Command& command, const Json& answer)
{
    const std::string& name = command.name;
    FUZZ_CHECK(writesOut(answer), answer.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (name == "host_info") {
        FUZZ_CHECK(answer.is_object() && answer.size() == 4, answer.dump());
    } else if (name == "list_printers") {
        FUZZ_CHECK(answer.is_array(), answer.dump());
    } else if (name == "print_raw") {
        const Json document = {{"type", "RAW"}, {"job", "1"}};
        FUZZ_CHECK(answer == document &&
                       services.printed[1] == base64Decode(argument(command, "data").get<std::string>()),
                   answer.dump());
    } else if (name == "printer_status") {
        const Json job = command.arguments.value("job", Json());
        FUZZ_CHECK(answer.is_object() && answer.size() == 4 && answer["job_state"] == job, answer.dump());
    } else if (name == "tcp_send") {
        FUZZ_CHECK(answer.is_null() && services.sent[2] == base64Decode(argument(command, "data").get<std::string>()),
                   answer.dump());
    } else if (name == "tcp_query") {
        // The scratch services echo the question: it comes back as Base64.
        const std::string question = base64Decode(argument(command, "data").get<std::string>());
        FUZZ_CHECK(answer == base64Encode(question), answer.dump());
    } else if (name == "write_file") {
        FUZZ_CHECK(answer.is_string(), answer.dump());
        const Json readBack = host::dispatch(services, "read_file", command.arguments);
        FUZZ_CHECK(readBack == argument(command, "data"), "write_file then read_file: " + readBack.dump());
        const std::string digest = sha256Hex(base64Decode(argument(command, "data").get<std::string>()));
        const Json digestBack = host::dispatch(services, "file_digest", command.arguments);
        FUZZ_CHECK(digestBack == digest, "write_file then file_digest: " + digestBack.dump());
    } else if (name == "file_digest") {
        FUZZ_CHECK(answer.is_null() || (answer.is_string() && answer.get<std::string>().size() == 64), answer.dump());
    } else if (name == "read_file" || name == "state_read" || name == "secret_get") {
        FUZZ_CHECK(answer.is_null() || answer.is_string(), answer.dump());
    } else if (name == "check_dir") {
        FUZZ_CHECK(answer.is_object() && answer["exists"].is_boolean() && answer["writable"].is_boolean(),
                   answer.dump());
    } else if (name == "state_write") {
        const Json readBack = host::dispatch(services, "state_read", command.arguments);
        FUZZ_CHECK(readBack == argument(command, "text"), "state_write then state_read: " + readBack.dump());
    } else if (name == "secret_set") {
        const Json value = command.arguments.is_object() ? command.arguments.value("value", Json()) : Json();
        const Json readBack = host::dispatch(services, "secret_get", Json::object());
        FUZZ_CHECK(readBack == value, "secret_set then secret_get: " + readBack.dump());
    } else {
        FUZZ_CHECK(answer.is_null(), name + " answered " + answer.dump());
    }
}

void run(ScratchServices& services, const Command& command)
{
    Json answer;
    try {
        answer = host::dispatch(services, command.name, command.arguments);
    } catch (const HostError& failure) {
        // The texts quote the command's name, which crosses as JSON text
        // (well-formed) from the window; a shell may pass any bytes.
        FUZZ_CHECK(!fuzz::isUtf8(command.name) || fuzz::isUtf8(failure.what()), failure.what());
        return;
    }
    checkAnswer(services, command, answer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::clearScratchFolder();
    std::filesystem::create_directory(fuzz::scratchFolder() + "/files");
    ScratchServices services;
    for (const Command& command : commandsOf(fuzz::asText(data, size))) run(services, command);
    return 0;
}
