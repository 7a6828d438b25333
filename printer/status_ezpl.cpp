// EZPL (GoDEX) status, read after the EZPL programming manual: `~S,CHECK`
// answers a two-digit code at once, provided immediate answers are on
// (`^XSET,IMMEDIATE,1`, sent in the same question). The transport takes the
// two digits and does not wait for whatever line end a model adds.
//
//   00 ready                 07 file name not found   21 in setting mode
//   01 media empty or jam    08 duplicate name        22 in keyboard mode
//   02 media empty or jam    09 syntax error          50 printing
//   03 ribbon empty          10 cutter jam            60 data in process
//   04 print head up (open)  11 extended memory not found
//   05 rewinder full         20 pause
//   06 file system full
//
// The printer does not tell an empty roll from a jam: both are reported, so
// the worker checks both. Faults it reports without a cause we can name
// (rewinder, memory, a command it refused) read as Unknown; a menu or
// keyboard mode holds jobs as a pause does.

#include <array>
#include <string>

#include "printer/printer_status_readers.h"

namespace kamuro {
namespace {

constexpr AnswerEnd kEnd{.byte = -1, .count = 0, .length = 2, .maxBytes = 2};

struct Code {
    int code;
    PrinterConditions conditions;
};

using C = PrinterCondition;
constexpr std::array<Code, 17> kCodes{{
    {0, {}},
    {1, {C::OutOfLabels, C::PaperJam}},
    {2, {C::OutOfLabels, C::PaperJam}},
    {3, {C::OutOfRibbon}},
    {4, {C::HeadOpen}},
    {5, {C::Unknown}},
    {6, {C::Unknown}},
    {7, {C::Unknown}},
    {8, {C::Unknown}},
    {9, {C::Unknown}},
    {10, {C::PaperJam}},
    {11, {C::Unknown}},
    {20, {C::Paused}},
    {21, {C::Paused}},
    {22, {C::Paused}},
    {50, {C::Printing}},
    {60, {C::Printing}},
}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

StatusQuery ezplStatusQuery() { return {"^XSET,IMMEDIATE,1\r\n~S,CHECK\r\n", kEnd}; }

PrinterStatus readEzplStatus(std::string_view answer)
{
    status_answer::checkSize(answer, kEnd);
    if (answer.size() < kEnd.length) status_answer::refuse(answer, "ответ оборван");
    if (!isDigit(answer[0]) || !isDigit(answer[1])) status_answer::refuse(answer, "код состояния не из двух цифр");
    const int code = (answer[0] - '0') * 10 + (answer[1] - '0');
    for (const Code& known : kCodes) {
        if (known.code != code) continue;
        PrinterStatus status;
        status.conditions = known.conditions;
        status.raw = std::string(answer);
        return status;
    }
    status_answer::refuse(answer, "неизвестный код состояния " + std::string(answer));
}

} // namespace kamuro
