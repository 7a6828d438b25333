// The headless agent asking its network printers how they are: the stand-in
// printer of each language in each state, asked with "status PRINTER" at the
// console. The stand-in builds its answers from the printers' manuals on its
// own, so this also holds the agent's readers to an independent peer.

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "tests/e2e/stand.h"
#include "tools/printer_sim/printer_sim.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;
using printer_sim::PrinterSim;
using printer_sim::PrinterState;

// The console's line for `printerId` once the configuration has reached the
// agent: asked again while the printer is not yet known.
std::string statusLine(ChildProcess& agent, const std::string& printerId)
{
    const std::string begins = "status " + printerId + ": ";
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::size_t before = agent.lines().size();
        agent.write("status " + printerId + "\n");
        if (!agent.waitForLine(begins, 5s)) return "";
        const std::vector<std::string> lines = agent.lines();
        for (std::size_t i = before; i < lines.size(); ++i) {
            if (lines[i].rfind(begins, 0) != 0) continue;
            if (lines[i].find("не найден в настройках") == std::string::npos) return lines[i].substr(begins.size());
        }
        std::this_thread::sleep_for(200ms);
    }
    return "";
}

TEST(PrinterStatusConsole, EachLanguageAndStateOfTheStandInIsToldInWords)
{
    struct Case {
        const char* id;
        const char* lang;
        PrinterLanguage language;
        PrinterState state;
        const char* words; // how the line's text begins
    };
    // Eleven stand-ins and a folder: the twelve printers a configuration holds.
    const Case kCases[] = {
        {"zpl-ready", "zpl", PrinterLanguage::Zpl, PrinterState::Ready, "Готов"},
        {"zpl-out", "zpl", PrinterLanguage::Zpl, PrinterState::PaperOut, "Кончились наклейки"},
        {"zpl-head", "zpl", PrinterLanguage::Zpl, PrinterState::HeadOpen, "Открыта крышка или печатающая головка"},
        {"zpl-paused", "zpl", PrinterLanguage::Zpl, PrinterState::Paused, "Пауза"},
        {"zpl-silent", "zpl", PrinterLanguage::Zpl, PrinterState::Silent, "Не отвечает"},
        {"tspl-out", "tspl", PrinterLanguage::Tspl, PrinterState::PaperOut, "Кончились наклейки"},
        {"tspl-ribbon", "tspl", PrinterLanguage::Tspl, PrinterState::RibbonOut, "Кончилась красящая лента"},
        {"tspl-jam", "tspl", PrinterLanguage::Tspl, PrinterState::Jam, "Замялась наклейка"},
        {"ezpl-ready", "ezpl", PrinterLanguage::Ezpl, PrinterState::Ready, "Готов"},
        {"ezpl-out", "ezpl", PrinterLanguage::Ezpl, PrinterState::PaperOut, "Кончились наклейки"},
        {"ezpl-head", "ezpl", PrinterLanguage::Ezpl, PrinterState::HeadOpen, "Открыта крышка или печатающая головка"},
    };
    Stand stand;
    std::vector<std::unique_ptr<PrinterSim>> printers;
    Json entries = Json::array();
    for (const Case& c : kCases) {
        printers.push_back(std::make_unique<PrinterSim>(c.language, c.state));
        const int port = printers.back()->start();
        entries.push_back(loopbackPrinter(c.id, c.id, port, {{"lang", c.lang}, {"dpi", 203}}));
    }
    entries.push_back({{"id", "folder"},
                       {"name", "Папка"},
                       {"conn", {{"kind", "file"}, {"target", stand.folder("labels").string()}}},
                       {"profile", {{"lang", "zpl"}}}});

    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));
    stand.post("/admin/devices/" + stand.deviceId(), {{"config", {{"printers", entries}}}});
    // The configuration rides the next poll's answer; a job brings it now.
    stand.addJob({{"id", "wake"}, {"kind", "labels"}, {"target", "folder"}, {"payload", {{"layouts", Json::array()}}}});
    ASSERT_FALSE(stand.waitForResult("wake").is_null());
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.id);
        const std::string told = statusLine(agent, c.id);
        EXPECT_EQ(told.rfind(c.words, 0), 0u) << told;
        EXPECT_GE(printers[i]->snapshot().statusQueries, 1) << "asked in the printer's own language";
        EXPECT_TRUE(printers[i]->snapshot().connections.size() >= 1);
    }
    EXPECT_EQ(statusLine(agent, "folder"), "—");
    agent.signal(SIGTERM);
    EXPECT_EQ(agent.wait(10s), 0);
}

