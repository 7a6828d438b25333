#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "printer/printer_status.h"
#include "printer/printer_status_query.h"
#include "printer/spooler_reasons.h"

namespace kamuro {
namespace {

using C = PrinterCondition;

std::string wordsOf(PrinterConditions conditions) { return statusWords(PrinterStatus{conditions, ""}); }

// The reason a reader refuses `answer` with, or "" when it reads it.
std::string refusal(PrinterLanguage lang, std::string_view answer)
{
    try {
        readStatusAnswer(lang, answer);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

struct ReadCase {
    const char* why;
    std::string answer;
    PrinterConditions expected;
};

void expectReads(PrinterLanguage lang, const std::vector<ReadCase>& cases)
{
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.why);
        try {
            const PrinterStatus status = readStatusAnswer(lang, c.answer);
            EXPECT_EQ(wordsOf(status.conditions), wordsOf(c.expected));
            EXPECT_TRUE(status.conditions == c.expected);
            EXPECT_EQ(status.raw, c.answer);
        } catch (const Failure& failure) {
            ADD_FAILURE() << failure.what();
        }
    }
}

struct RefuseCase {
    const char* why;
    std::string answer;
    const char* reason;
};

void expectRefuses(PrinterLanguage lang, const std::vector<RefuseCase>& cases)
{
    for (const RefuseCase& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string text = refusal(lang, c.answer);
        EXPECT_TRUE(text.starts_with("Непонятный ответ принтера о состоянии: ")) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
}

// ---- ZPL ~HS --------------------------------------------------------------

const std::string kZpl1 = "030,0,0,0812,000,0,0,0,000,0,0,0";
const std::string kZpl2 = "001,0,0,0,1,2,6,0,00000000,1,000";
const std::string kZpl3 = "1234,0";

std::string frame(const std::string& fields) { return "\x02" + fields + "\x03\r\n"; }

std::string zpl(const std::string& first = kZpl1, const std::string& second = kZpl2, const std::string& third = kZpl3)
{
    return frame(first) + frame(second) + frame(third);
}

// `fields` with its field `index` (from 0) replaced by `value`.
std::string withField(const std::string& fields, std::size_t index, const std::string& value)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start = fields.find(',', start) + 1;
    const std::size_t end = fields.find(',', start);
    return fields.substr(0, start) + value + (end == std::string::npos ? "" : fields.substr(end));
}

TEST(PrinterStatus, ZplHostStatusFlags)
{
    expectReads(PrinterLanguage::Zpl,
                {
                    {"all clear", zpl(), {}},
                    {"paper out", zpl(withField(kZpl1, 1, "1")), {C::OutOfLabels}},
                    {"pause", zpl(withField(kZpl1, 2, "1")), {C::Paused}},
                    {"formats waiting in the buffer", zpl(withField(kZpl1, 4, "002")), {C::Printing}},
                    {"buffer full", zpl(withField(kZpl1, 5, "1")), {C::BufferFull}},
                    {"diagnostic mode prints as before", zpl(withField(kZpl1, 6, "1")), {}},
                    {"a partial format is arriving", zpl(withField(kZpl1, 7, "1")), {C::Printing}},
                    {"corrupt RAM is the printer's own matter", zpl(withField(kZpl1, 9, "1")), {}},
                    {"a cold head warms up and prints", zpl(withField(kZpl1, 10, "1")), {}},
                    {"over temperature", zpl(withField(kZpl1, 11, "1")), {C::Overheated}},
                    {"head up", zpl(kZpl1, withField(kZpl2, 2, "1")), {C::HeadOpen}},
                    {"ribbon out", zpl(kZpl1, withField(kZpl2, 3, "1")), {C::OutOfRibbon}},
                    {"labels remaining in the batch", zpl(kZpl1, withField(kZpl2, 8, "00000012")), {C::Printing}},
                    {"several at once",
                     zpl(withField(withField(kZpl1, 1, "1"), 2, "1"), withField(kZpl2, 2, "1")),
                     {C::Paused, C::OutOfLabels, C::HeadOpen}},
                    {"fields later firmware appends", zpl(kZpl1 + ",1,XY", kZpl2 + ",0", kZpl3 + ",00"), {}},
                });
}

TEST(PrinterStatus, ZplRefusesWhatIsNotThreeStrings)
{
    const std::string good = zpl();
    expectRefuses(PrinterLanguage::Zpl,
                  {
                      {"nothing", "", "пустой ответ"},
                      {"cut after the first string", frame(kZpl1), "ответ оборван: нет строка 2"},
                      {"cut inside a string", good.substr(0, 50), "без <ETX>"},
                      {"cut between ETX and LF", good.substr(0, good.size() - 1), "оборван после <ETX>"},
                      {"cut right after ETX", good.substr(0, good.size() - 2), "оборван после <ETX>"},
                      {"a fourth string", good + frame(kZpl3), "лишние байты"},
                      {"trailing noise", good + "x", "лишние байты"},
                      {"no STX", kZpl1 + "\x03\r\n" + frame(kZpl2) + frame(kZpl3), "строка 1 не начинается с <STX>"},
                      {"LF alone after ETX", "\x02" + kZpl1 + "\x03\n" + frame(kZpl2) + frame(kZpl3), "не <CR><LF>"},
                      {"too few fields", zpl(kZpl1, "001,0,0"), "строка 2: 3 полей вместо 11"},
                      {"letters in a number", zpl(withField(kZpl1, 3, "08a2")), "поле 4: не число"},
                      {"empty field", zpl(kZpl1, kZpl2, ",0"), "строка 3, поле 1: не число"},
                      {"flag neither 0 nor 1", zpl(withField(kZpl1, 1, "2")), "поле 2: не 0 и не 1"},
                      {"control bytes in an appended field", zpl(kZpl1 + ",\x01"), "управляющие знаки"},
                      {"oversized", zpl(kZpl1 + "," + std::string(300, '7')), "длиннее 256 байт"},
                      {"another language's answer", std::string(1, '\0'), "не начинается с <STX>"},
                      {"a web page", "<html><body>Zebra</body></html>", "не начинается с <STX>"},
                  });
}

// ---- TSPL <ESC>!? and <ESC>!S ---------------------------------------------

std::string byte(unsigned value) { return std::string(1, static_cast<char>(value)); }

std::string detailed(const std::string& four) { return "\x02" + four + "\x03\r\n"; }

TEST(PrinterStatus, TsplStatusByteBits)
{
    expectReads(PrinterLanguage::Tspl,
                {
                    {"ready", byte(0x00), {}},
                    {"head opened", byte(0x01), {C::HeadOpen}},
                    {"paper jam", byte(0x02), {C::PaperJam}},
                    {"out of paper", byte(0x04), {C::OutOfLabels}},
                    {"out of ribbon", byte(0x08), {C::OutOfRibbon}},
                    {"pause", byte(0x10), {C::Paused}},
                    {"printing", byte(0x20), {C::Printing}},
                    {"cover opened", byte(0x40), {C::HeadOpen}},
                    {"temperature over range", byte(0x80), {C::Overheated}},
                    {"out of ribbon and paper", byte(0x0C), {C::OutOfLabels, C::OutOfRibbon}},
                    {"every bit",
                     byte(0xFF),
                     {C::HeadOpen, C::PaperJam, C::OutOfLabels, C::OutOfRibbon, C::Paused, C::Printing, C::Overheated}},
                });
}

TEST(PrinterStatus, TsplDetailedStatusBytes)
{
    expectReads(PrinterLanguage::Tspl,
                {
                    {"normal", detailed("@@@@"), {}},
                    {"pause", detailed("`@@@"), {C::Paused}},
                    {"printing batch", detailed("P@@@"), {C::Printing}},
                    {"waiting for the label to be taken", detailed("L@@@"), {C::Printing}},
                    {"waiting for the print key", detailed("K@@@"), {C::Paused}},
                    {"receive buffer full", detailed("@H@@"), {C::BufferFull}},
                    {"head overheat", detailed("E@A@"), {C::Overheated}},
                    {"motor overheat", detailed("E@B@"), {C::Overheated}},
                    {"cutter jam", detailed("E@H@"), {C::PaperJam}},
                    {"print head error", detailed("E@D@"), {C::Unknown}},
                    {"paper empty", detailed("E@@A"), {C::OutOfLabels}},
                    {"paper jam", detailed("E@@B"), {C::PaperJam}},
                    {"ribbon empty", detailed("E@@D"), {C::OutOfRibbon}},
                    {"ribbon jam", detailed("E@@H"), {C::OutOfRibbon}},
                    {"head open", detailed("E@@`"), {C::HeadOpen}},
                    {"paper and ribbon empty", detailed("E@@E"), {C::OutOfLabels, C::OutOfRibbon}},
                    {"an error without its cause", detailed("E@@@"), {C::Unknown}},
                });
}

TEST(PrinterStatus, TsplRefusesGarbage)
{
    expectRefuses(PrinterLanguage::Tspl,
                  {
                      {"nothing", "", "пустой ответ"},
                      {"detailed answer cut short", detailed("@@@@").substr(0, 5), "ответ оборван"},
                      {"two bytes", std::string(2, '\0'), "не начинается с <STX>"},
                      {"unknown message", detailed("Z@@@"), "неизвестное сообщение"},
                      {"status byte without 0x40", detailed("@\x01@@"), "байт состояния 2"},
                      {"status byte above 0x7F", detailed("@@\xC1@"), "байт состояния 3"},
                      {"wrong end", "\x02@@@@\x03\n\r", "не <ETX><CR><LF>"},
                      {"oversized", detailed("@@@@") + "\x02", "длиннее 8 байт"},
                  });
}

// ---- EZPL ~S,CHECK --------------------------------------------------------

TEST(PrinterStatus, EzplCheckCodes)
{
    expectReads(PrinterLanguage::Ezpl, {
                                           {"ready", "00", {}},
                                           {"media empty or jam", "01", {C::OutOfLabels, C::PaperJam}},
                                           {"media empty or jam (2)", "02", {C::OutOfLabels, C::PaperJam}},
                                           {"ribbon empty", "03", {C::OutOfRibbon}},
                                           {"print head up", "04", {C::HeadOpen}},
                                           {"rewinder full", "05", {C::Unknown}},
                                           {"file system full", "06", {C::Unknown}},
                                           {"syntax error", "09", {C::Unknown}},
                                           {"cutter jam", "10", {C::PaperJam}},
                                           {"extended memory not found", "11", {C::Unknown}},
                                           {"pause", "20", {C::Paused}},
                                           {"setting mode", "21", {C::Paused}},
                                           {"keyboard mode", "22", {C::Paused}},
                                           {"printing", "50", {C::Printing}},
                                           {"data in process", "60", {C::Printing}},
                                       });
}

TEST(PrinterStatus, EzplRefusesGarbage)
{
    expectRefuses(PrinterLanguage::Ezpl, {
                                             {"nothing", "", "пустой ответ"},
                                             {"one digit", "0", "ответ оборван"},
                                             {"letters", "OK", "не из двух цифр"},
                                             {"a code not documented", "42", "неизвестный код состояния 42"},
                                             {"with its line end", "00\r\n", "длиннее 2 байт"},
                                         });
}

TEST(PrinterStatus, QueriesEndWhereTheirAnswersEnd)
{
    struct Case {
        PrinterLanguage lang;
        std::string bytes;
        int byte;
        int count;
        std::size_t length;
        std::size_t maxBytes;
    };
    const Case kCases[] = {
        {PrinterLanguage::Zpl, "~HS", '\n', 3, 0, 256},
        {PrinterLanguage::Tspl, "\x1b!?", -1, 0, 1, 1},
        {PrinterLanguage::Ezpl, "^XSET,IMMEDIATE,1\r\n~S,CHECK\r\n", -1, 0, 2, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(enumText(c.lang));
        const StatusQuery query = statusQuery(c.lang);
        EXPECT_EQ(query.bytes, c.bytes);
        EXPECT_EQ(query.end.byte, c.byte);
        EXPECT_EQ(query.end.count, c.count);
        EXPECT_EQ(query.end.length, c.length);
        EXPECT_EQ(query.end.maxBytes, c.maxBytes);
    }
    const std::optional<StatusQuery> detailedTspl = detailedStatusQuery(PrinterLanguage::Tspl);
    ASSERT_TRUE(detailedTspl);
    EXPECT_EQ(detailedTspl->bytes, "\x1b!S");
    EXPECT_EQ(detailedTspl->end.length, 8U);
    EXPECT_FALSE(detailedStatusQuery(PrinterLanguage::Zpl));
    EXPECT_FALSE(detailedStatusQuery(PrinterLanguage::Ezpl));
}

TEST(PrinterStatus, RefusalShowsTheStartOfTheAnswerWrittenOut)
{
    EXPECT_EQ(refusal(PrinterLanguage::Ezpl, "\x1b\n"),
              "Непонятный ответ принтера о состоянии: код состояния не из двух цифр (\\x1b\\n)");
    const std::string flood = refusal(PrinterLanguage::Zpl, std::string(1000, 'A'));
    EXPECT_EQ(flood, "Непонятный ответ принтера о состоянии: ответ длиннее 256 байт (" + std::string(48, 'A') + "…)");
}

// ---- print services -------------------------------------------------------

TEST(PrinterStatus, SpoolerWords)
{
    struct Case {
        const char* state;
        std::vector<std::string> reasons;
        std::optional<std::string_view> job;
        PrinterConditions expected;
    };
    const Case kCases[] = {
        {"idle", {}, std::nullopt, {}},
        {"idle", {"none"}, std::nullopt, {}},
        {"processing", {}, std::nullopt, {C::Printing}},
        {"stopped", {"paused"}, std::nullopt, {C::Paused}},
        {"stopped", {}, std::nullopt, {C::Paused}},
        {"stopped", {"media-empty-error"}, std::nullopt, {C::OutOfLabels}},
        {"idle", {"media-empty"}, std::nullopt, {C::OutOfLabels}},
        {"idle", {"media-empty-warning"}, std::nullopt, {}},
        {"idle", {"media-needed-error"}, std::nullopt, {C::OutOfLabels}},
        {"idle", {"media-jam-error"}, std::nullopt, {C::PaperJam}},
        {"idle", {"door-open-error"}, std::nullopt, {C::HeadOpen}},
        {"idle", {"cover-open"}, std::nullopt, {C::HeadOpen}},
        {"idle", {"interlock-open-error"}, std::nullopt, {C::HeadOpen}},
        {"idle", {"moving-to-paused"}, std::nullopt, {C::Paused}},
        {"idle", {"offline"}, std::nullopt, {C::NotAnswering}},
        {"idle", {"offline-report"}, std::nullopt, {}},
        {"idle", {"timed-out-error"}, std::nullopt, {C::NotAnswering}},
        {"idle", {"marker-supply-empty-error"}, std::nullopt, {C::OutOfRibbon}},
        {"idle", {"toner-empty"}, std::nullopt, {C::OutOfRibbon}},
        {"idle", {"marker-supply-low"}, std::nullopt, {}},
        {"idle", {"spool-area-full"}, std::nullopt, {C::BufferFull}},
        {"idle", {"other"}, std::nullopt, {C::Unknown}},
        {"idle", {"com.vendor-fuser-error"}, std::nullopt, {C::Unknown}},
        {"idle", {"cups-missing-filter-warning", "connecting-to-device"}, std::nullopt, {}},
        {"processing", {"media-jam-error", "door-open-error"}, std::nullopt, {C::Printing, C::HeadOpen, C::PaperJam}},
        {"idle", {}, "pending", {}},
        {"idle", {}, "held", {C::Paused}},
        {"idle", {}, "pending-held", {C::Paused}},
        {"idle", {}, "processing", {C::Printing}},
        {"idle", {}, "stopped", {C::Paused}},
        {"idle", {}, "processing-stopped", {C::Paused}},
        {"stopped", {"media-empty-error"}, "stopped", {C::OutOfLabels}},
        {"idle", {}, "canceled", {C::JobCanceled}},
        {"idle", {}, "aborted", {C::JobCanceled}},
        {"idle", {}, "completed", {}},
    };
    for (const Case& c : kCases) {
        const std::string raw = c.state + (c.reasons.empty() ? "" : "; " + c.reasons[0]) +
                                (c.job ? "; job " + std::string(*c.job) : "");
        SCOPED_TRACE(raw);
        const PrinterStatus status = spoolerStatus(c.state, c.reasons, c.job);
        EXPECT_EQ(wordsOf(status.conditions), wordsOf(c.expected));
        EXPECT_TRUE(status.conditions == c.expected);
        if (c.reasons.size() <= 1) {
            EXPECT_EQ(status.raw, raw);
        }
    }
}

TEST(PrinterStatus, SpoolerRefusesWordsOutsideIpp)
{
    struct Case {
        const char* state;
        std::optional<std::string_view> job;
        const char* message;
    };
    const Case kCases[] = {
        {"Idle", std::nullopt, "Служба печати сообщила непонятное состояние принтера: «Idle»"},
        {"", std::nullopt, "Служба печати сообщила непонятное состояние принтера: «»"},
        {"idle", "done", "Служба печати сообщила непонятное состояние задания: «done»"},
        {"idle", "held\n", "Служба печати сообщила непонятное состояние задания: «held\\n»"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        try {
            spoolerStatus(c.state, {}, c.job);
            ADD_FAILURE() << "read";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), c.message);
        }
    }
}

// ---- what the worker reads ------------------------------------------------

TEST(PrinterStatus, WordsSentencesAndWhetherItCanPrint)
{
    struct Case {
        PrinterConditions conditions;
        bool canPrint;
        const char* words;
        const char* sentence;
    };
    const Case kCases[] = {
        {{}, true, "Готов", ""},
        {{C::Printing}, true, "Печатает", ""},
        {{C::Paused}, false, "Пауза", "Принтер на паузе — снимите с паузы и нажмите «Напечатать ещё раз»"},
        {{C::OutOfLabels},
         false,
         "Кончились наклейки",
         "В принтере кончились наклейки — вставьте рулон и нажмите «Напечатать ещё раз»"},
        {{C::OutOfRibbon},
         false,
         "Кончилась красящая лента",
         "В принтере кончилась красящая лента — вставьте новую ленту и нажмите «Напечатать ещё раз»"},
        {{C::HeadOpen},
         false,
         "Открыта крышка или печатающая головка",
         "Открыта крышка или печатающая головка — закройте их и нажмите «Напечатать ещё раз»"},
        {{C::PaperJam},
         false,
         "Замялась наклейка",
         "В принтере замялась наклейка — уберите замятую наклейку и нажмите «Напечатать ещё раз»"},
        {{C::Overheated},
         true,
         "Перегрев головки",
         "Перегрелась печатающая головка — дайте головке остыть и нажмите «Напечатать ещё раз»"},
        {{C::BufferFull},
         true,
         "Буфер заполнен",
         "Буфер принтера заполнен — подождите немного и нажмите «Напечатать ещё раз»"},
        {{C::NotAnswering},
         true,
         "Не отвечает",
         "Принтер не отвечает — включите принтер или проверьте кабель и нажмите «Напечатать ещё раз»"},
        {{C::Unknown},
         true,
         "Состояние неизвестно",
         "Принтер сообщил о неисправности, которую не назвал — посмотрите на экран принтера и нажмите «Напечатать ещё "
         "раз»"},
        {{C::Printing, C::OutOfLabels, C::HeadOpen},
         false,
         "Печатает, Кончились наклейки, Открыта крышка или печатающая головка",
         "В принтере кончились наклейки, открыта крышка или печатающая головка — вставьте рулон, закройте их и "
         "нажмите «Напечатать ещё раз»"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.words);
        const PrinterStatus status{c.conditions, ""};
        EXPECT_EQ(canPrint(status), c.canPrint);
        EXPECT_EQ(statusWords(status), c.words);
        EXPECT_EQ(faultSentence(status), c.sentence);
    }
}

} // namespace
} // namespace kamuro

namespace kamuro {
namespace {

// For callers that go on whatever came: what cannot be read is Unknown,
// never ready, with the reason handed back for the log.
TEST(PrinterStatus, WhatCannotBeReadIsUnknownWithItsReason)
{
    std::string why;
    const PrinterStatus answer = statusOfAnswer(PrinterLanguage::Zpl, "OK\r\n", &why);
    EXPECT_TRUE(answer.conditions == PrinterConditions{PrinterCondition::Unknown});
    EXPECT_EQ(answer.raw, "OK\r\n");
    EXPECT_TRUE(why.starts_with("Непонятный ответ принтера о состоянии: ")) << why;

    std::string refused;
    const PrinterStatus spooler = spoolerStatusOrUnknown("sleeping", {}, std::nullopt, &refused);
    EXPECT_TRUE(spooler.conditions == PrinterConditions{PrinterCondition::Unknown});
    EXPECT_EQ(spooler.raw, "sleeping");
    EXPECT_FALSE(refused.empty());
    EXPECT_TRUE(spoolerStatusOrUnknown("idle", {}, std::nullopt).conditions.none());
}

} // namespace
} // namespace kamuro
