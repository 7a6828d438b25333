#pragma once
// The status queries the stand-in printer recognises in what it receives,
// and the scanner that finds them in a connection's byte stream.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printer/printer_language.h"

namespace kamuro::printer_sim {

enum class StatusQuery {
    ZplHostStatus,   // ZPL "~HS"
    TsplStatusByte,  // TSPL <ESC>!?
    TsplStatusBytes, // TSPL <ESC>!S
    EzplStatus,      // EZPL "~S,STATUS"
    EzplCheck,       // EZPL "~S,CHECK"
};

// Finds the queries of one language, in order, however the stream is cut
// into reads: a query split across two reads is found in the second. Other
// languages' queries are plain data to this printer, as to a real one.
class QueryScanner {
public:
    explicit QueryScanner(PrinterLanguage language);

    // The queries completed by `bytes`, in the order they arrived.
    std::vector<StatusQuery> feed(std::string_view bytes);

private:
    std::vector<std::pair<std::string_view, StatusQuery>> m_queries;
    std::string m_carry; // the end of the last read, while it may begin a query
};

} // namespace kamuro::printer_sim

namespace kamuro::printer_sim {

// The query as its manual writes it: "~HS", "<ESC>!?", ...
std::string_view queryName(StatusQuery query);

} // namespace kamuro::printer_sim
