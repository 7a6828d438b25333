// The printer services against a real CUPS raw queue whose device is a
// loopback TCP listener: what is printed must arrive there byte for byte.
// The scheduler is started when none answers (this needs root and cupsd);
// otherwise the tests skip and say why.

#include "host/spooler.h"

#include "host/host_error.h"
#include "tests/support/print_peers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kamuro::host {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kDeliveryLimit = 60s;

using test::LoopbackListener;
using test::runCommand;

// One raw queue per test process, pointing at the loopback listener.
class SpoolerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_listener = new LoopbackListener();
        if (!s_listener->ok()) {
            s_skipReason = std::string("no loopback listener: ") + std::strerror(errno);
            return;
        }
        s_rawQueue = new test::RawQueue("kamuro-test-" + std::to_string(::getpid()), s_listener->port());
        s_skipReason = s_rawQueue->error();
        if (s_skipReason.empty()) s_queue = s_rawQueue->name();
    }

    static void TearDownTestSuite()
    {
        delete s_rawQueue;
        s_rawQueue = nullptr;
        s_queue.clear();
        delete s_listener;
        s_listener = nullptr;
    }

    void SetUp() override
    {
        if (!s_skipReason.empty()) GTEST_SKIP() << "CUPS raw queue unavailable: " << s_skipReason;
    }

    static std::string failureOf(const std::string& printer, std::string_view bytes)
    {
        try {
            printRawService(printer, bytes, "kamuro test");
        } catch (const HostError& e) {
            return e.what();
        }
        return "(no failure)";
    }

    static inline std::string s_skipReason;
    static inline std::string s_queue;
    static inline LoopbackListener* s_listener = nullptr;
    static inline test::RawQueue* s_rawQueue = nullptr;
};

std::string binaryPayload()
{
    std::string bytes;
    for (int round = 0; round < 24; ++round) {
        for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>((value + round * 7) & 0xFF));
        bytes += "^XA^FO10,10^FDКамуро^FS^XZ";
        bytes += std::string("\x1B@\x00\r\n", 5);
    }
    return bytes;
}

