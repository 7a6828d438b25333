// The pure parts of printer_status: the Windows spooler's bits in IPP's
// words, the job number, and the status as it crosses the command layer and
// the print step.

#include "host/cups_step.h"
#include "host/host_error.h"
#include "host/spooler_status.h"
#include "host/spooler_status_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kamuro::host {
namespace {

namespace pb = printer_bits;
namespace jb = job_bits;

TEST(SpoolerStatusBits, PrinterBitsGiveTheIppStateReasonsAndAcceptance)
{
    struct Case {
        std::uint32_t status;
        std::uint32_t attributes;
        std::uint32_t jobs;
        std::string state;
        std::vector<std::string> reasons;
        bool accepting;
    };
    const Case kCases[] = {
        {0, 0, 0, "idle", {}, true},
        {0, 0, 2, "processing", {}, true},
        {pb::kPaused, 0, 0, "stopped", {"paused"}, true},
        {pb::kPaused | pb::kPrinting, 0, 1, "stopped", {"paused"}, true},
        {pb::kPendingDeletion, 0, 0, "stopped", {}, false},
        {pb::kPaperOut, 0, 0, "idle", {"media-empty"}, true},
        {pb::kPaperJam | pb::kPrinting, 0, 1, "processing", {"media-jam"}, true},
        {pb::kDoorOpen, 0, 0, "idle", {"door-open"}, true},
        {pb::kOffline, 0, 0, "idle", {"offline"}, true},
        {pb::kNotAvailable, 0, 0, "idle", {"offline"}, true},
        {pb::kServerOffline, 0, 0, "idle", {"offline"}, true},
        {0, pb::kAttributeWorkOffline, 0, "idle", {"offline"}, true},
        {pb::kOffline | pb::kNotAvailable, pb::kAttributeWorkOffline, 0, "idle", {"offline"}, true},
        {pb::kError, 0, 0, "idle", {"other"}, true},
        {pb::kError | pb::kUserIntervention, 0, 0, "idle", {"other"}, true},
        {pb::kPaperProblem, 0, 0, "idle", {"media-needed"}, true},
        {pb::kManualFeed | pb::kPaperProblem, 0, 0, "idle", {"media-needed"}, true},
        {pb::kOutputBinFull, 0, 0, "idle", {"output-area-full"}, true},
        {pb::kTonerLow, 0, 0, "idle", {"marker-supply-low"}, true},
        {pb::kNoToner, 0, 0, "idle", {"marker-supply-empty"}, true},
        {pb::kOutOfMemory, 0, 0, "idle", {"interpreter-resource-unavailable"}, true},
        {pb::kBusy, 0, 0, "processing", {}, true},
        {pb::kPrinting, 0, 0, "processing", {}, true},
        {pb::kProcessing, 0, 0, "processing", {}, true},
        {pb::kIoActive, 0, 0, "processing", {}, true},
        {pb::kWarmingUp, 0, 0, "processing", {}, true},
        {pb::kInitializing, 0, 0, "processing", {}, true},
        {pb::kWaiting | pb::kPowerSave | pb::kPagePunt | pb::kServerUnknown, 0, 0, "idle", {}, true},
        {pb::kPaused | pb::kPaperJam | pb::kPaperOut | pb::kDoorOpen,
         0,
         0,
         "stopped",
         {"paused", "media-jam", "media-empty", "door-open"},
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.status) + " / " + std::to_string(c.attributes) + " / " + std::to_string(c.jobs));
        EXPECT_EQ(printerStateOfBits(c.status, c.jobs), c.state);
        EXPECT_EQ(printerReasonsOfBits(c.status, c.attributes), c.reasons);
        EXPECT_EQ(acceptingOfBits(c.status), c.accepting);
    }
}

