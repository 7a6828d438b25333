// The stand-in printer over real loopback connections: its status answers
// byte for byte as the languages' manuals lay them out, what it keeps of each
// connection, two connections at once, and faults in the middle of a job.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/printer_sim/loopback_client.h"
#include "tools/printer_sim/printer_sim.h"
#include "tools/printer_sim/status_answers.h"

using namespace kamuro;
using namespace kamuro::printer_sim;
using namespace std::string_literals;
using kamuro::printer_sim::test::LoopbackClient;

namespace {

constexpr std::chrono::seconds kPatience{5};

// One ZPL ~HS string: <STX>fields<ETX><CR><LF>.
std::string framed(const std::string& fields) { return "\x02" + fields + "\x03\r\n"; }

std::string hostStatus(const std::string& first, const std::string& second)
{
    return framed(first) + framed(second) + framed("1234,0");
}

// What a printer answers to `query` on a connection of its own.
std::string askOnce(int port, const std::string& query)
{
    LoopbackClient client(port);
    client.send(query);
    client.endWriting();
    return client.readToEnd();
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) parts.push_back(part);
    return parts;
}

bool allEnded(const SimSnapshot& sim, std::size_t count)
{
    if (sim.connections.size() != count) return false;
    for (const ReceivedConnection& connection : sim.connections)
        if (connection.end == ConnectionEnd::Open) return false;
    return true;
}

std::string job(std::size_t size)
{
    std::string bytes = "^XA^FO20,20^A0N,30,30^FD";
    while (bytes.size() + 7 < size) bytes += static_cast<char>('A' + bytes.size() % 26);
    bytes += "^FS^XZ\n";
    return bytes.substr(0, size);
}

} // namespace

TEST(PrinterSimAnswers, EachLanguageAndStateAsDocumented)
{
    using S = PrinterState;
    using L = PrinterLanguage;
    struct Case {
        L language;
        std::string query;
        S state;
        std::string expected;
    };
    const Case kCases[] = {
        // ZPL ~HS: paper out and pause are fields 2 and 3 of the first string,
        // head up and ribbon out fields 3 and 4 of the second.
        {L::Zpl, "~HS", S::Ready, hostStatus("030,0,0,0464,000,0,0,0,000,0,0,0", "001,0,0,0,1,2,0,0,00000000,1,000")},
        {L::Zpl, "^XA~HS^XZ", S::PaperOut,
         hostStatus("030,1,0,0464,000,0,0,0,000,0,0,0", "001,0,0,0,1,2,0,0,00000000,1,000")},
        {L::Zpl, "~HS", S::Paused, hostStatus("030,0,1,0464,000,0,0,0,000,0,0,0", "001,0,0,0,1,2,0,0,00000000,1,000")},
        {L::Zpl, "~HS", S::HeadOpen,
         hostStatus("030,0,0,0464,000,0,0,0,000,0,0,0", "001,0,1,0,1,2,0,0,00000000,1,000")},
        {L::Zpl, "~HS", S::RibbonOut,
         hostStatus("030,0,0,0464,000,0,0,0,000,0,0,0", "001,0,0,1,1,2,0,0,00000000,1,000")},
        {L::Zpl, "~HS", S::Jam, hostStatus("030,1,0,0464,000,0,0,0,000,0,0,0", "001,0,0,0,1,2,0,0,00000000,1,000")},
        // TSPL <ESC>!?: one byte, bit 0 head, 1 jam, 2 paper, 3 ribbon, 4 pause.
        {L::Tspl, "\x1b!?", S::Ready, "\x00"s},
        {L::Tspl, "\x1b!?", S::HeadOpen, "\x01"},
        {L::Tspl, "\x1b!?", S::Jam, "\x02"},
        {L::Tspl, "\x1b!?", S::PaperOut, "\x04"},
        {L::Tspl, "\x1b!?", S::RibbonOut, "\x08"},
        {L::Tspl, "\x1b!?", S::Paused, "\x10"},
        // TSPL <ESC>!S: <STX>, message, warning, error, error, <ETX><CR><LF>.
        {L::Tspl, "\x1b!S", S::Ready, "\x02@@@@\x03\r\n"},
        {L::Tspl, "\x1b!S", S::Paused, "\x02`@@@\x03\r\n"},
        {L::Tspl, "\x1b!S", S::PaperOut,
         "\x02"
         "E@@A\x03\r\n"},
        {L::Tspl, "\x1b!S", S::Jam,
         "\x02"
         "E@@B\x03\r\n"},
        {L::Tspl, "\x1b!S", S::RibbonOut,
         "\x02"
         "E@@D\x03\r\n"},
        {L::Tspl, "\x1b!S", S::HeadOpen,
         "\x02"
         "E@@`\x03\r\n"},
        // EZPL: ~S,STATUS "code,labels left", ~S,CHECK the code alone.
        {L::Ezpl, "~S,STATUS\r\n", S::Ready, "00,00000\r\n"},
        {L::Ezpl, "~S,STATUS\r\n", S::PaperOut, "01,00000\r\n"},
        {L::Ezpl, "~S,STATUS\r\n", S::Jam, "02,00000\r\n"},
        {L::Ezpl, "~S,STATUS\r\n", S::RibbonOut, "03,00000\r\n"},
        {L::Ezpl, "~S,STATUS\r\n", S::HeadOpen, "04,00000\r\n"},
        {L::Ezpl, "~S,STATUS\r\n", S::Paused, "20,00000\r\n"},
        {L::Ezpl, "~S,CHECK\r\n", S::Ready, "00\r\n"},
        {L::Ezpl, "~S,CHECK\r\n", S::HeadOpen, "04\r\n"},
        {L::Ezpl, "~S,CHECK\r\n", S::Paused, "20\r\n"},
        // Another language's query is data to this printer.
        {L::Zpl, "\x1b!?", S::PaperOut, ""},
        {L::Tspl, "~S,STATUS\r\n", S::Ready, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(enumText(c.language)) + " " + std::string(enumText(c.state)) + " " +
                     testing::PrintToString(c.query));
        PrinterSim sim(c.language, c.state);
        const int port = sim.start();
        EXPECT_EQ(askOnce(port, c.query), c.expected);
    }
}

