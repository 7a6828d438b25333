// The printer test label made and printed by the engine: the same label job,
// byte for byte, as one built from the label's JSON layout and sent as a
// "labels" job; its outcome, the copy kept, no journal entry; the preview's
// printer file; the failures.

#include <gtest/gtest.h>

#include "core/text.h"
#include "engine/test_label.h"
#include "printer/printer_file.h"
#include "render/part_label.h"
#include "tests/engine/engine_fixture.h"

namespace kamuro::test {
namespace {

constexpr const char* kNoPrinter =
    "Принтер не найден в настройках этого компьютера (KAMURO → Цех → Настройки → Компьютеры цеха)";

struct Rig : EngineRig {
    // `labelSize` "" stores no workspace.
    explicit Rig(const std::string& labelSize = "")
    {
        Json stored{{"config", sampleConfig()}};
        if (!labelSize.empty()) stored["workspace"] = Json{{"labelSize", labelSize}};
        host.state["config"] = stored.dump();
        load();
    }
    std::string testId() const { return "test-" + base36(clock.now()); }
};

// The test label as a "labels" job of its JSON layout, one copy, marked as
// a test: the job the printers tab used to hand to printJob.
PortalJob layoutJob(const std::string& id, const std::string& printerId, const std::string& labelSize)
{
    PortalJob job;
    job.id = id;
    job.kind = JobKind::Labels;
    job.target = printerId;
    job.title = "Пробная этикетка";
    const Json layout = layoutToJson(testLabel(labelSize, loadLabelFonts()));
    job.payload = Json{{"layouts", Json::array({layout})}, {"copies", 1}, {"test", true}};
    return job;
}

// What the host was given: documents, sends, files, opened paths, stored keys.
void expectSameHostWork(const FakeHost& made, const FakeHost& expected)
{
    ASSERT_EQ(made.printed.size(), expected.printed.size());
    for (std::size_t i = 0; i < made.printed.size(); ++i) {
        EXPECT_EQ(made.printed[i].printer, expected.printed[i].printer);
        EXPECT_EQ(made.printed[i].title, expected.printed[i].title);
        EXPECT_TRUE(made.printed[i].bytes == expected.printed[i].bytes) << "document " << i;
    }
    ASSERT_EQ(made.sent.size(), expected.sent.size());
    for (std::size_t i = 0; i < made.sent.size(); ++i) {
        EXPECT_EQ(made.sent[i].host, expected.sent[i].host);
        EXPECT_EQ(made.sent[i].port, expected.sent[i].port);
        EXPECT_TRUE(made.sent[i].bytes == expected.sent[i].bytes) << "send " << i;
    }
    EXPECT_TRUE(made.files == expected.files);
    EXPECT_EQ(made.opened, expected.opened);
    EXPECT_TRUE(made.state == expected.state) << "stored keys differ";
    EXPECT_EQ(made.writes, expected.writes);
}

// One printer of each connection kind, at the default and a workspace size.
TEST(TestLabel, PrintsTheSameJobAsItsLayoutSentAsALabelsJob)
{
    struct Case {
        const char* printer;
        const char* labelSize; // "" for no workspace
        const char* outcome;
    };
    const Case kCases[] = {
        {"win", "", "1 этикетка (ZPL, 203 dpi) → «Xprinter» (RAW)"},
        {"net", "", "1 этикетка (TSPL, 300 dpi) → 10.0.0.5:9100"},
        {"dir", "100x70", "1 этикетка (EZPL, 203 dpi) → файл C:\\labels\\Пробная этикетка-test-"},
        {"pdf", "100x70", "PDF: C:\\Users\\Цех\\Documents\\Пробная этикетка-test-"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.printer) + " at " + c.labelSize);
        const std::string date = todayDayMonth();
        Rig made(c.labelSize);
        const std::string outcome = made.run(made.engine->printTestLabel(c.printer));

        Rig expected(c.labelSize);
        const std::string size = *c.labelSize ? c.labelSize : "58x40";
        const std::string expectedOutcome = expected.run(expected.engine->printJob(
            layoutJob(made.testId(), c.printer, size), *findPrinter(expected.engine->state().config, c.printer)));
        ASSERT_EQ(todayDayMonth(), date) << "the label's date changed while the test ran: run it again";

        EXPECT_EQ(outcome.rfind(c.outcome, 0), 0u) << outcome;
        EXPECT_EQ(outcome, expectedOutcome);
        expectSameHostWork(made.host, expected.host);
        EXPECT_TRUE(made.engine->state().journal.empty()) << "a test is no job of the journal";
        EXPECT_FALSE(made.engine->state().working);
        EXPECT_EQ(made.engine->printed(made.testId()).has_value(), std::string(c.printer) != "pdf")
            << "a printer file is kept for the preview under the test's id";
    }
}

TEST(TestLabel, FailuresSayWhatStoppedTheTest)
{
    struct Case {
        const char* name;
        const char* printer;
        const char* labelSize;
        const char* failing; // host operation made to fail, or ""
        bool noLabel;        // NoTestLabel, else an ordinary Failure
        const char* text;
        bool kept; // the printer file kept for the preview
    };
    const Case kCases[] = {
        {"unknown printer", "gone", "", "", false, kNoPrinter, false},
        {"size not WIDTHxHEIGHT", "win", "большая", "", true, "label size \"большая\" is not WIDTHxHEIGHT in mm",
         false},
        {"no label before no printer", "gone", "большая", "", true, "label size \"большая\" is not WIDTHxHEIGHT in mm",
         false},
        {"refused connection", "net", "", "tcpSend", false,
         "Принтер не принимает соединение (Connection refused (os error 111))", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.labelSize);
        if (*c.failing) rig.host.failures[c.failing] = "Connection refused (os error 111)";
        bool noLabel = false;
        std::string text;
        try {
            rig.run(rig.engine->printTestLabel(c.printer));
            ADD_FAILURE() << "must fail";
        } catch (const NoTestLabel& failure) {
            noLabel = true;
            text = failure.what();
        } catch (const Failure& failure) {
            text = failure.what();
        }
        EXPECT_EQ(noLabel, c.noLabel);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(rig.engine->printed(rig.testId()).has_value(), c.kept);
        EXPECT_TRUE(rig.host.printed.empty());
        EXPECT_TRUE(rig.engine->state().journal.empty());
    }
}

// The preview is the printer file the test print sends, made the way the
// printers tab made it; nothing is sent or kept.
TEST(TestLabel, PreviewIsThePrinterFileTheTestSends)
{
    struct Case {
        const char* printer;
        const char* labelSize;
    };
    const Case kCases[] = {{"win", ""}, {"net", "100x70"}, {"dir", "58x30"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.printer);
        const std::string date = todayDayMonth();
        Rig rig(c.labelSize);
        const std::string preview = rig.engine->testLabelPreview(c.printer);
        const std::string size = *c.labelSize ? c.labelSize : "58x40";
        const PrinterEntry printer = *findPrinter(rig.engine->state().config, c.printer);
        const std::string direct = buildPrinterFile({testLabel(size, loadLabelFonts())}, printer.profile,
                                                    loadLabelFonts(), 1);
        EXPECT_TRUE(rig.host.printed.empty() && rig.host.sent.empty() && rig.host.files.empty());
        EXPECT_FALSE(rig.engine->printed(rig.testId()));
        EXPECT_EQ(rig.host.writes, std::vector<std::string>{}) << "nothing is stored";

        rig.run(rig.engine->printTestLabel(c.printer));
        ASSERT_EQ(todayDayMonth(), date) << "the label's date changed while the test ran: run it again";
        EXPECT_TRUE(preview == direct);
        EXPECT_TRUE(rig.engine->printed(rig.testId()) == preview);
    }
    Rig rig;
    EXPECT_THROW(
        {
            try {
                (void)rig.engine->testLabelPreview("gone");
            } catch (const Failure& failure) {
                EXPECT_STREQ(failure.what(), kNoPrinter);
                throw;
            }
        },
        Failure);
}

} // namespace
} // namespace kamuro::test
