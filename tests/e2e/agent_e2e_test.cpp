// The agent process against portal-sim, end to end on 127.0.0.1.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/base64.h"
#include "tests/e2e/stand.h"
#include "tests/support/print_peers.h"
#include "tools/printer_sim/printer_sim.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;

Json layout(const std::string& code)
{
    return {{"w", 58},
            {"h", 40},
            {"prims", {{{"t", "text"}, {"x", 2}, {"y", 30}, {"s", "Деталь " + code}, {"size", 4}}}},
            {"codes", {{"bar", {{"x", 2}, {"y", 4}, {"w", 40}, {"h", 10}, {"module", 0.3}, {"data", code}}}}}};
}

Json labelJob(const std::string& id, const std::string& target)
{
    return {
        {"id", id},         {"kind", "labels"},
        {"target", target}, {"title", "Заказ 12"},
        {"by", "e2e"},      {"payload", {{"layouts", {layout("0012x001x1"), layout("0012x001x2")}}, {"copies", 1}}}};
}

Json filesJob(const std::string& id, const std::vector<std::pair<std::string, std::string>>& files)
{
    Json list = Json::array();
    for (const auto& [name, bytes] : files) list.push_back({{"name", name}, {"data", base64Encode(bytes)}});
    return {{"id", id},        {"kind", "files"},
            {"target", "cnc"}, {"title", "Программы"},
            {"by", "e2e"},     {"payload", {{"files", list}}}};
}

// The printer file the agent kept for a job's preview.
std::string keptPrinterFile(Stand& stand, const std::string& jobId)
{
    const Json prints = Json::parse(readFile(stand.folder("agent-data") / "prints.json"));
    return base64Decode(prints.at(jobId).get<std::string>());
}

void configure(Stand& stand, const Json& config)
{
    stand.post("/admin/devices/" + stand.deviceId(), {{"config", config}});
}

TEST(AgentEndToEnd, PairsPollsAndReportsResults)
{
    Stand stand;
    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));

    const auto pairing = stand.requests("api/device/pair").at(0);
    EXPECT_EQ(pairing["json"]["code"], "123456");
    std::vector<std::string> keys;
    for (const auto& [key, value] : pairing["json"].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"code", "host", "os", "version"}));
    EXPECT_EQ(pairing["json"]["version"], "0.10.0");
    EXPECT_EQ(pairing["headers"]["content-type"], "application/json");
    EXPECT_FALSE(pairing["headers"].contains("authorization"));

    configure(stand, {{"machines", {{{"id", "cnc"}, {"name", "ЧПУ"}, {"folder", stand.folder("cnc").string()}}}}});
    const std::string id = stand.addJob(filesJob("F1", {{"0012x001.nc", "G0 X0 Y0\n"}}));
    const Json result = stand.waitForResult(id);
    ASSERT_FALSE(result.is_null());
    EXPECT_EQ(result["result"]["ok"], true);
    EXPECT_EQ(result["result"]["detail"], (stand.folder("cnc") / "0012x001.nc").string());
    EXPECT_EQ(readFile(stand.folder("cnc") / "0012x001.nc"), "G0 X0 Y0\n");

    const auto polls = stand.requests("api/device/poll");
    ASSERT_GE(polls.size(), 3u);
    EXPECT_EQ(polls[0]["json"]["wait"], 0);
    EXPECT_EQ(polls[1]["json"]["wait"], 25);
    EXPECT_TRUE(polls[1]["headers"]["authorization"].get<std::string>().rfind("Device dev-", 0) == 0);
    // Reported once, acknowledged, then no more.
    int reported = 0;
    for (const auto& poll : stand.requests("api/device/poll")) reported += int(poll["json"]["done"].size());
    EXPECT_EQ(reported, 1);
}

