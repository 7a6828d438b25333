// The scanner finds its language's status queries however a connection's
// bytes are cut into reads, and only its language's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/printer_sim/status_query.h"

using namespace kamuro;
using namespace kamuro::printer_sim;

TEST(QueryScanner, FindsQueriesAcrossReads)
{
    using Q = StatusQuery;
    struct Case {
        const char* name;
        PrinterLanguage language;
        std::vector<std::string> reads;
        std::vector<StatusQuery> expected;
    };
    const Case kCases[] = {
        {"zpl whole", PrinterLanguage::Zpl, {"~HS"}, {Q::ZplHostStatus}},
        {"zpl inside a format", PrinterLanguage::Zpl, {"^XA~HS^XZ"}, {Q::ZplHostStatus}},
        {"zpl split", PrinterLanguage::Zpl, {"^XA~", "H", "S^XZ"}, {Q::ZplHostStatus}},
        {"zpl two, split", PrinterLanguage::Zpl, {"~HS~H", "S"}, {Q::ZplHostStatus, Q::ZplHostStatus}},
        {"zpl near miss", PrinterLanguage::Zpl, {"~HX~H~HS"}, {Q::ZplHostStatus}},
        {"zpl unfinished", PrinterLanguage::Zpl, {"^XZ~H"}, {}},
        {"tspl byte", PrinterLanguage::Tspl, {"\x1b!?"}, {Q::TsplStatusByte}},
        {"tspl bytes split", PrinterLanguage::Tspl, {"PRINT 1\r\n\x1b", "!", "S"}, {Q::TsplStatusBytes}},
        {"tspl both", PrinterLanguage::Tspl, {"\x1b!S\x1b!?"}, {Q::TsplStatusBytes, Q::TsplStatusByte}},
        {"ezpl status line", PrinterLanguage::Ezpl, {"~S,STAT", "US\r\n"}, {Q::EzplStatus}},
        {"ezpl check then status", PrinterLanguage::Ezpl, {"~S,CHECK\r\n~S,STATUS\r\n"}, {Q::EzplCheck, Q::EzplStatus}},
        {"zpl printer, tspl query", PrinterLanguage::Zpl, {"\x1b!?"}, {}},
        {"tspl printer, zpl query", PrinterLanguage::Tspl, {"~HS"}, {}},
        {"ezpl printer, zpl query", PrinterLanguage::Ezpl, {"~HS~S,C"}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QueryScanner scanner(c.language);
        std::vector<StatusQuery> found;
        for (const std::string& read : c.reads)
            for (const StatusQuery query : scanner.feed(read)) found.push_back(query);
        EXPECT_EQ(found, c.expected);
    }
}