TEST(SpoolerStatusBits, JobBitsGiveTheIppJobState)
{
    struct Case {
        std::uint32_t status;
        const char* state;
    };
    const Case kCases[] = {
        {0, "pending"},
        {jb::kRestart, "pending"},
        {jb::kSpooling, "processing"},
        {jb::kPrinting, "processing"},
        {jb::kRenderingLocally, "processing"},
        {jb::kPaused, "held"},
        {jb::kPaused | jb::kSpooling, "held"},
        {jb::kError, "stopped"},
        {jb::kOffline | jb::kPrinting, "stopped"},
        {jb::kPaperOut | jb::kPrinting, "stopped"},
        {jb::kUserIntervention, "stopped"},
        {jb::kPrinted, "completed"},
        {jb::kComplete, "completed"},
        {jb::kRetained | jb::kPrinted, "completed"},
        {jb::kBlockedDevq, "aborted"},
        {jb::kBlockedDevq | jb::kError, "aborted"},
        {jb::kDeleting | jb::kPrinting, "canceled"},
        {jb::kDeleted | jb::kPrinted, "canceled"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(jobStateOfBits(c.status), c.state);
    }
}

TEST(SpoolerStatus, AJobIdIsAWholeNumberFromOne)
{
    struct Case {
        const char* id;
        int number; // 0: refused
    };
    const Case kCases[] = {
        {"1", 1},  {"17", 17}, {"2147483647", 2147483647}, {"0", 0},    {"-3", 0},  {"+3", 0}, {"", 0}, {"3a", 0},
        {" 3", 0}, {"3 ", 0},  {"2147483648", 0},          {"0x10", 0}, {"1.0", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        if (c.number != 0) {
            EXPECT_EQ(jobNumber(c.id), c.number);
            continue;
        }
        try {
            jobNumber(c.id);
            ADD_FAILURE() << "accepted";
        } catch (const HostError& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      std::string("задание «") + c.id + "» не найдено: номер задания — целое число от 1 до 2147483647");
        }
    }
}

TEST(SpoolerStatus, CrossesAsJsonAndBack)
{
    const SpoolerStatus statuses[] = {
        {"idle", {}, true, std::nullopt},
        {"stopped", {"paused", "media-empty-error"}, false, "held"},
    };
    for (const SpoolerStatus& status : statuses) {
        SCOPED_TRACE(status.state);
        const nlohmann::ordered_json json = spoolerStatusJson(status);
        EXPECT_EQ(spoolerStatusFromJson(json), status);
        EXPECT_EQ(spoolerStatusFromJson(nlohmann::json::parse(json.dump())), status);
    }
    EXPECT_EQ(spoolerStatusJson(statuses[1]).dump(),
              R"({"state":"stopped","reasons":["paused","media-empty-error"],"accepting":false,"job_state":"held"})");
}

TEST(SpoolerStatus, RefusesAnAnswerOfAnotherShape)
{
    struct Case {
        const char* answer;
        const char* reason;
    };
    const Case kCases[] = {
        {R"([])", "the status has no `state`"},
        {R"({"reasons":[],"accepting":true,"job_state":null})", "the status has no `state`"},
        {R"({"state":"idle","accepting":true,"job_state":null})", "the status has no `reasons`"},
        {R"({"state":"idle","reasons":[],"job_state":null})", "the status has no `accepting`"},
        {R"({"state":"idle","reasons":[],"accepting":true})", "the status has no `job_state`"},
        {R"({"state":3,"reasons":[],"accepting":true,"job_state":null})", "the status's `state` is not a text"},
        {R"({"state":"idle","reasons":"paused","accepting":true,"job_state":null})",
         "the status's `reasons` is not a list"},
        {R"({"state":"idle","reasons":[1],"accepting":true,"job_state":null})",
         "the status's `reasons` holds what is not a text"},
        {R"({"state":"idle","reasons":[],"accepting":1,"job_state":null})",
         "the status's `accepting` is not true or false"},
        {R"({"state":"idle","reasons":[],"accepting":true,"job_state":9})",
         "the status's `job_state` is neither a text nor null"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer);
        try {
            spoolerStatusFromJson(nlohmann::json::parse(c.answer));
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& failure) {
            EXPECT_STREQ(failure.what(), c.reason);
        }
    }
}

TEST(SpoolerStatus, TheStepsStatusRequestAndAnswerCarryEveryField)
{
    struct Case {
        std::optional<std::string> job;
        const char* head;
    };
    const Case kCases[] = {
        {"17", R"({"job":"17","limit_ms":5000,"op":"status","printer":"Склад «А»"})"},
        {std::nullopt, R"({"limit_ms":5000,"op":"status","printer":"Склад «А»"})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.head);
        CupsStepRequest request;
        request.op = CupsStepRequest::Op::Status;
        request.printer = "Склад «А»";
        request.job = c.job;
        request.limit = std::chrono::milliseconds(5000);
        const std::string head = cupsStepHead(request);
        EXPECT_EQ(head, std::string(c.head) + "\n");
        const CupsStepRequest parsed = parseCupsStepHead(head.substr(0, head.size() - 1));
        EXPECT_EQ(parsed.op, CupsStepRequest::Op::Status);
        EXPECT_EQ(parsed.printer, request.printer);
        EXPECT_EQ(parsed.job, c.job);
        EXPECT_EQ(parsed.limit, request.limit);
    }
    EXPECT_THROW(parseCupsStepHead(R"({"op":"status","limit_ms":5})"), std::invalid_argument);
    EXPECT_THROW(parseCupsStepHead(R"({"op":"status","printer":"p","job":17,"limit_ms":5})"), std::invalid_argument);
    const SpoolerStatus status{"processing", {"offline-report"}, true, "completed"};
    EXPECT_EQ(cupsStepStatus(status), R"({"status":{"state":"processing","reasons":["offline-report"],)"
                                      R"("accepting":true,"job_state":"completed"}})"
                                      "\n");
}

} // namespace
} // namespace kamuro::host
