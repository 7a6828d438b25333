// ZPL `~HS` (host status return), read after the ZPL II Programming Guide:
// three strings, each <STX>fields<ETX><CR><LF>, fields separated by commas.
//
//   string 1  aaa,b,c,dddd,eee,f,g,h,iii,j,k,l
//             aaa interface settings, b paper out, c pause, dddd label length
//             (dots), eee formats in the receive buffer, f buffer full,
//             g communications diagnostic mode, h partial format in progress,
//             iii unused, j corrupt RAM, k under temperature, l over temperature
//   string 2  mmm,n,o,p,q,r,s,t,uuuuuuuu,v,www
//             mmm function settings, n unused, o head up, p ribbon out,
//             q thermal transfer mode, r print mode, s print width mode,
//             t label waiting (peel-off), uuuuuuuu labels remaining in batch,
//             v format while printing (always 1), www graphics stored
//   string 3  xxxx,y
//             xxxx password, y static RAM installed
//
// Later firmware appends fields to a string: they are allowed and ignored.
// Flags that do not change what comes out are read but not reported: an
// under-temperature head warms up and prints, diagnostic mode and a corrupt
// configuration are the printer's own menu matters.

#include <array>
#include <string>
#include <vector>

#include "printer/printer_status_readers.h"

namespace kamuro {
namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';

// Longest answer taken: the three documented strings are 82 bytes; the cap
// leaves room for appended fields.
constexpr AnswerEnd kEnd{.byte = '\n', .count = 3, .length = 0, .maxBytes = 256};
// The documented fields of each string; longer numbers than 8 digits are
// not a printer's.
constexpr std::array<std::size_t, 3> kFieldCounts{12, 11, 2};
constexpr std::size_t kMaxDigits = 8;

using Fields = std::vector<std::string_view>;

std::string ordinal(std::size_t index) { return "строка " + std::to_string(index + 1); }

// The three strings' contents, refusing anything that is not exactly three
// frames.
std::array<std::string_view, 3> frames(std::string_view answer)
{
    std::array<std::string_view, 3> found{};
    std::size_t at = 0;
    for (std::size_t index = 0; index < found.size(); ++index) {
        if (at >= answer.size()) status_answer::refuse(answer, "ответ оборван: нет " + ordinal(index));
        if (answer[at] != kStx) status_answer::refuse(answer, ordinal(index) + " не начинается с <STX>");
        const std::size_t etx = answer.find(kEtx, at + 1);
        if (etx == std::string_view::npos)
            status_answer::refuse(answer, "ответ оборван: " + ordinal(index) + " без <ETX>");
        const std::string_view tail = answer.substr(etx + 1, 2);
        if (tail.size() < 2 && std::string_view("\r\n").starts_with(tail))
            status_answer::refuse(answer, "ответ оборван после <ETX>");
        if (tail != "\r\n") status_answer::refuse(answer, "после <ETX> не <CR><LF>");
        found[index] = answer.substr(at + 1, etx - at - 1);
        at = etx + 3;
    }
    if (at != answer.size()) status_answer::refuse(answer, "лишние байты после трёх строк");
    return found;
}

bool isNumber(std::string_view field)
{
    if (field.empty() || field.size() > kMaxDigits) return false;
    for (const char c : field)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isPrintable(std::string_view field)
{
    for (const char c : field)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
}

Fields fieldsOf(std::string_view answer, std::string_view frame, std::size_t index)
{
    Fields fields;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = frame.find(',', at);
        fields.push_back(frame.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    if (fields.size() < kFieldCounts[index])
        status_answer::refuse(answer, ordinal(index) + ": " + std::to_string(fields.size()) + " полей вместо " +
                                          std::to_string(kFieldCounts[index]));
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const std::string where = ordinal(index) + ", поле " + std::to_string(field + 1);
        if (field < kFieldCounts[index] && !isNumber(fields[field]))
            status_answer::refuse(answer, where + ": не число");
        if (!isPrintable(fields[field])) status_answer::refuse(answer, where + ": управляющие знаки");
    }
    return fields;
}

bool flag(std::string_view answer, const Fields& fields, std::size_t field, std::size_t index)
{
    if (fields[field] == "1") return true;
    if (fields[field] != "0")
        status_answer::refuse(answer, ordinal(index) + ", поле " + std::to_string(field + 1) + ": не 0 и не 1");
    return false;
}

bool positive(std::string_view number) { return number.find_first_not_of('0') != std::string_view::npos; }

} // namespace

StatusQuery zplStatusQuery() { return {"~HS", kEnd}; }

PrinterStatus readZplStatus(std::string_view answer)
{
    status_answer::checkSize(answer, kEnd);
    const std::array<std::string_view, 3> strings = frames(answer);
    const Fields first = fieldsOf(answer, strings[0], 0);
    const Fields second = fieldsOf(answer, strings[1], 1);
    fieldsOf(answer, strings[2], 2);

    PrinterStatus status;
    status.raw = std::string(answer);
    PrinterConditions& held = status.conditions;
    if (flag(answer, first, 1, 0)) held.add(PrinterCondition::OutOfLabels);
    if (flag(answer, first, 2, 0)) held.add(PrinterCondition::Paused);
    if (flag(answer, first, 5, 0)) held.add(PrinterCondition::BufferFull);
    const bool partialFormat = flag(answer, first, 7, 0);
    for (const std::size_t ignored : {6, 9, 10}) flag(answer, first, ignored, 0);
    if (flag(answer, first, 11, 0)) held.add(PrinterCondition::Overheated);
    if (flag(answer, second, 2, 1)) held.add(PrinterCondition::HeadOpen);
    if (flag(answer, second, 3, 1)) held.add(PrinterCondition::OutOfRibbon);
    if (positive(first[4]) || positive(second[8]) || partialFormat) held.add(PrinterCondition::Printing);
    return status;
}

} // namespace kamuro