TEST_F(SpoolerTest, ListPrintersNamesTheQueue)
{
    const std::vector<std::string> names = listPrintersService();
    EXPECT_NE(std::find(names.begin(), names.end(), s_queue), names.end()) << s_queue;
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST_F(SpoolerTest, PrintRawDeliversEveryByteUnchanged)
{
    const std::string payload = binaryPayload();
    ASSERT_GT(payload.size(), 6000u);
    ASSERT_NE(payload.find('\0'), std::string::npos);

    EXPECT_EQ(printRawService(s_queue, payload, "KAMURO raw test «этикетка»").dataType, "RAW");

    const std::optional<std::string> received = s_listener->receiveOne(kDeliveryLimit);
    ASSERT_TRUE(received.has_value()) << "nothing arrived at 127.0.0.1:" << s_listener->port() << " within 60 s";
    EXPECT_EQ(received->size(), payload.size());
    EXPECT_TRUE(*received == payload) << "the received bytes differ from the sent ones";
}

TEST_F(SpoolerTest, PrintRawToUnknownPrinterNamesIt)
{
    const std::string text = failureOf("no-such-printer", "^XA^XZ");
    const std::string prefix = "принтер «no-such-printer» не найден: ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size()) << "CUPS's error text is missing";
}

TEST_F(SpoolerTest, PrintRawToEmptyNameIsNotTheDefaultPrinter)
{
    // $PRINTER names the test queue, so a look-up of the default printer
    // would find it: the empty name must still be refused, and no job may
    // reach the queue.
    const char* saved = std::getenv("PRINTER");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("PRINTER", s_queue.c_str(), 1);
    const std::string text = failureOf("", "^XA^XZ");
    if (previous)
        ::setenv("PRINTER", previous->c_str(), 1);
    else
        ::unsetenv("PRINTER");

    const std::string prefix = "принтер «» не найден: ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size());
    EXPECT_FALSE(s_listener->connectionWaits(3s)) << "a job reached the queue";
}

TEST_F(SpoolerTest, PrintRawToANameHoldingANulReachesNoQueue)
{
    // CUPS would read the name up to the NUL and find the test queue.
    const std::string text = failureOf(s_queue + std::string(1, '\0') + "-other", "^XA^XZ");
    EXPECT_EQ(text, "Invalid argument (os error 22)");
    EXPECT_FALSE(s_listener->connectionWaits(3s)) << "a job reached the queue";
}

TEST_F(SpoolerTest, PrintRawOfNoBytesIsRefusedAndLeavesNoJob)
{
    // CUPS takes no document of zero bytes; the refusal carries its text and
    // the job made for it is cancelled rather than left waiting.
    const std::string text = failureOf(s_queue, {});
    const std::string prefix = "StartDocPrinter: ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size());
    EXPECT_EQ(runCommand("lpstat -o " + s_queue).output, "");
}

// The status of a queue of its own, as the scheduler's own tools change it
// step after step: the printer's state, its reasons as CUPS keeps them
// (setting them replaces "paused") and whether it takes jobs.
TEST_F(SpoolerTest, PrinterStatusSaysWhatTheSchedulerSaysOfTheQueue)
{
    const test::RawQueue queue("kamuro-status-" + std::to_string(::getpid()), s_listener->port());
    ASSERT_EQ(queue.error(), "");
    const std::string& q = queue.name();
    struct Case {
        std::string command;
        SpoolerStatus status;
    };
    const Case kCases[] = {
        {"true", {"idle", {}, true, std::nullopt}},
        {"cupsdisable -r 'kamuro test' " + q, {"stopped", {"paused"}, true, std::nullopt}},
        {"lpadmin -p " + q + " -o printer-state-reasons=media-empty-error",
         {"stopped", {"media-empty-error"}, true, std::nullopt}},
        {"lpadmin -p " + q + " -o printer-state-reasons=media-jam-error,door-open-report",
         {"stopped", {"media-jam-error", "door-open-report"}, true, std::nullopt}},
        {"cupsreject " + q, {"stopped", {"media-jam-error", "door-open-report"}, false, std::nullopt}},
        {"cupsenable " + q + " && cupsaccept " + q + " && lpadmin -p " + q + " -o printer-state-reasons=none",
         {"idle", {}, true, std::nullopt}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        const test::CommandResult changed = runCommand(c.command);
        ASSERT_EQ(changed.status, 0) << changed.output;
        EXPECT_EQ(printerStatusService(q, std::nullopt), c.status);
    }
}

// A job of ours, by the number the document was given, followed through
// the states the scheduler gives it: held back by a stopped queue, held by
// hand, cancelled; a job it does not know has no state.
TEST_F(SpoolerTest, PrinterStatusFollowsTheJob)
{
    const test::RawQueue queue("kamuro-job-" + std::to_string(::getpid()), s_listener->port());
    ASSERT_EQ(queue.error(), "");
    const std::string& q = queue.name();
    ASSERT_EQ(runCommand("cupsdisable " + q).status, 0);
    const std::string job = printRawService(q, "^XA^XZ", "kamuro job").jobId;
    const test::CommandResult listed = runCommand("lpstat -o " + q);
    EXPECT_NE(listed.output.find(q + "-" + job + " "), std::string::npos) << listed.output;
    struct Case {
        std::string command;
        std::optional<std::string> jobState;
    };
    const Case kCases[] = {
        {"true", "pending"},
        {"lp -i " + job + " -H hold", "held"},
        {"cancel " + q + "-" + job, "canceled"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(runCommand(c.command).status, 0);
        const SpoolerStatus status = printerStatusService(q, job);
        EXPECT_EQ(status.state, "stopped");
        EXPECT_EQ(status.jobState, c.jobState);
    }
    EXPECT_EQ(printerStatusService(q, "2147483647").jobState, std::nullopt);
}

TEST_F(SpoolerTest, PrinterStatusFailsForAnUnknownPrinterOrABadJobId)
{
    struct Case {
        std::string printer;
        std::optional<std::string> job;
        std::string prefix;
    };
    const Case kCases[] = {
        {"no-such-printer", std::nullopt, "принтер «no-such-printer» не найден: "},
        {"", std::nullopt, "принтер «» не найден: "},
        {s_queue, "12a", "задание «12a» не найдено: номер задания — целое число от 1 до 2147483647"},
        {s_queue + std::string(1, '\0') + "-other", std::nullopt, "Invalid argument (os error 22)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.printer);
        std::string text = "(no failure)";
        try {
            printerStatusService(c.printer, c.job);
        } catch (const HostError& failure) {
            text = failure.what();
        }
        EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
    }
}

// CUPS looked for where no scheduler listens (a loopback port nobody
// holds, a socket file that is not there): every command says that the
// print service is not running and where it was looked for, never the
// socket call's "Bad file descriptor" alone.
TEST(SpoolerWithoutScheduler, NamesThePrintService)
{
    const std::string missingSocket =
        (std::filesystem::temp_directory_path() / ("kamuro-no-cups-" + std::to_string(::getpid()) + ".sock")).string();
    const std::string servers[] = {"127.0.0.1:9", missingSocket};
    const char* before = std::getenv("CUPS_SERVER");
    const std::optional<std::string> previous = before ? std::optional<std::string>(before) : std::nullopt;
    for (const std::string& server : servers) {
        SCOPED_TRACE(server);
        ::setenv("CUPS_SERVER", server.c_str(), 1);
        const std::string expected = std::string(kPrintServiceDown) + "no scheduler answers at " + server + " (";
        std::string listFailure;
        try {
            listPrintersService();
        } catch (const HostError& failure) {
            listFailure = failure.what();
        }
        EXPECT_EQ(listFailure.rfind(expected, 0), 0u) << listFailure;
        std::string printFailure;
        try {
            printRawService("Zebra", "^XA^XZ", "kamuro test");
        } catch (const HostError& failure) {
            printFailure = failure.what();
        }
        EXPECT_EQ(printFailure.rfind(expected, 0), 0u) << printFailure;
        std::string statusFailure;
        try {
            printerStatusService("Zebra", "3");
        } catch (const HostError& failure) {
            statusFailure = failure.what();
        }
        EXPECT_EQ(statusFailure.rfind(expected, 0), 0u) << statusFailure;
    }
    if (previous) {
        ::setenv("CUPS_SERVER", previous->c_str(), 1);
    } else {
        ::unsetenv("CUPS_SERVER");
    }
}

} // namespace
} // namespace kamuro::host