TEST(AgentEndToEnd, LabelJobsReachEveryKindOfPrinter)
{
    Stand stand;
    printer_sim::PrinterSim network(PrinterLanguage::Tspl, printer_sim::PrinterState::Ready);
    const int networkPort = network.start();
    LoopbackListener spooled;
    RawQueue queue("kamuro-e2e-" + std::to_string(::getpid()), spooled.port());
    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));
    Json printers = {
        {{"id", "dir"},
         {"name", "Папка"},
         {"conn", {{"kind", "file"}, {"target", stand.folder("labels").string()}}},
         {"profile", {{"lang", "zpl"}}}},
        loopbackPrinter("net", "Сеть", networkPort, {{"lang", "tspl"}, {"dpi", 300}}),
        {{"id", "pdf"}, {"name", "PDF"}, {"conn", {{"kind", "pdf"}, {"target", stand.folder("pdf").string()}}}},
        {{"id", "cups"},
         {"name", "Спулер"},
         {"conn", {{"kind", "windows"}, {"target", queue.name()}}},
         {"profile", {{"lang", "ezpl"}}}}};
    configure(stand, {{"printers", printers}});

    stand.addJob(labelJob("L-dir", "dir"));
    ASSERT_FALSE(stand.waitForResult("L-dir").is_null());
    const auto file = stand.folder("labels") / "Заказ 12-L-dir.zpl";
    EXPECT_EQ(readFile(file), keptPrinterFile(stand, "L-dir"));
    EXPECT_EQ(stand.waitForResult("L-dir")["result"]["detail"], "2 этикетки (ZPL, 203 dpi) → файл " + file.string());

    stand.addJob(labelJob("L-net", "net"));
    const Json net = stand.waitForResult("L-net");
    EXPECT_EQ(net["result"]["detail"], "2 этикетки (TSPL, 300 dpi) → 127.0.0.1:" + std::to_string(networkPort));
    // Asked how it is before and after; the job came on a connection of its
    // own, read to its end.
    const auto jobRead = [](const printer_sim::SimSnapshot& sim) {
        for (const auto& connection : sim.connections)
            if (connection.statusQueries == 0 && connection.end == printer_sim::ConnectionEnd::ClosedByPeer)
                return true;
        return false;
    };
    ASSERT_TRUE(network.waitUntil(jobRead, 30s));
    const printer_sim::SimSnapshot seen = network.snapshot();
    EXPECT_EQ(seen.statusQueries, 2);
    std::string received;
    for (const auto& connection : seen.connections)
        if (connection.statusQueries == 0) received += connection.bytes;
    EXPECT_EQ(received, keptPrinterFile(stand, "L-net")) << "the bytes sent are the file kept for preview";

    stand.addJob(labelJob("L-pdf", "pdf"));
    const Json pdf = stand.waitForResult("L-pdf");
    const auto document = stand.folder("pdf") / "Заказ 12-L-pdf.pdf";
    EXPECT_EQ(pdf["result"]["detail"], "PDF: " + document.string() + " — открыт для печати");
    EXPECT_EQ(runCommand("qpdf --check '" + document.string() + "'").status, 0);
    EXPECT_EQ(readFile(stand.root() / "opened.txt"), document.string() + "\n");

    if (!queue.error().empty()) GTEST_SKIP() << "CUPS raw queue unavailable: " << queue.error();
    stand.addJob(labelJob("L-cups", "cups"));
    const auto spooledBytes = spooled.receiveOne(60s);
    ASSERT_TRUE(spooledBytes);
    EXPECT_EQ(stand.waitForResult("L-cups")["result"]["detail"],
              "2 этикетки (EZPL, 203 dpi) → «" + queue.name() + "» (RAW)");
    EXPECT_EQ(*spooledBytes, keptPrinterFile(stand, "L-cups"));
}

TEST(AgentEndToEnd, ForeignFileIsKeptOrReplacedAsTheUserSays)
{
    Stand stand;
    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));
    const auto cnc = stand.folder("cnc");
    configure(stand, {{"machines", {{{"id", "cnc"}, {"name", "ЧПУ"}, {"folder", cnc.string()}}}}});
    {
        std::ofstream(cnc / "a.nc") << "colleague's program";
    }

    stand.addJob(filesJob("F1", {{"a.nc", "ours 1"}, {"b.nc", "new"}}));
    const Json first = stand.waitForResult("F1");
    EXPECT_EQ(first["result"]["ok"], false);
    EXPECT_NE(first["result"]["detail"].get<std::string>().find("Остальные 1 записаны."), std::string::npos);
    agent.write("keep F1\n");
    ASSERT_TRUE(agent.waitForLine("keep F1: ok"));
    EXPECT_EQ(readFile(cnc / "a.nc"), "colleague's program");
    EXPECT_EQ(readFile(cnc / "b.nc"), "new");

    stand.addJob(filesJob("F2", {{"a.nc", "ours 2"}}));
    EXPECT_EQ(stand.waitForResult("F2")["result"]["ok"], false);
    agent.write("replace F2\n");
    ASSERT_TRUE(agent.waitForLine("replace F2: ok"));
    const Json repeated = stand.waitForResult("F2-r1");
    ASSERT_FALSE(repeated.is_null());
    EXPECT_EQ(repeated["result"]["ok"], true);
    EXPECT_EQ(readFile(cnc / "a.nc"), "ours 2");
}