TEST(PrinterSimAnswers, ZplHostStatusHasTheManualsFields)
{
    for (const PrinterState state : {PrinterState::Ready, PrinterState::PaperOut, PrinterState::HeadOpen,
                                     PrinterState::Paused, PrinterState::RibbonOut, PrinterState::Jam}) {
        SCOPED_TRACE(std::string(enumText(state)));
        const std::vector<std::string> lines = split(statusAnswer(StatusQuery::ZplHostStatus, state), '\n');
        ASSERT_EQ(lines.size(), 3u);
        const std::size_t kFields[] = {12, 11, 2};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string& line = lines[i];
            ASSERT_GE(line.size(), 3u);
            EXPECT_EQ(line.front(), '\x02');
            EXPECT_EQ(line.substr(line.size() - 2), "\x03\r");
            const std::vector<std::string> fields = split(line.substr(1, line.size() - 3), ',');
            ASSERT_EQ(fields.size(), kFields[i]);
            for (const std::string& field : fields)
                EXPECT_EQ(field.find_first_not_of("0123456789"), std::string::npos) << field;
        }
        const std::vector<std::string> first = split(lines[0].substr(1), ',');
        const std::vector<std::string> second = split(lines[1].substr(1), ',');
        EXPECT_EQ(first[0].size(), 3u);  // aaa
        EXPECT_EQ(first[3].size(), 4u);  // dddd
        EXPECT_EQ(first[4].size(), 3u);  // eee
        EXPECT_EQ(first[8], "000");      // iii, unused
        EXPECT_EQ(second[8].size(), 8u); // uuuuuuuu
        EXPECT_EQ(second[9], "1");       // v, always 1
    }
}

TEST(PrinterSimAnswers, SilentPrinterTakesQueriesAndAnswersNothing)
{
    const std::pair<PrinterLanguage, std::string> kQueries[] = {
        {PrinterLanguage::Zpl, "~HS"},
        {PrinterLanguage::Tspl, "\x1b!?\x1b!S"},
        {PrinterLanguage::Ezpl, "~S,STATUS\r\n~S,CHECK\r\n"},
    };
    for (const auto& [language, query] : kQueries) {
        SCOPED_TRACE(std::string(enumText(language)));
        PrinterSim sim(language, PrinterState::Silent);
        const int port = sim.start();
        EXPECT_EQ(askOnce(port, query), "");
        ASSERT_TRUE(sim.waitUntil([](const SimSnapshot& s) { return allEnded(s, 1); }, kPatience));
        const SimSnapshot seen = sim.snapshot();
        EXPECT_EQ(seen.statusQueries, language == PrinterLanguage::Zpl ? 1 : 2);
        EXPECT_EQ(seen.connections[0].bytes, query);
    }
}

TEST(PrinterSim, StateChangesWhileItRuns)
{
    PrinterSim sim(PrinterLanguage::Tspl, PrinterState::Ready);
    const int port = sim.start();
    LoopbackClient client(port);
    client.send("\x1b!?");
    EXPECT_EQ(client.read(1), "\x00"s);
    sim.setState(PrinterState::Paused);
    client.send("\x1b!?");
    EXPECT_EQ(client.read(1), "\x10");
    EXPECT_EQ(sim.state(), PrinterState::Paused);
}

