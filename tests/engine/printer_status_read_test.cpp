// The engine asking a configured printer how it is: the question of the
// printer's language to its address, the answer read into the status, and
// what silence, an unreachable address and an unreadable answer come to.

#include <gtest/gtest.h>

#include "printer/printer_status_query.h"
#include "tests/engine/engine_fixture.h"

namespace kamuro::test {
namespace {

struct Rig : EngineRig {
    explicit Rig(const char* netLanguage = "tspl")
    {
        Json config = sampleConfig();
        config["printers"][1]["profile"]["lang"] = netLanguage;
        host.state["config"] = Json{{"config", config}}.dump();
        load();
    }
    std::optional<PrinterStatus> status(const std::string& printerId) { return run(engine->printerStatus(printerId)); }
};

const std::string kTsplQuestion = statusQuery(PrinterLanguage::Tspl).bytes;

TEST(PrinterStatusRead, ANetworkPrinterIsAskedInItsLanguageAndItsAnswerRead)
{
    struct Case {
        const char* why;
        std::optional<std::string> answer; // none: the printer keeps silent
        PrinterConditions expected;
    };
    const Case kCases[] = {
        {"ready", std::string("\x00", 1), {}},
        {"out of paper", std::string("\x04"), {PrinterCondition::OutOfLabels}},
        {"head open and paused", std::string("\x11"), {PrinterCondition::HeadOpen, PrinterCondition::Paused}},
        {"silent", std::nullopt, {PrinterCondition::NotAnswering}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Rig rig;
        if (c.answer) rig.host.answers[{"10.0.0.5", 9100}][kTsplQuestion] = *c.answer;
        const std::optional<PrinterStatus> status = rig.status("net");
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->conditions == c.expected) << statusWords(*status);
        ASSERT_EQ(rig.host.queries.size(), 1u);
        EXPECT_EQ(rig.host.queries[0].host, "10.0.0.5");
        EXPECT_EQ(rig.host.queries[0].port, 9100);
        EXPECT_EQ(rig.host.queries[0].query, kTsplQuestion);
        EXPECT_TRUE(rig.host.sent.empty()); // a question is no job
    }
}

TEST(PrinterStatusRead, WhatIsNotAnAnswerIsNeverReady)
{
    Rig unreachable;
    unreachable.host.failures["tcpQuery"] = "Connection refused (os error 111)";
    const std::optional<PrinterStatus> refused = unreachable.status("net");
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->conditions == PrinterConditions{PrinterCondition::NotAnswering});
    EXPECT_EQ(refused->raw, "Connection refused (os error 111)");

    // Three lines, but not the three strings of ~HS: unknown, kept for the log.
    Rig garbled("zpl");
    const std::string answer = "OK\r\nOK\r\nOK\r\n";
    garbled.host.answers[{"10.0.0.5", 9100}][statusQuery(PrinterLanguage::Zpl).bytes] = answer;
    const std::optional<PrinterStatus> unread = garbled.status("net");
    ASSERT_TRUE(unread.has_value());
    EXPECT_TRUE(unread->conditions == PrinterConditions{PrinterCondition::Unknown}) << statusWords(*unread);
    EXPECT_EQ(unread->raw, answer);
}

TEST(PrinterStatusRead, FoldersAndPdfsHaveNoStatusAndUnknownPrintersFail)
{
    Rig rig;
    EXPECT_EQ(rig.status("dir"), std::nullopt);
    EXPECT_EQ(rig.status("pdf"), std::nullopt);
    EXPECT_TRUE(rig.host.queries.empty());
    try {
        rig.run(rig.engine->printerStatus("nope"));
        ADD_FAILURE() << "a printer not in the configuration was asked";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "Принтер не найден в настройках этого компьютера (KAMURO → Цех → Настройки → Компьютеры цеха)");
    }
}

} // namespace
} // namespace kamuro::test