// A machine file of ours above read_file's 64 MiB: the next job for that
// name still tells it is ours (its digest is read piece by piece) and
// replaces it, where every later job used to fail "too big".
TEST(AgentEndToEnd, OwnFileAboveSixtyFourMebibytesIsReplaced)
{
    Stand stand;
    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));
    const auto cnc = stand.folder("cnc");
    configure(stand, {{"machines", {{{"id", "cnc"}, {"name", "ЧПУ"}, {"folder", cnc.string()}}}}});
    std::string program((64u << 20) + 1, 'G');
    stand.addJob(filesJob("BIG-1", {{"big.nc", program}}));
    const Json first = stand.waitForResult("BIG-1", 120s);
    ASSERT_FALSE(first.is_null());
    EXPECT_EQ(first["result"]["ok"], true) << first["result"]["detail"];

    program.back() = 'M';
    stand.addJob(filesJob("BIG-2", {{"big.nc", program}}));
    const Json second = stand.waitForResult("BIG-2", 120s);
    ASSERT_FALSE(second.is_null());
    EXPECT_EQ(second["result"]["ok"], true) << second["result"]["detail"];
    EXPECT_EQ(second["result"]["detail"], (cnc / "big.nc").string());
    EXPECT_EQ(readFile(cnc / "big.nc") == program, true);
}

// Answers that broke the agent: it says what is wrong and goes on polling.
TEST(AgentEndToEnd, AHostileAnswerLeavesTheAgentRunning)
{
    Stand stand;
    const std::string deep = std::string(70000, '[') + std::string(70000, ']');
    stand.post("/admin/force", {{"endpoint", "poll"},
                                {"action", "answer"},
                                {"status", 200},
                                {"rawBody", R"({"workspace":{"name":)" + deep + "}}"}});
    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: offline: KAMURO прислал непонятный ответ"))
        << testing::PrintToString(agent.lines());
    ASSERT_TRUE(agent.waitForLine("connection: online"));
    stand.stopAgent();
    ChildProcess& again = stand.startAgent("");
    ASSERT_TRUE(again.waitForLine("connection: online")) << "the state it stored loads";
}

TEST(AgentEndToEnd, ScansWaitWhileThePortalIsDownAndGoInOrder)
{
    Stand stand;
    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));
    configure(stand, {{"station", "saw"},
                      {"machines", {{{"id", "cnc"}, {"name", "ЧПУ"}, {"folder", stand.folder("cnc").string()}}}}});
    // The portal cannot take scans: each attempt is answered 503.
    stand.post("/admin/force", {{"endpoint", "scan"}, {"action", "answer"}, {"status", 503}, {"times", 3}});
    // One after another, as a scanner at the station sends them.
    std::size_t sent = 0;
    for (const char* code : {"0012x001x1", "0012x002x1", "0012x003x1"}) {
        agent.write(std::string("scan ") + code + "\n");
        ASSERT_TRUE(agent.waitForLines("scan ok (queued): Нет связи — скан сохранён, уйдёт сам", ++sent))
            << testing::PrintToString(agent.lines());
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(stand.get("/admin/scans")["scans"].size(), 3u) << "three attempts, all refused";

    // The next successful poll (woken by a job) delivers them, oldest first.
    stand.addJob(filesJob("F1", {}));
    ASSERT_FALSE(stand.waitForResult("F1").is_null());
    Json scans;
    for (int i = 0; i < 200; ++i) {
        scans = stand.get("/admin/scans")["scans"];
        if (scans.size() >= 6) break;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(scans.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scans[3 + i]["status"], 200);
        EXPECT_EQ(scans[3 + i]["scan"]["raw"], scans[i]["scan"]["raw"]);
        EXPECT_EQ(scans[3 + i]["scan"]["clientId"], scans[i]["scan"]["clientId"]);
    }
    EXPECT_EQ(scans[3]["scan"]["raw"], "0012x001x1");
}

