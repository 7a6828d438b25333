#pragma once
// What the status readers of the three languages share, and each one's entry
// point; readStatusAnswer and statusQuery (printer_status_query.h) pick
// among them. Used inside printer/ only.

#include <string_view>

#include "printer/printer_status_query.h"

namespace kamuro {

namespace status_answer {

// Throws the Failure for an answer `reason` explains (Russian, user-visible),
// with the start of the answer written out for the log.
[[noreturn]] void refuse(std::string_view answer, std::string_view reason);
// Refuses an empty answer and one longer than `end.maxBytes`.
void checkSize(std::string_view answer, const AnswerEnd& end);

} // namespace status_answer

// One language's reader; readStatusAnswer picks by language.
PrinterStatus readZplStatus(std::string_view answer);
PrinterStatus readTsplStatus(std::string_view answer);
PrinterStatus readEzplStatus(std::string_view answer);
StatusQuery zplStatusQuery();
StatusQuery tsplStatusQuery();
StatusQuery tsplDetailedStatusQuery();
StatusQuery ezplStatusQuery();

} // namespace kamuro
