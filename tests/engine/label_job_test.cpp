// Label print jobs by connection kind: what is sent where, and the texts.

#include <gtest/gtest.h>

#include "core/text.h"
#include "engine/label_budget.h"
#include "engine/network_address.h"
#include "engine/safe_file_name.h"
#include "host/files.h"
#include "printer/printer_reader.h"
#include "printer/printer_status_query.h"
#include "tests/engine/engine_fixture.h"

namespace kamuro::test {
namespace {

// Checks how a label job turns into bytes or a file for each kind of printer connection, and the
// text it reports. Most tests hand one job straight to printJob(), past the journal, so a failure
// arrives as an exception; the fake host records what was printed, sent or written. Printer files
// are also kept by job id for a preview, within limits of number and size, and several tests
// compare that copy with what went out. The last test goes the whole way from a portal poll to the
// file. The text below is the failure when the job's printer is not in the config.
constexpr const char* kNoPrinter =
    "Принтер не найден в настройках этого компьютера (KAMURO → Цех → Настройки → Компьютеры цеха)";

// Builds the job from the portal's JSON and then sets the title, so that a test can also leave it
// out.
PortalJob job(const std::string& id, const std::string& target, int layouts, int copies,
              std::optional<std::string> title = "Заказ 12")
{
    PortalJob parsed = portalJobFromJson(labelJobJson(id, target, layouts, copies));
    parsed.title = std::move(title);
    return parsed;
}

struct Rig : EngineRig {
    Rig(const std::string& netTarget = "10.0.0.5")
    {
        Json config = sampleConfig();
        config["printers"][1]["conn"]["target"] = netTarget;
        host.state["config"] = Json{{"config", config}}.dump();
        load();
        // The network printer answers its status question: ready.
        const NetworkAddress address = networkAddress(netTarget);
        host.answers[{address.host, address.port}][statusQuery(PrinterLanguage::Tspl).bytes] = std::string(1, '\0');
    }
    std::optional<PrinterEntry> printer(const std::string& id) const
    {
        const PrinterEntry* found = findPrinter(engine->state().config, id);
        return found ? std::optional(*found) : std::nullopt;
    }
    std::string print(const PortalJob& job, const std::string& printerId)
    {
        return run(engine->printJob(job, printer(printerId)));
    }
};

// The count names its labels by the Russian rules for the number.
TEST(LabelJob, TheCountTakesTheNounFormOfItsNumber)
{
    struct Case {
        int layouts, copies;
        const char* count;
    };
    const Case kCases[] = {
        {1, 1, "1 этикетка"},  {2, 1, "2 этикетки"},   {5, 1, "5 этикеток"},  {11, 1, "11 этикеток"},
        {7, 3, "21 этикетка"}, {11, 2, "22 этикетки"}, {5, 5, "25 этикеток"},
    };
    Rig rig;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        const std::string id = "C" + std::to_string(c.layouts) + "x" + std::to_string(c.copies);
        EXPECT_EQ(rig.print(job(id, "net", c.layouts, c.copies), "net"),
                  std::string(c.count) + " (TSPL, 300 dpi) → 10.0.0.5:9100");
    }
}

TEST(LabelJob, EachConnectionKindDeliversAndReports)
{
    Rig rig;
    EXPECT_EQ(rig.print(job("L1", "win", 2, 3), "win"), "6 этикеток (ZPL, 203 dpi) → «Xprinter» (RAW)");
    ASSERT_EQ(rig.host.printed.size(), 1u);
    EXPECT_EQ(rig.host.printed[0].printer, "Xprinter");
    EXPECT_EQ(rig.host.printed[0].title, "Заказ 12");
    const auto labels = readPrinterFile(rig.host.printed[0].bytes);
    EXPECT_EQ(labels.labels.size(), 2u);
    EXPECT_EQ(labels.copies, (std::vector<int>{3, 3}));

    EXPECT_EQ(rig.print(job("L2", "net", 1, 1), "net"), "1 этикетка (TSPL, 300 dpi) → 10.0.0.5:9100");
    ASSERT_EQ(rig.host.sent.size(), 1u);
    EXPECT_EQ(rig.host.sent[0].port, 9100);

    EXPECT_EQ(rig.print(job("L3", "dir", 1, 1, "Шкаф: кухня/верх"), "dir"),
              "1 этикетка (EZPL, 203 dpi) → файл C:\\labels\\Шкаф_ кухня_верх-L3.prn");
    EXPECT_EQ(rig.print(job("L4", "dir", 1, 0, std::nullopt), "dir"),
              "1 этикетка (EZPL, 203 dpi) → файл C:\\labels\\labels-L4-L4.prn");

    // Every printer file is kept for the preview, as sent.
    EXPECT_EQ(rig.engine->printed("L1"), rig.host.printed[0].bytes);
    EXPECT_EQ(rig.engine->printed("L2"), rig.host.sent[0].bytes);
    EXPECT_EQ(rig.engine->printed("L3"), rig.host.files.at("C:\\labels\\Шкаф_ кухня_верх-L3.prn"));
    EXPECT_EQ(rig.host.stored("prints").size(), 4u);
}

TEST(LabelJob, NetworkTargets)
{
    struct Case {
        const char* target;
        std::string host;
        int port;
    };
    const Case kCases[] = {
        {"printer.local", "printer.local", 9100},  {"printer.local:6101", "printer.local", 6101},
        {"10.0.0.9:abc", "10.0.0.9", 9100},        {"10.0.0.9:0", "10.0.0.9", 9100},
        {"10.0.0.9:9101:extra", "10.0.0.9", 9101},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.target);
        Rig rig(c.target);
        EXPECT_EQ(rig.print(job("N1", "net", 1, 1), "net"),
                  "1 этикетка (TSPL, 300 dpi) → " + c.host + ":" + std::to_string(c.port));
        ASSERT_EQ(rig.host.sent.size(), 1u);
        EXPECT_EQ(rig.host.sent[0].host, c.host);
        EXPECT_EQ(rig.host.sent[0].port, c.port);
    }
}

