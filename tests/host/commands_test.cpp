#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/host_error.h"
#include "host/host_services.h"

namespace kamuro::host {
namespace {

using Json = nlohmann::ordered_json;

// Records every call as "member|argument|…" (bytes as they arrive, already
// decoded; a NUL written as "\0") and answers from its members; `failure`
// makes every call throw.
class FakeServices : public HostServices {
public:
    std::vector<std::string> calls;
    std::optional<std::string> failure;
    HostInfo hostInfo{"WS-7", "linux", "1.2.3", "/home/u/Documents"};
    std::vector<std::string> printers{"Xprinter XP-365B", "Microsoft Print to PDF"};
    std::optional<std::string> fileBytes = std::string("\x00\xff\n", 3);
    std::optional<std::string> fileDigestText = std::string("0f1e");
    DirCheck dirCheck{true, false, "Permission denied (os error 13)"};
    std::optional<std::string> stateText = "{\"a\":1}";
    std::optional<std::string> secret = "s3cret";
    std::string queryAnswer = std::string("\x00\x80", 2);
    SpoolerStatus spoolerStatus{"stopped", {"paused", "media-empty-error"}, false, "held"};

    HostInfo info() override { return record({"info"}), hostInfo; }
    std::vector<std::string> listPrinters() override { return record({"listPrinters"}), printers; }
    SpooledDocument printRaw(const std::string& printer, const std::string& bytes, const std::string& title) override
    {
        return record({"printRaw", printer, bytes, title}), SpooledDocument{"RAW", "31"};
    }
    SpoolerStatus printerStatus(const std::string& printer, const std::optional<std::string>& jobId) override
    {
        return record({"printerStatus", printer, jobId.value_or("(none)")}), spoolerStatus;
    }
    void tcpSend(const std::string& host, int port, const std::string& bytes) override
    {
        record({"tcpSend", host, std::to_string(port), bytes});
    }
    std::string tcpQuery(const std::string& host, int port, const std::string& query, const AnswerEnd& end) override
    {
        const std::string rule = std::to_string(end.byte) + "/" + std::to_string(end.count) + "/" +
                                 std::to_string(end.length) + "/" + std::to_string(end.maxBytes);
        return record({"tcpQuery", host, std::to_string(port), query, rule}), queryAnswer;
    }
    std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes) override
    {
        return record({"writeFile", dir, name, bytes}), dir + "/" + name;
    }
    std::optional<std::string> readFile(const std::string& dir, const std::string& name) override
    {
        return record({"readFile", dir, name}), fileBytes;
    }
    std::optional<std::string> fileDigest(const std::string& dir, const std::string& name) override
    {
        return record({"fileDigest", dir, name}), fileDigestText;
    }
    DirCheck checkDir(const std::string& dir) override { return record({"checkDir", dir}), dirCheck; }
    std::optional<std::string> stateRead(const std::string& name) override
    {
        return record({"stateRead", name}), stateText;
    }
    void stateWrite(const std::string& name, const std::string& text) override { record({"stateWrite", name, text}); }
    std::optional<std::string> secretGet() override { return record({"secretGet"}), secret; }
    void secretSet(const std::optional<std::string>& value) override
    {
        record({"secretSet", value ? "text " + *value : "delete"});
    }
    void openPath(const std::string& path) override { record({"openPath", path}); }
    void reveal(const std::string& path) override { record({"reveal", path}); }
    void openSupport(const std::string& wa, const std::string& text) override { record({"openSupport", wa, text}); }

private:
    void record(const std::vector<std::string>& parts)
    {
        std::string call;
        for (const std::string& part : parts) {
            call += call.empty() ? "" : "|";
            for (const char c : part) call += c == '\0' ? std::string("\\0") : std::string(1, c);
        }
        calls.push_back(call);
        if (failure) throw HostError(*failure);
    }
};

// The answer's JSON text, or "error: " and the failure's text.
std::string run(FakeServices& services, const std::string& name, const Json& arguments)
{
    try {
        return dispatch(services, name, arguments).dump();
    } catch (const HostError& e) {
        return std::string("error: ") + e.what();
    }
}

std::string run(FakeServices& services, const std::string& name, const char* arguments)
{
    return run(services, name, Json::parse(arguments));
}

TEST(Commands, DecodeArgumentsAndEncodeAnswers)
{
    struct Case {
        const char* name;
        const char* arguments;
        const char* call;
        const char* answer;
    };
    const Case kCases[] = {
        {"host_info", "{}", "info", R"({"host":"WS-7","os":"linux","version":"1.2.3","docs":"/home/u/Documents"})"},
        {"host_info", "null", "info", R"({"host":"WS-7","os":"linux","version":"1.2.3","docs":"/home/u/Documents"})"},
        {"list_printers", "{}", "listPrinters", R"(["Xprinter XP-365B","Microsoft Print to PDF"])"},
        {"print_raw", R"({"printer":"Xprinter XP-365B","data":"XlhB","title":"Деталь 1"})",
         "printRaw|Xprinter XP-365B|^XA|Деталь 1", R"({"type":"RAW","job":"31"})"},
        {"printer_status", R"({"printer":"Zebra ZD421","job":"17"})", "printerStatus|Zebra ZD421|17",
         R"({"state":"stopped","reasons":["paused","media-empty-error"],"accepting":false,"job_state":"held"})"},
        {"printer_status", R"({"printer":"Zebra","job":null})", "printerStatus|Zebra|(none)",
         R"({"state":"stopped","reasons":["paused","media-empty-error"],"accepting":false,"job_state":"held"})"},
        {"printer_status", R"({"printer":"Zebra"})", "printerStatus|Zebra|(none)",
         R"({"state":"stopped","reasons":["paused","media-empty-error"],"accepting":false,"job_state":"held"})"},
        {"tcp_send", R"({"host":"10.0.0.5","port":9100,"data":"XlhB"})", "tcpSend|10.0.0.5|9100|^XA", "null"},
        {"tcp_send", R"({"host":"h","port":0,"data":"XlhB"})", "tcpSend|h|0|^XA", "null"},
        {"tcp_send", R"({"host":"h","port":65535,"data":"XlhB"})", "tcpSend|h|65535|^XA", "null"},
        {"tcp_send", R"({"host":"h","port":9100.0,"data":"XlhB"})", "tcpSend|h|9100|^XA", "null"},
        // tcp_query: the end rule's absent members keep their defaults; the
        // answer is Base64, as it holds control bytes.
        {"tcp_query", R"({"host":"10.0.0.5","port":9100,"data":"fkhT","end":{"byte":3,"count":3}})",
         "tcpQuery|10.0.0.5|9100|~HS|3/3/0/4096", R"("AIA=")"},
        {"tcp_query", R"({"host":"h","port":6101,"data":"G2E/","end":{"length":1,"max_bytes":1}})",
         "tcpQuery|h|6101|\x1b"
         "a?|-1/0/1/1",
         R"("AIA=")"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"","end":{"byte":-1,"count":0,"length":4,"max_bytes":65536}})",
         "tcpQuery|h|9100||-1/0/4/65536", R"("AIA=")"},
        {"write_file", R"({"dir":"/srv/cnc","name":"a.nc","data":"RzAgWDA="})", "writeFile|/srv/cnc|a.nc|G0 X0",
         R"("/srv/cnc/a.nc")"},
        {"write_file", R"({"dir":"/srv/cnc","name":"empty.nc","data":""})", "writeFile|/srv/cnc|empty.nc|",
         R"("/srv/cnc/empty.nc")"},
        {"read_file", R"({"dir":"/srv/cnc","name":"a.nc"})", "readFile|/srv/cnc|a.nc", R"("AP8K")"},
        {"file_digest", R"({"dir":"/srv/cnc","name":"a.nc"})", "fileDigest|/srv/cnc|a.nc", R"("0f1e")"},
        {"check_dir", R"({"dir":"/mnt/share"})", "checkDir|/mnt/share",
         R"j({"exists":true,"writable":false,"error":"Permission denied (os error 13)"})j"},
        {"state_read", R"({"name":"settings"})", "stateRead|settings", R"("{\"a\":1}")"},
        {"state_write", R"({"name":"settings","text":"{}"})", "stateWrite|settings|{}", "null"},
        {"secret_get", "{}", "secretGet", R"("s3cret")"},
        {"secret_set", R"({"value":"k-1"})", "secretSet|text k-1", "null"},
        {"secret_set", R"({"value":""})", "secretSet|text ", "null"},
        {"secret_set", R"({"value":null})", "secretSet|delete", "null"},
        {"secret_set", "{}", "secretSet|delete", "null"},
        {"open_path", R"({"path":"/srv/cnc/a.pdf"})", "openPath|/srv/cnc/a.pdf", "null"},
        {"open_path", R"({"path":"/x","unused":[1,2]})", "openPath|/x", "null"},
        {"reveal", R"({"path":"/srv/cnc/a.nc"})", "reveal|/srv/cnc/a.nc", "null"},
        {"open_support", R"({"wa":"79990000000","text":"Помогите"})", "openSupport|79990000000|Помогите", "null"},
        // U+0000 is refused only in names; other texts carry it through.
        {"print_raw", R"({"printer":"p","data":"XlhB","title":"a\u0000b"})", "printRaw|p|^XA|a\\0b",
         R"({"type":"RAW","job":"31"})"},
        {"state_write", R"({"name":"s","text":"\"a\u0000b\""})", "stateWrite|s|\"a\\0b\"", "null"},
        {"secret_set", R"({"value":"k\u0000"})", "secretSet|text k\\0", "null"},
        {"open_support", R"({"wa":"7999","text":"a\u0000b"})", "openSupport|7999|a\\0b", "null"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
        FakeServices services;
        EXPECT_EQ(run(services, c.name, c.arguments), c.answer);
        EXPECT_EQ(services.calls, std::vector<std::string>{c.call});
    }
}