TEST(AgentEndToEnd, RepeatAndRevocation)
{
    Stand stand;
    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));
    configure(stand, {{"machines", {{{"id", "cnc"}, {"name", "ЧПУ"}, {"folder", stand.folder("cnc").string()}}}}});
    stand.addJob(filesJob("F1", {{"x.nc", "1"}}));
    ASSERT_FALSE(stand.waitForResult("F1").is_null());
    agent.write("repeat F1\n");
    ASSERT_TRUE(agent.waitForLine("repeat F1: ok"));
    ASSERT_FALSE(stand.waitForResult("F1-r1").is_null()) << testing::PrintToString(agent.lines());

    stand.post("/admin/devices/" + stand.deviceId() + "/revoke");
    ASSERT_TRUE(agent.waitForLine("connection: revoked"));
    agent.signal(SIGTERM);
    EXPECT_EQ(agent.wait(10s), 0);
    const Json link = Json::parse(readFile(stand.folder("agent-data") / "link.json"));
    EXPECT_TRUE(link.is_null());
    EXPECT_FALSE(std::filesystem::exists(stand.folder("agent-data") / "device.key"));
}

// Two agents on one data folder would both carry out a job the portal
// sends again: the second start is refused and the first goes on alone.
TEST(AgentEndToEnd, ASecondAgentOnTheSameDataFolderIsRefused)
{
    Stand stand;
    ChildProcess& first = stand.startAgent();
    ASSERT_TRUE(first.waitForLine("connection: online"));
    ChildProcess second(KAMURO_CEX, {"--headless", "--server", stand.serverUrl()},
                        {{"KAMURO_DATA_DIR", stand.folder("agent-data").string()}});
    EXPECT_EQ(second.wait(20s), 1);
    EXPECT_FALSE(second.sawLine("connection:")) << "the refused copy never polled";

    configure(stand, {{"machines", {{{"id", "cnc"}, {"name", "ЧПУ"}, {"folder", stand.folder("cnc").string()}}}}});
    const std::string id = stand.addJob(filesJob("F2", {{"0012x002.nc", "G0\n"}}));
    const Json result = stand.waitForResult(id);
    ASSERT_FALSE(result.is_null());
    EXPECT_EQ(result["result"]["ok"], true);
}

TEST(AgentEndToEnd, FailedPairingExitsWithTheMessage)
{
    Stand stand;
    ChildProcess agent(KAMURO_CEX, {"--headless", "--server", stand.serverUrl(), "--pair", "000000"},
                       {{"KAMURO_DATA_DIR", stand.folder("agent-data").string()}});
    EXPECT_EQ(agent.wait(20s), 1);
}

TEST(AgentEndToEnd, SelfTestReportsSixLinesAndExitsWithTheFailureCount)
{
    Stand stand;
    const auto folder = stand.folder("selftest");
    ChildProcess good(KAMURO_CEX, {"--selftest", folder.string()});
    EXPECT_EQ(good.wait(60s), 0);
    const auto lines = good.lines();
    ASSERT_EQ(lines.size(), 6u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("dpapi: ok (", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "file: ok " + (folder / "0001x001x1.txt").string() + "\r");
    EXPECT_EQ(lines[2], "bad name refused: true\r");
    EXPECT_EQ(lines[5], "bad: 0");
    EXPECT_EQ(readFile(folder / "0001x001x1.txt"), "selftest");
    EXPECT_TRUE(std::filesystem::exists(folder / "kamuro-selftest.txt"));

    ChildProcess missing(KAMURO_CEX, {"--selftest", (folder / "no-such-folder").string()});
    EXPECT_EQ(missing.wait(60s), 1);
    EXPECT_TRUE(missing.sawLine("bad: 1"));
}

TEST(AgentEndToEnd, WithoutADisplayItSaysHowToRun)
{
    ChildProcess agent(KAMURO_CEX, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(agent.wait(10s), 2);
}

} // namespace
} // namespace kamuro::test