TEST(LabelJob, FailuresCarryTheirTextAndKeepThePreview)
{
    {
        Rig rig(":9100");
        try {
            rig.print(job("N1", "net", 1, 1), "net");
            ADD_FAILURE() << "an empty host must fail";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Не указан адрес принтера в сети");
        }
    }
    {
        Rig rig;
        rig.host.failures["tcpSend"] = "Connection refused (os error 111)";
        try {
            rig.print(job("N2", "net", 1, 1), "net");
            ADD_FAILURE() << "a refused connection must fail";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Принтер не принимает соединение (Connection refused (os error 111))");
        }
        EXPECT_TRUE(rig.engine->printed("N2")) << "the file is kept even when sending fails";
    }
    {
        Rig rig;
        try {
            rig.run(rig.engine->printJob(job("N3", "nowhere", 1, 1), std::nullopt));
            ADD_FAILURE() << "no printer must fail";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), kNoPrinter);
        }
        EXPECT_FALSE(rig.engine->printed("N3"));
    }
}

// A printer that took part of a job and then broke off may print it or
// not: the job is settled as uncertain, as one cut off by a crash. A send
// that failed before any byte reached the printer is an ordinary failure.
TEST(LabelJob, APartlySentJobIsSettledUncertain)
{
    struct Case {
        const char* name;
        const char* hostText;
        bool partly;
        const char* detail;
    };
    const Case kCases[] = {
        {"reset after part of the job", "Connection reset by peer (os error 104)", true,
         "Принтер оборвал соединение (Connection reset by peer (os error 104)) — принтер получил часть задания; "
         "проверьте, напечатано ли; если нет — «Напечатать ещё раз»"},
        {"stalled after part of the job", "Принтер не принимает данные: за 30 с не принято ни байта", true,
         "Принтер не принимает данные: за 30 с не принято ни байта — принтер получил часть задания; "
         "проверьте, напечатано ли; если нет — «Напечатать ещё раз»"},
        {"refused before any byte", "Connection refused (os error 111)", false,
         "Принтер не принимает соединение (Connection refused (os error 111))"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.host.failures["tcpSend"] = c.hostText;
        if (c.partly) rig.host.partlySent.insert("tcpSend");
        rig.run(rig.engine->handle(job("U1", "net", 1, 1)));
        ASSERT_EQ(rig.engine->state().journal.size(), 1u);
        const JournalEntry& entry = rig.engine->state().journal[0];
        EXPECT_EQ(entry.status, JobStatus::Failed);
        EXPECT_EQ(entry.detail, c.detail);
        EXPECT_EQ(entry.uncertain, c.partly);
        EXPECT_EQ(rig.host.stored("journal")[0].value("uncertain", false), c.partly);
        EXPECT_TRUE(rig.engine->printed("U1")) << "the preview and the repeat stay offered";
    }
}

// A send cut short by the program's stop leaves the job "working" on disk;
// the next start settles it as one cut off by a crash.
TEST(LabelJob, AJobStoppedWhileSendingIsSettledAtTheNextStart)
{
    Rig rig;
    rig.host.failures["tcpSend"] = "Остановлено: программа закрывается";
    rig.host.stopped.insert("tcpSend");
    rig.run(rig.engine->handle(job("S1", "net", 1, 1)));
    EXPECT_EQ(rig.host.stored("journal")[0]["status"], "working");
    EXPECT_FALSE(rig.engine->state().working);

    rig.restart();
    rig.load();
    ASSERT_EQ(rig.engine->state().journal.size(), 1u);
    const JournalEntry& entry = rig.engine->state().journal[0];
    EXPECT_EQ(entry.status, JobStatus::Failed);
    EXPECT_EQ(entry.uncertain, true);
    EXPECT_EQ(entry.detail,
              "Программа остановилась во время работы — проверьте, напечатано ли; если нет — «Напечатать ещё раз»");
}

// The printer file is sent before its copy is kept: a data folder with no
// room for the copy costs no print, the job's outcome is the send's, and
// the log says the copy is missing. Nothing is offered for a copy not kept.
TEST(LabelJob, ACopyThatCannotBeKeptCostsNoPrint)
{
    struct Case {
        const char* name;
        const char* sendFailure; // none: the send succeeds
        const char* outcome;     // the result text or the failure text
    };
    const Case kCases[] = {
        {"printed", nullptr, "1 этикетка (ZPL, 203 dpi) → «Xprinter» (RAW)"},
        {"not printed", "принтер «Xprinter» не найден: ошибка", "принтер «Xprinter» не найден: ошибка"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.print(job("K0", "win", 1, 1), "win"); // a copy kept before, which must stay
        rig.host.failures["write:prints"] = "No space left on device (os error 28)";
        if (c.sendFailure) rig.host.failures["printRaw"] = c.sendFailure;
        std::optional<bool> keptBeforeSending;
        rig.host.onPrintRaw = [&] { keptBeforeSending = rig.engine->printed("K1").has_value(); };
        std::string outcome;
        try {
            outcome = rig.print(job("K1", "win", 1, 1), "win");
        } catch (const Failure& failure) {
            outcome = failure.what();
        }
        EXPECT_EQ(outcome, c.outcome);
        if (!c.sendFailure) {
            EXPECT_EQ(keptBeforeSending, false);
        }
        EXPECT_FALSE(rig.engine->printed("K1"));
        EXPECT_TRUE(rig.engine->printed("K0"));
        ASSERT_FALSE(rig.logged.empty());
        EXPECT_EQ(rig.logged.back(), "job K1: the printer file could not be kept for the preview: "
                                     "No space left on device (os error 28)");
    }
}

TEST(LabelJob, TooManyLabelsFailBeforeAnythingIsDrawn)
{
    struct Case {
        const char* printer;
        int layouts, copies;
        const char* failure; // none: printed
    };
    const Case kCases[] = {
        {"net", 10, 999, nullptr},
        {"net", 11, 999, "Слишком много этикеток в задании: 10989 (можно не больше 10000)"},
        {"pdf", 2000, 999, "Слишком много этикеток в задании: 1998000 (можно не больше 10000)"},
        {"dir", 10001, 1, "Слишком много этикеток в задании: 10001 (можно не больше 10000)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.layouts) + " x " + std::to_string(c.copies) + " to " + c.printer);
        Rig rig;
        const PortalJob many = job("M", c.printer, c.layouts, c.copies);
        if (!c.failure) {
            EXPECT_EQ(rig.print(many, c.printer).rfind("9990 этикеток (TSPL, 300 dpi)", 0), 0u);
            continue;
        }
        try {
            rig.print(many, c.printer);
            ADD_FAILURE() << "must fail";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), c.failure);
        }
        EXPECT_FALSE(rig.engine->printed("M"));
        EXPECT_TRUE(rig.host.files.empty());
    }
}

// `count` layouts of `w` x `h` mm for `target`, `copies` each.
PortalJob sizedJob(const std::string& target, double w, double h, int count, int copies)
{
    Json job = labelJobJson("L", target, count, copies);
    for (Json& layout : job["payload"]["layouts"]) {
        layout["w"] = w;
        layout["h"] = h;
    }
    return portalJobFromJson(std::move(job));
}

TEST(LabelJob, LabelsNoLabelPrinterPrintsAreRefusedByTheirSize)
{
    // Printers of sampleConfig(): "win" ZPL 203 dpi, "net" TSPL 300 dpi,
    // "dir" EZPL 203 dpi, "pdf".
    struct Case {
        const char* printer;
        double w, h;
        int layouts, copies;
        const char* failure; // none: within
    };
    const char* kTooWide = "Этикетка слишком большая: 1000 мм × 1000 мм — принтеры этикеток печатают не шире 216 мм";
    const Case kCases[] = {
        {"net", 1000, 1000, 1, 1, kTooWide},
        {"win", 1000, 1000, 1, 1, kTooWide},
        {"dir", 1000, 1000, 1, 1, kTooWide},
        {"pdf", 1000, 1000, 1, 1, kTooWide},
        {"net", 216.5, 230, 1, 1,
         "Этикетка слишком большая: 216,5 мм × 230 мм — принтеры этикеток печатают не шире 216 мм"},
        {"net", 1000, 216, 1, 1, nullptr}, // fits across the head the other way
        // 2592 x 12000 dots each: 3.1 billion together, 2.0 billion.
        {"net", 216, 1000, 100, 1,
         "Этикетки слишком большие: 100 этикеток, всего 21,6 м² — при 300 dpi одно задание печатает до 13,8 м²"},
        {"net", 216, 1000, 64, 1, nullptr},
        // 1728 x 8000 dots each.
        {"win", 216, 1000, 145, 1,
         "Этикетки слишком большие: 145 этикеток, всего 31,3 м² — при 203 dpi одно задание печатает до 31,2 м²"},
        {"dir", 216, 1000, 144, 1, nullptr},
        // The printer makes the copies: each layout is drawn once.
        {"net", 216, 1000, 64, 50, nullptr},
        // A PDF is drawn as vectors: only the width counts.
        {"pdf", 216, 1000, 1000, 1, nullptr},
    };
    Rig rig;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.layouts) + " x " + std::to_string(c.copies) + " of " + numberText(c.w) + " x " +
                     numberText(c.h) + " to " + c.printer);
        Json layout = labelJobJson("L", c.printer)["payload"]["layouts"][0];
        layout["w"] = c.w;
        layout["h"] = c.h;
        const std::vector<LabelLayout> layouts(std::size_t(c.layouts), layoutFromJson(layout));
        const PrinterEntry printer = *rig.printer(c.printer);
        if (!c.failure) {
            EXPECT_NO_THROW(refuseOversizedLabels(layouts, printer));
            continue;
        }
        try {
            refuseOversizedLabels(layouts, printer);
            ADD_FAILURE() << "must fail";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), c.failure);
        }
    }
}