TEST(Commands, TakeAPortBuiltInMemory)
{
    FakeServices services;
    const Json arguments = {{"host", "printer.local"}, {"port", 9100}, {"data", "XlhB"}};
    ASSERT_TRUE(arguments["port"].is_number_integer());
    EXPECT_EQ(run(services, "tcp_send", arguments), "null");
    EXPECT_EQ(services.calls, std::vector<std::string>{"tcpSend|printer.local|9100|^XA"});
}

TEST(Commands, AnswerNullForAbsentValuesAndEmptyTextForAnEmptyFile)
{
    FakeServices services;
    services.fileBytes = std::nullopt;
    services.stateText = std::nullopt;
    services.secret = std::nullopt;
    services.dirCheck = DirCheck{true, true, std::nullopt};
    EXPECT_EQ(run(services, "read_file", R"({"dir":"d","name":"missing.nc"})"), "null");
    EXPECT_EQ(run(services, "state_read", R"({"name":"never"})"), "null");
    EXPECT_EQ(run(services, "secret_get", "{}"), "null");
    EXPECT_EQ(run(services, "check_dir", R"({"dir":"d"})"), R"({"exists":true,"writable":true,"error":null})");

    services.fileBytes = "";
    EXPECT_EQ(run(services, "read_file", R"({"dir":"d","name":"empty.nc"})"), R"("")");
    services.stateText = "";
    EXPECT_EQ(run(services, "state_read", R"({"name":"blank"})"), R"("")");
}

