#pragma once
// Asking a label printer how it is, in its own language: the bytes of the
// question, how the answer ends (so the transport stops reading the moment
// it has it, not at its deadline), and the reader of the answer. Each
// language's table lives in its own file: status_zpl.cpp, status_tspl.cpp,
// status_ezpl.cpp. No I/O here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "printer/printer_language.h"
#include "printer/printer_status.h"

namespace kamuro {

// Where an answer ends: after the `count`-th occurrence of `byte` when
// `byte` >= 0, else after `length` bytes; the transport never reads more
// than `maxBytes`. The fields mirror the host's own end rule one for one.
struct AnswerEnd {
    int byte = -1;
    int count = 0;
    std::size_t length = 0;
    std::size_t maxBytes = 4096;
};

struct StatusQuery {
    std::string bytes;
    AnswerEnd end;
};

// The question every printer of the language answers:
// - ZPL `~HS`: three <STX>…<ETX><CR><LF> strings;
// - TSPL `<ESC>!?`: one status byte;
// - EZPL `~S,CHECK` (after `^XSET,IMMEDIATE,1`, which turns immediate answers
//   on): a two-digit code.
// No answer by the deadline after a good connection reads as NotAnswering,
// never as ready: ZPL printers keep silent while out of media or ribbon, with
// the head open or over temperature.
StatusQuery statusQuery(PrinterLanguage lang);

// A second, more detailed question where the language has one, asked after
// the first was answered: TSPL `<ESC>!S` (four status bytes between <STX>
// and <ETX><CR><LF>, firmware V6.29 and later). None for ZPL and EZPL.
std::optional<StatusQuery> detailedStatusQuery(PrinterLanguage lang);

// Reads an answer to either question of the language (TSPL tells them by
// their length). A Failure names what is wrong with an answer that is
// empty, cut short, too long, framed wrongly or not the language's; the raw
// answer is kept in the result.
PrinterStatus readStatusAnswer(PrinterLanguage lang, std::string_view answer);

// readStatusAnswer for a caller that goes on whatever came: an answer it
// refuses reads as Unknown, the answer kept; `refusal`, when given, is told
// why.
PrinterStatus statusOfAnswer(PrinterLanguage lang, std::string_view answer, std::string* refusal = nullptr);

} // namespace kamuro