TEST(LabelJob, ALabelJobTooLargeFailsBeforeAnythingIsDrawn)
{
    // The job that took 90 s and 4 GB: 100 layouts of 1000 x 1000 mm, 11 KB.
    for (const char* printer : {"net", "win", "dir", "pdf"}) {
        SCOPED_TRACE(printer);
        Rig rig;
        try {
            rig.print(sizedJob(printer, 1000, 1000, 100, 1), printer);
            ADD_FAILURE() << "must fail";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(),
                         "Этикетка слишком большая: 1000 мм × 1000 мм — принтеры этикеток печатают не шире 216 мм");
        }
        EXPECT_FALSE(rig.engine->printed("L"));
        EXPECT_TRUE(rig.host.files.empty());
        EXPECT_TRUE(rig.host.sent.empty());
        EXPECT_TRUE(rig.host.printed.empty());
        EXPECT_EQ(rig.print(sizedJob(printer, 100, 70, 2, 3), printer).rfind("PDF", 0) == 0,
                  std::string(printer) == "pdf")
            << "an ordinary job on the same printer prints";
    }
}

TEST(LabelJob, KeptPrinterFilesAreBoundedBySizeAtLoadAndAfterPrinting)
{
    // Three files of almost half the limit each, as a damaged or older
    // store may hold them.
    Rig rig;
    // Two such files take the limit less 200 bytes and fit; a third goes over it.
    const std::size_t almostHalf = kPrintsBytesLimit / 2 - 100;
    Json prints = Json::object();
    for (const char* id : {"A", "B", "C"}) prints[id] = std::string(almostHalf, 'Q');
    rig.host.state["prints"] = prints.dump();
    // The rig has loaded once already in its constructor, so it must load again to see the new
    // store.
    rig.load();
    // Reads the ids afresh at each call, in the order they are kept, oldest first.
    const auto keptIds = [&] {
        std::vector<std::string> ids;
        for (const auto& item : rig.engine->prints()) ids.push_back(item.first);
        return ids;
    };
    EXPECT_EQ(keptIds(), (std::vector<std::string>{"B", "C"})) << "the oldest goes at load";

    // A new file (well above 200 bytes as Base64) pushes B out too.
    rig.print(job("D", "dir", 1, 1), "dir");
    // B and C left 200 bytes free, which D exceeds, so the oldest, B, has to go.
    EXPECT_EQ(keptIds(), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(rig.host.stored("prints").size(), 2u);
}

TEST(LabelJob, PdfGoesToTheDocumentsFolderAndOpens)
{
    Rig rig;
    const std::string result = rig.print(job("P1", "pdf", 2, 2), "pdf");
    const std::string path = "C:\\Users\\Цех\\Documents\\Заказ 12-P1.pdf";
    EXPECT_EQ(result, "PDF: " + path + " — открыт для печати");
    EXPECT_EQ(rig.host.opened, std::vector<std::string>{path});
    const std::string& pdf = rig.host.files.at(path);
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/Count 4"), std::string::npos) << "two layouts, two copies each: 4 pages";
    EXPECT_FALSE(rig.engine->printed("P1")) << "PDFs are not kept for the preview";
}

// The file is written, so the job is done; its text says that no program
// opened it, and why.
TEST(LabelJob, APdfNothingOpenedSaysSo)
{
    Rig rig;
    rig.host.failures["open"] = "xdg-open ended with code 3";
    const std::string result = rig.print(job("P2", "pdf", 1, 1), "pdf");
    const std::string path = "C:\\Users\\Цех\\Documents\\Заказ 12-P2.pdf";
    EXPECT_EQ(result, "PDF: " + path + " — сохранён; открыть его нечем (xdg-open ended with code 3)");
    EXPECT_EQ(rig.host.files.count(path), 1u);
}

TEST(LabelJob, PrintsKeepsTheTwentyNewestFiles)
{
    Rig rig;
    // One job more than the limit of 20. J1 must leave both the engine's list and the stored copy.
    for (int i = 1; i <= 21; ++i) rig.print(job("J" + std::to_string(i), "dir", 1, 1), "dir");
    EXPECT_EQ(rig.engine->prints().size(), 20u);
    EXPECT_FALSE(rig.engine->printed("J1"));
    EXPECT_TRUE(rig.engine->printed("J2"));
    EXPECT_EQ(rig.host.stored("prints").size(), 20u);
    EXPECT_FALSE(rig.host.stored("prints").contains("J1"));
}

TEST(LabelJob, SafeFileNames)
{
    struct Case {
        const char* text;
        const char* name;
    };
    const Case kCases[] = {
        {"a:b/c\\d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"..\\evil", "_evil"},
        {"...hidden", "hidden"},
        {"  spaced  ", "spaced"},
        {"line\nbreak\t", "line_break_"},
        {"", "file"},
        {"...", "file"},
        {" . ", "file"}, // a name the file service takes never starts with a full stop
        {". .x", "x"},
        {"a\x7F\xC2\x85"
         "b\xC2\x9F",
         "ab"}, // DEL and C1 controls are refused by the file service
        {"\u00A0x\u00A0", "x"},
        // Windows device names would open the device: "_" in front.
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Com1.nc", "_Com1.nc"},
        {"LPT9 .prn", "_LPT9 .prn"},
        {"..aux", "_aux"},
        {"CON-17", "CON-17"},
        {"CONSOLE.nc", "CONSOLE.nc"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(safeFileName(c.text), c.name);
    }
    // Cut by bytes on a character boundary, leaving room for a suffix.
    EXPECT_EQ(safeFileName(std::string(130, 'x')).size(), 120u);
    const std::string cyrillic = safeFileName(std::string(100, 'x') + "Шкаф"); // 100 + 8 bytes
    EXPECT_EQ(cyrillic, std::string(100, 'x') + "Шкаф");
    // Room for 107 bytes: "ф" would end at 108, and is never cut in half.
    EXPECT_EQ(safeFileName(std::string(100, 'x') + "Шкаф", 13), std::string(100, 'x') + "Шка");
    EXPECT_EQ(safeFileName(std::string(100, 'x') + "Шкаф", 19), std::string(100, 'x'));
    EXPECT_EQ(safeFileName("Ш" + std::string(200, 'x'), 120), "file");
}

// A long Cyrillic title and control characters still give a file the
// service accepts: the job is written, not failed.
TEST(LabelJob, LongCyrillicTitleStillWritesItsFile)
{
    EngineRig rig;
    rig.loadPaired();
    Json answer = {{"device", {{"config", sampleConfig()}}}};
    Json job = labelJobJson("J7", "dir");
    std::string title;
    for (int i = 0; i < 70; ++i) title += "Ш";
    job["title"] = title + "\x7F";
    answer["jobs"] = Json::array({job});
    rig.portal.queue("api/device/poll", FakePortal::Answer{200, answer.dump()});
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    ASSERT_EQ(rig.engine->state().journal.size(), 1u);
    EXPECT_EQ(rig.engine->state().journal[0].status, JobStatus::Done) << rig.engine->state().journal[0].detail;
    ASSERT_EQ(rig.host.files.size(), 1u);
    const std::string name = rig.host.files.begin()->first.substr(rig.host.files.begin()->first.rfind('\\') + 1);
    EXPECT_TRUE(host::isAcceptedFileName(name)) << name;
    EXPECT_TRUE(name.ends_with("-J7.prn")) << name;
}

} // namespace
} // namespace kamuro::test

namespace kamuro::test {
namespace {

const std::string kTsplQuestion = statusQuery(PrinterLanguage::Tspl).bytes;

// The text of the failure `print` ends with; "" when it ends without one.
template <typename Print>
std::string failureOf(Print print)
{
    try {
        print();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

// A printer that says it cannot print gets nothing: the job fails naming the
// cause in Russian, and its file is kept for the preview and a repeat.
TEST(LabelJobStatus, APrinterThatCannotPrintGetsNothing)
{
    struct Case {
        const char* why;
        const char* printer;
        std::string tsplByte;  // the network printer's status byte
        SpoolerStatus spooler; // what the print service says of "Xprinter"
        const char* failure;
    };
    const SpoolerStatus idle{"idle", {}, true, std::nullopt};
    const Case kCases[] = {
        {"network printer out of labels", "net", "\x04", idle,
         "В принтере кончились наклейки — вставьте рулон и нажмите «Напечатать ещё раз»"},
        {"network printer paused", "net", "\x10", idle,
         "Принтер на паузе — снимите с паузы и нажмите «Напечатать ещё раз»"},
        {"spooler printer without media", "win", std::string(1, '\0'),
         SpoolerStatus{"idle", {"media-empty-error"}, true, std::nullopt},
         "В принтере кончились наклейки — вставьте рулон и нажмите «Напечатать ещё раз»"},
        {"spooler queue stopped", "win", std::string(1, '\0'), SpoolerStatus{"stopped", {"paused"}, true, std::nullopt},
         "Принтер на паузе — снимите с паузы и нажмите «Напечатать ещё раз»"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        Rig rig;
        rig.host.answers[{"10.0.0.5", 9100}][kTsplQuestion] = c.tsplByte;
        rig.host.printerStatuses["Xprinter"] = c.spooler;
        EXPECT_EQ(failureOf([&] { rig.print(job("S1", c.printer, 1, 1), c.printer); }), c.failure);
        EXPECT_TRUE(rig.host.sent.empty());
        EXPECT_TRUE(rig.host.printed.empty());
        EXPECT_TRUE(rig.engine->printed("S1")) << "kept for the preview";
    }
}

TEST(LabelJobStatus, AFaultThatCameWhilePrintingIsTheOutcome)
{
    Rig rig;
    rig.host.onPrintRaw = [&] { rig.host.printerStatuses["Xprinter"] = {"stopped", {"door-open"}, true, "stopped"}; };
    EXPECT_EQ(failureOf([&] { rig.print(job("S2", "win", 1, 1), "win"); }),
              "Открыта крышка или печатающая головка — закройте их и нажмите «Напечатать ещё раз»");
    EXPECT_EQ(rig.host.printed.size(), 1u) << "the job was sent";
    EXPECT_EQ(rig.engine->printed("S2"), rig.host.printed[0].bytes);
    EXPECT_EQ(rig.host.statusQueries.size(), 2u) << "asked before and after";
}

// After sending, the print service is asked of our job by the number it
// gave the document: a job it canceled or holds did not print.
TEST(LabelJobStatus, ThePrintServicesWordOnOurJobIsTheOutcome)
{
    struct Case {
        const char* jobState;
        const char* failure; // "" for none
    };
    const Case kCases[] = {
        {"completed", ""},
        {"canceled", "Служба печати отменила задание — посмотрите очередь печати и нажмите «Напечатать ещё раз»"},
        {"aborted", "Служба печати отменила задание — посмотрите очередь печати и нажмите «Напечатать ещё раз»"},
        {"pending-held", "Принтер на паузе — снимите с паузы и нажмите «Напечатать ещё раз»"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.jobState);
        Rig rig;
        rig.host.onPrintRaw = [&] { rig.host.printerStatuses["Xprinter"] = {"idle", {}, true, c.jobState}; };
        EXPECT_EQ(failureOf([&] { rig.print(job("S6", "win", 1, 1), "win"); }), c.failure);
        using Query = std::pair<std::string, std::optional<std::string>>;
        EXPECT_EQ(rig.host.statusQueries, (std::vector<Query>{{"Xprinter", std::nullopt}, {"Xprinter", "1"}}));
    }
}

TEST(LabelJobStatus, ASilentPrinterGetsTheJobAndTheOutcomeSaysItsStateIsNotKnown)
{
    Rig rig;
    rig.host.answers.clear();
    EXPECT_EQ(rig.print(job("S3", "net", 1, 1), "net"),
              "1 этикетка (TSPL, 300 dpi) → 10.0.0.5:9100 — принтер не ответил, в каком он состоянии; проверьте, вышли "
              "ли этикетки");
    EXPECT_EQ(rig.host.sent.size(), 1u);
    EXPECT_EQ(rig.host.queries.size(), 2u);

    // A healthy one is asked twice and its outcome is plain; a folder is
    // never asked.
    Rig healthy;
    EXPECT_EQ(healthy.print(job("S4", "net", 1, 1), "net"), "1 этикетка (TSPL, 300 dpi) → 10.0.0.5:9100");
    EXPECT_EQ(healthy.host.queries.size(), 2u);
    healthy.print(job("S5", "dir", 1, 1), "dir");
    EXPECT_EQ(healthy.host.queries.size(), 2u);
    EXPECT_TRUE(healthy.host.statusQueries.empty());
}

} // namespace
} // namespace kamuro::test