Json labelJob(const std::string& id, const std::string& target)
{
    const Json layout = {
        {"w", 58}, {"h", 40}, {"prims", {{{"t", "text"}, {"x", 2}, {"y", 30}, {"s", "Деталь " + id}, {"size", 4}}}}};
    return {{"id", id},         {"kind", "labels"},
            {"target", target}, {"title", "Заказ 12"},
            {"by", "e2e"},      {"payload", {{"layouts", Json::array({layout, layout, layout})}, {"copies", 1}}}};
}

// The jobs' bytes a stand-in took: every connection but the status questions.
std::size_t jobBytes(const PrinterSim& printer)
{
    std::size_t bytes = 0;
    for (const auto& connection : printer.snapshot().connections)
        if (connection.statusQueries == 0) bytes += connection.bytes.size();
    return bytes;
}

// A label job to a printer that is paused gets nothing sent; one whose head
// is opened while it prints fails after sending, naming it; one that keeps
// silent gets the job, and its outcome says the state is not known.
TEST(PrinterStatusJobs, TheStandInsStateDecidesTheOutcome)
{
    Stand stand;
    PrinterSim paused(PrinterLanguage::Tspl, PrinterState::Paused);
    PrinterSim opened(PrinterLanguage::Zpl, PrinterState::Ready);
    opened.planFault({200, PrinterState::HeadOpen, printer_sim::FaultAction::KeepReading});
    PrinterSim silent(PrinterLanguage::Tspl, PrinterState::Silent);
    const auto entry = [](const std::string& id, PrinterSim& printer, const char* lang) {
        return loopbackPrinter(id, id, printer.start(), {{"lang", lang}, {"dpi", 203}});
    };
    const Json printers = Json::array(
        {entry("paused", paused, "tspl"), entry("opened", opened, "zpl"), entry("silent", silent, "tspl")});

    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));
    stand.post("/admin/devices/" + stand.deviceId(), {{"config", {{"printers", printers}}}});

    stand.addJob(labelJob("J-paused", "paused"));
    const Json notSent = stand.waitForResult("J-paused")["result"];
    EXPECT_EQ(notSent["ok"], false);
    EXPECT_EQ(notSent["detail"], "Принтер на паузе — снимите с паузы и нажмите «Напечатать ещё раз»");
    EXPECT_EQ(jobBytes(paused), 0u) << "nothing sent to a paused printer";

    stand.addJob(labelJob("J-opened", "opened"));
    const Json opening = stand.waitForResult("J-opened")["result"];
    EXPECT_EQ(opening["ok"], false);
    EXPECT_EQ(opening["detail"], "Открыта крышка или печатающая головка — закройте их и нажмите «Напечатать ещё раз»");
    EXPECT_GT(jobBytes(opened), 200u) << "the job was sent before the head was opened";

    stand.addJob(labelJob("J-silent", "silent"));
    const Json unknown = stand.waitForResult("J-silent")["result"];
    EXPECT_EQ(unknown["ok"], true);
    const std::string detail = unknown["detail"];
    EXPECT_NE(detail.find("— принтер не ответил, в каком он состоянии; проверьте, вышли ли этикетки"),
              std::string::npos)
        << detail;
    EXPECT_TRUE(silent.waitUntil([](const printer_sim::SimSnapshot& sim) { return sim.statusQueries == 2; }, 5s));

    agent.signal(SIGTERM);
    EXPECT_EQ(agent.wait(10s), 0);
}

} // namespace
} // namespace kamuro::test