TEST(Commands, KeepTheFieldOrderOfRecords)
{
    FakeServices services;
    const Json info = dispatch(services, "host_info", Json::object());
    std::vector<std::string> keys;
    for (const auto& item : info.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"host", "os", "version", "docs"}));

    const Json check = dispatch(services, "check_dir", Json{{"dir", "d"}});
    keys.clear();
    for (const auto& item : check.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"exists", "writable", "error"}));
}

TEST(Commands, RefuseMissingOrMistypedArgumentsWithoutCallingTheService)
{
    struct Case {
        const char* name;
        const char* arguments;
        const char* error;
    };
    const Case kCases[] = {
        {"write_file", R"({"dir":"/srv","name":"a.nc"})",
         "invalid args `data` for command `write_file`: missing field `data`"},
        {"tcp_send", R"({"host":"h","port":70000,"data":"XlhB"})",
         "invalid args `port` for command `tcp_send`: expected a whole number from 0 to 65535, found 70000"},
        {"tcp_send", R"({"host":"h","port":65536,"data":"XlhB"})",
         "invalid args `port` for command `tcp_send`: expected a whole number from 0 to 65535, found 65536"},
        {"tcp_send", R"({"host":"h","port":-1,"data":"XlhB"})",
         "invalid args `port` for command `tcp_send`: expected a whole number from 0 to 65535, found -1"},
        {"tcp_send", R"({"host":"h","port":1.5,"data":"XlhB"})",
         "invalid args `port` for command `tcp_send`: expected a whole number from 0 to 65535, found 1.5"},
        {"tcp_send", R"({"host":"h","port":"9100","data":"XlhB"})",
         "invalid args `port` for command `tcp_send`: expected a whole number from 0 to 65535, found string"},
        {"tcp_send", R"({"host":"h","port":null,"data":"XlhB"})",
         "invalid args `port` for command `tcp_send`: expected a whole number from 0 to 65535, found null"},
        {"tcp_send", R"({"host":"h","port":true,"data":"XlhB"})",
         "invalid args `port` for command `tcp_send`: expected a whole number from 0 to 65535, found boolean"},
        {"tcp_send", R"({"host":"h","data":"XlhB"})",
         "invalid args `port` for command `tcp_send`: missing field `port`"},
        {"tcp_send", R"({"port":9100,"data":"XlhB"})",
         "invalid args `host` for command `tcp_send`: missing field `host`"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"fkhT"})",
         "invalid args `end` for command `tcp_query`: missing field `end`"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"fkhT","end":3})",
         "invalid args `end` for command `tcp_query`: expected an object, found 3"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"fkhT","end":{}})",
         "invalid args `end` for command `tcp_query`: give `byte` and `count`, or `length`"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"fkhT","end":{"byte":256,"count":1}})",
         "invalid args `end` for command `tcp_query`: `byte` expected a whole number from -1 to 255, found 256"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"fkhT","end":{"byte":3}})",
         "invalid args `end` for command `tcp_query`: `count` must be at least 1"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"fkhT","end":{"count":3}})",
         "invalid args `end` for command `tcp_query`: `byte` must be from 0 to 255"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"fkhT","end":{"byte":3,"count":3,"length":2}})",
         "invalid args `end` for command `tcp_query`: give `byte` and `count`, or `length`, not both"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"fkhT","end":{"length":5,"max_bytes":4}})",
         "invalid args `end` for command `tcp_query`: `length` must not exceed `max_bytes`"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"fkhT","end":{"length":1,"max_bytes":0}})",
         "invalid args `end` for command `tcp_query`: `max_bytes` expected a whole number from 1 to 65536, found 0"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"fkhT","end":{"length":"1"}})",
         "invalid args `end` for command `tcp_query`: `length` expected a whole number from 0 to 65536, found string"},
        {"tcp_query", R"({"host":"h","port":70000,"data":"fkhT","end":{"length":1}})",
         "invalid args `port` for command `tcp_query`: expected a whole number from 0 to 65535, found 70000"},
        {"tcp_query", R"({"host":"h\u0000x","port":9100,"data":"fkhT","end":{"length":1}})",
         "invalid args `host` for command `tcp_query`: a name cannot hold the character U+0000"},
        {"print_raw", R"({"printer":5,"data":"XlhB","title":"t"})",
         "invalid args `printer` for command `print_raw`: expected a string, found 5"},
        {"print_raw", R"({"printer":"p","data":null,"title":"t"})",
         "invalid args `data` for command `print_raw`: expected a string, found null"},
        // Arguments are decoded before the Base64 of `data`.
        {"print_raw", R"({"printer":"p","data":"Zm9-"})",
         "invalid args `title` for command `print_raw`: missing field `title`"},
        // write_file checks its name before it decodes `data`.
        {"write_file", R"({"dir":"d","name":"../x","data":"Zm9-"})", "bad file name: ../x"},
        {"write_file", R"({"dir":"d","name":".x","data":"XlhB"})", "bad file name: .x"},
        // A name holding U+0000 would reach the system cut at the NUL: run.sh
        // would be opened as the PDF, x.exe started by the shell.
        {"open_path", R"({"path":"/srv/run.sh\u0000.pdf"})",
         "invalid args `path` for command `open_path`: a name cannot hold the character U+0000"},
        {"open_path", R"({"path":"C:\\x.exe\u0000.pdf"})",
         "invalid args `path` for command `open_path`: a name cannot hold the character U+0000"},
        {"reveal", R"({"path":"\u0000"})",
         "invalid args `path` for command `reveal`: a name cannot hold the character U+0000"},
        {"write_file", R"({"dir":"/srv\u0000/etc","name":"a.nc","data":"XlhB"})",
         "invalid args `dir` for command `write_file`: a name cannot hold the character U+0000"},
        {"write_file", R"({"dir":"/srv","name":"a\u0000.nc","data":"Zm9-"})",
         "invalid args `name` for command `write_file`: a name cannot hold the character U+0000"},
        {"read_file", R"({"dir":"/srv\u0000x","name":"a.nc"})",
         "invalid args `dir` for command `read_file`: a name cannot hold the character U+0000"},
        {"read_file", R"({"dir":"/srv","name":"a.nc\u0000"})",
         "invalid args `name` for command `read_file`: a name cannot hold the character U+0000"},
        {"check_dir", R"({"dir":"/tmp\u0000/x"})",
         "invalid args `dir` for command `check_dir`: a name cannot hold the character U+0000"},
        {"print_raw", R"({"printer":"Xprinter\u0000x","data":"XlhB","title":"t"})",
         "invalid args `printer` for command `print_raw`: a name cannot hold the character U+0000"},
        {"printer_status", R"({"printer":"Xprinter\u0000x"})",
         "invalid args `printer` for command `printer_status`: a name cannot hold the character U+0000"},
        {"printer_status", R"({"job":"3"})",
         "invalid args `printer` for command `printer_status`: missing field `printer`"},
        {"printer_status", R"({"printer":"p","job":3})",
         "invalid args `job` for command `printer_status`: expected a string or null, found 3"},
        {"tcp_send", R"({"host":"127.0.0.1\u0000.evil","port":9100,"data":"XlhB"})",
         "invalid args `host` for command `tcp_send`: a name cannot hold the character U+0000"},
        {"state_read", R"({"name":"settings\u0000"})",
         "invalid args `name` for command `state_read`: a name cannot hold the character U+0000"},
        {"state_write", R"({"name":"\u0000settings","text":"{}"})",
         "invalid args `name` for command `state_write`: a name cannot hold the character U+0000"},
        {"read_file", R"({"dir":"d","name":["a"]})",
         "invalid args `name` for command `read_file`: expected a string, found array"},
        {"check_dir", "{}", "invalid args `dir` for command `check_dir`: missing field `dir`"},
        {"state_read", R"({"Name":"settings"})", "invalid args `name` for command `state_read`: missing field `name`"},
        {"state_write", R"({"name":"s","text":{"a":1}})",
         "invalid args `text` for command `state_write`: expected a string, found object"},
        {"secret_set", R"({"value":42})",
         "invalid args `value` for command `secret_set`: expected a string or null, found 42"},
        {"open_path", "{}", "invalid args `path` for command `open_path`: missing field `path`"},
        {"reveal", R"({"path":false})", "invalid args `path` for command `reveal`: expected a string, found boolean"},
        {"open_support", R"({"text":"hi"})", "invalid args `wa` for command `open_support`: missing field `wa`"},
        {"open_support", "null", "invalid args `wa` for command `open_support`: missing field `wa`"},
        {"open_path", R"(["/x"])", "invalid args for command `open_path`: expected an object, found array"},
        {"host_info", R"("x")", "invalid args for command `host_info`: expected an object, found string"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
        FakeServices services;
        EXPECT_EQ(run(services, c.name, c.arguments), std::string("error: ") + c.error);
        EXPECT_TRUE(services.calls.empty());
    }
}

