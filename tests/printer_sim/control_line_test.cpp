// The control channel's lines and printer-sim's command line.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/printer_sim/loopback_client.h"
#include "tools/printer_sim/command_line.h"
#include "tools/printer_sim/control_line.h"

using namespace kamuro;
using namespace kamuro::printer_sim;
using kamuro::printer_sim::test::LoopbackClient;

TEST(ControlLine, RepliesAndRefusals)
{
    struct Case {
        std::string line;
        std::string reply; // empty: refused
        PrinterState stateAfter;
    };
    const Case kCases[] = {
        {"state paper-out", "state paper-out", PrinterState::PaperOut},
        {"  state   silent ", "state silent", PrinterState::Silent},
        {"show", "state ready, 0 connections, 0 status queries", PrinterState::Ready},
        {"fail-after 10 head-open stop", "fault planned after 10 bytes", PrinterState::Ready},
        {"fail-after 10 close", "fault planned after 10 bytes", PrinterState::Ready},
        {"fail-after 0 jam", "fault planned after 0 bytes", PrinterState::Ready},
        {"state sideways", "", PrinterState::Ready},
        {"state", "", PrinterState::Ready},
        {"fail-after 10", "", PrinterState::Ready},
        {"fail-after ten close", "", PrinterState::Ready},
        {"fail-after 10 close head-open", "", PrinterState::Ready},
        {"fail-after 10 jam stop more", "", PrinterState::Ready},
        {"print", "", PrinterState::Ready},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        PrinterSim sim(PrinterLanguage::Zpl, PrinterState::Ready);
        if (c.reply.empty()) {
            EXPECT_THROW(applyControlLine(sim, c.line), std::invalid_argument);
        } else {
            EXPECT_EQ(applyControlLine(sim, c.line), c.reply);
        }
        EXPECT_EQ(sim.state(), c.stateAfter);
    }
}

TEST(ControlLine, PlannedFaultActsOnTheNextJob)
{
    PrinterSim sim(PrinterLanguage::Ezpl, PrinterState::Ready);
    const int port = sim.start();
    applyControlLine(sim, "fail-after 5 head-open close");
    {
        LoopbackClient client(port);
        client.send("0123456789");
        EXPECT_TRUE(client.endedByPrinter());
    }
    ASSERT_TRUE(sim.waitUntil(
        [](const SimSnapshot& s) {
            return s.connections.size() == 1 && s.connections[0].end == ConnectionEnd::Dropped;
        },
        std::chrono::seconds(5)));
    EXPECT_EQ(sim.snapshot().connections[0].bytes, "01234");
    EXPECT_EQ(applyControlLine(sim, "show"), "state head-open, 1 connections, 0 status queries");
}

TEST(PrinterSimCommandLine, OptionsAndRefusals)
{
    struct Case {
        std::vector<std::string> args;
        bool refused;
        int port;
        PrinterLanguage language;
        PrinterState state;
        bool outDir;
    };
    const Case kCases[] = {
        {{}, false, 0, PrinterLanguage::Zpl, PrinterState::Ready, false},
        {{"--port", "9100", "--language", "tspl", "--state", "paper-out"},
         false,
         9100,
         PrinterLanguage::Tspl,
         PrinterState::PaperOut,
         false},
        {{"--language", "ezpl", "--state", "silent", "--out", "jobs"},
         false,
         0,
         PrinterLanguage::Ezpl,
         PrinterState::Silent,
         true},
        {{"--port", "65536"}, true, 0, PrinterLanguage::Zpl, PrinterState::Ready, false},
        {{"--language", "epl"}, true, 0, PrinterLanguage::Zpl, PrinterState::Ready, false},
        {{"--state", "on-fire"}, true, 0, PrinterLanguage::Zpl, PrinterState::Ready, false},
        {{"--out"}, true, 0, PrinterLanguage::Zpl, PrinterState::Ready, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        if (c.refused) {
            EXPECT_THROW(parseCommandLine(c.args), std::invalid_argument);
            continue;
        }
        const SimOptions options = parseCommandLine(c.args);
        EXPECT_EQ(options.port, c.port);
        EXPECT_EQ(options.language, c.language);
        EXPECT_EQ(options.state, c.state);
        EXPECT_EQ(options.outDir.has_value(), c.outDir);
    }
}