TEST(PrinterSim, KeepsEachOfTwoConnectionsAtOnce)
{
    const std::filesystem::path out = std::filesystem::path(testing::TempDir()) / "printer_sim_two_connections";
    std::filesystem::remove_all(out);
    PrinterSim sim(PrinterLanguage::Zpl, PrinterState::Ready, out / "jobs");
    const int port = sim.start();
    const std::string label = job(3000);
    {
        LoopbackClient jobLink(port);
        jobLink.send(label.substr(0, 1000));
        ASSERT_TRUE(sim.waitUntil([](const SimSnapshot& s) { return s.connections.size() == 1; }, kPatience));
        {
            // The status connection is answered while the job connection is open.
            LoopbackClient statusLink(port);
            statusLink.send("~HS");
            EXPECT_EQ(statusLink.read(statusAnswer(StatusQuery::ZplHostStatus, PrinterState::Ready).size()),
                      statusAnswer(StatusQuery::ZplHostStatus, PrinterState::Ready));
        }
        jobLink.send(label.substr(1000));
    }
    ASSERT_TRUE(sim.waitUntil([](const SimSnapshot& s) { return allEnded(s, 2); }, kPatience));
    const SimSnapshot seen = sim.snapshot();
    ASSERT_EQ(seen.connections.size(), 2u);
    EXPECT_EQ(seen.connections[0].bytes, label);
    EXPECT_EQ(seen.connections[0].statusQueries, 0);
    EXPECT_EQ(seen.connections[1].bytes, "~HS");
    EXPECT_EQ(seen.connections[1].statusQueries, 1);
    EXPECT_EQ(seen.connections[0].file, out / "jobs" / "connection-001.zpl");
    EXPECT_EQ(seen.connections[1].file, out / "jobs" / "connection-002.zpl");
    EXPECT_EQ(readFile(out / "jobs" / "connection-001.zpl"), label);
    EXPECT_EQ(readFile(out / "jobs" / "connection-002.zpl"), "~HS");
    for (const ReceivedConnection& connection : seen.connections)
        EXPECT_EQ(connection.end, ConnectionEnd::ClosedByPeer);
}

TEST(PrinterSim, FailsInTheMiddleOfAJobAsPlanned)
{
    struct Case {
        const char* name;
        FaultPlan plan;
        std::vector<std::size_t> sends; // the job's bytes, written in these pieces
        std::size_t kept;
        ConnectionEnd end;
        PrinterState stateAfter;
    };
    const Case kCases[] = {
        {"head opens, reading stops",
         {1000, PrinterState::HeadOpen, FaultAction::StopReading},
         {4000},
         1000,
         ConnectionEnd::Stopped,
         PrinterState::HeadOpen},
        {"dropped",
         {1000, std::nullopt, FaultAction::Close},
         {4000},
         1000,
         ConnectionEnd::Dropped,
         PrinterState::Ready},
        {"counted across writes",
         {1000, PrinterState::PaperOut, FaultAction::Close},
         {600, 600},
         1000,
         ConnectionEnd::Dropped,
         PrinterState::PaperOut},
        {"state only, the job goes on",
         {1000, PrinterState::Jam, FaultAction::KeepReading},
         {4000},
         4000,
         ConnectionEnd::ClosedByPeer,
         PrinterState::Jam},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PrinterSim sim(PrinterLanguage::Zpl, PrinterState::Ready);
        const int port = sim.start();
        sim.planFault(c.plan);
        std::size_t total = 0;
        for (const std::size_t piece : c.sends) total += piece;
        const std::string label = job(total);
        {
            LoopbackClient jobLink(port);
            std::size_t at = 0;
            for (const std::size_t piece : c.sends) {
                // Each piece arrives before the next is written, so the count spans reads.
                jobLink.send(label.substr(at, piece));
                at += piece;
                const std::size_t sent = std::min(at, c.kept);
                ASSERT_TRUE(sim.waitUntil(
                    [&](const SimSnapshot& s) {
                        return !s.connections.empty() && s.connections[0].bytes.size() >= sent;
                    },
                    kPatience));
            }
            if (c.end == ConnectionEnd::Dropped) {
                EXPECT_TRUE(jobLink.endedByPrinter());
            }
        }
        const ConnectionEnd end = c.end;
        ASSERT_TRUE(sim.waitUntil(
            [&](const SimSnapshot& s) { return s.connections.size() == 1 && s.connections[0].end == end; }, kPatience));
        EXPECT_EQ(sim.snapshot().connections[0].bytes, label.substr(0, c.kept));
        EXPECT_EQ(sim.state(), c.stateAfter);
        // The printer goes on answering on a new connection, from the new state.
        EXPECT_EQ(askOnce(port, "~HS"), statusAnswer(StatusQuery::ZplHostStatus, c.stateAfter));
    }
}

TEST(PrinterSim, AnswersEachQueryFromTheStateWhenItCame)
{
    PrinterSim sim(PrinterLanguage::Tspl, PrinterState::Ready);
    const int port = sim.start();
    // The first query lies within the fault's three bytes, the second after them.
    sim.planFault({3, PrinterState::Paused, FaultAction::KeepReading});
    EXPECT_EQ(askOnce(port, "\x1b!?\x1b!?"), "\x00\x10"s);
    EXPECT_EQ(sim.state(), PrinterState::Paused);
}