TEST(Commands, FailWithTheDecodersTextForInvalidBase64)
{
    struct Case {
        const char* name;
        const char* arguments;
        const char* error;
    };
    const Case kCases[] = {
        {"write_file", R"({"dir":"d","name":"a","data":"Zm9-"})", "Invalid symbol 45, offset 3."},
        {"write_file", R"({"dir":"d","name":"a","data":"Zm9"})", "Invalid input length."},
        {"print_raw", R"({"printer":"p","data":"Zh==","title":"t"})", "Invalid last symbol 104, offset 1."},
        {"tcp_send", R"({"host":"h","port":9100,"data":"Zg=A"})", "Invalid padding."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
        FakeServices services;
        EXPECT_EQ(run(services, c.name, c.arguments), std::string("error: ") + c.error);
        EXPECT_TRUE(services.calls.empty());
    }
}

TEST(Commands, RefuseAnUnknownName)
{
    const char* const kNames[] = {"print", "", "Host_Info", "hostInfo", "host_info "};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        FakeServices services;
        EXPECT_EQ(run(services, name, "{}"), std::string("error: unknown command `") + name + "`");
        EXPECT_EQ(run(services, name, "[1]"), std::string("error: unknown command `") + name + "`");
        EXPECT_TRUE(services.calls.empty());
    }
}

TEST(Commands, PassAServicesErrorTextThroughUnchanged)
{
    struct Case {
        const char* name;
        const char* arguments;
        const char* call;
    };
    const Case kCases[] = {
        {"print_raw", R"({"printer":"Nope","data":"XlhB","title":"t"})", "printRaw|Nope|^XA|t"},
        {"printer_status", R"({"printer":"Nope","job":"x"})", "printerStatus|Nope|x"},
        {"write_file", R"({"dir":"/нет","name":"a.nc","data":""})", "writeFile|/нет|a.nc|"},
        {"tcp_send", R"({"host":"h","port":9100,"data":"XlhB"})", "tcpSend|h|9100|^XA"},
        {"tcp_query", R"({"host":"h","port":9100,"data":"XlhB","end":{"length":1}})",
         "tcpQuery|h|9100|^XA|-1/0/1/4096"},
        {"secret_get", "{}", "secretGet"},
        {"host_info", "{}", "info"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeServices services;
        services.failure = "принтер «Nope» не найден: Connection refused (os error 111)";
        EXPECT_EQ(run(services, c.name, c.arguments), "error: " + *services.failure);
        EXPECT_EQ(services.calls, std::vector<std::string>{c.call});
    }
}

} // namespace
} // namespace kamuro::host
