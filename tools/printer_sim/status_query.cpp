#include "tools/printer_sim/status_query.h"

namespace kamuro::printer_sim {

namespace {

std::vector<std::pair<std::string_view, StatusQuery>> queriesOf(PrinterLanguage language)
{
    switch (language) {
    case PrinterLanguage::Zpl: return {{"~HS", StatusQuery::ZplHostStatus}};
    case PrinterLanguage::Tspl:
        return {{"\x1b!?", StatusQuery::TsplStatusByte}, {"\x1b!S", StatusQuery::TsplStatusBytes}};
    case PrinterLanguage::Ezpl: return {{"~S,STATUS", StatusQuery::EzplStatus}, {"~S,CHECK", StatusQuery::EzplCheck}};
    }
    return {};
}

} // namespace

QueryScanner::QueryScanner(PrinterLanguage language) : m_queries(queriesOf(language)) {}

std::vector<StatusQuery> QueryScanner::feed(std::string_view bytes)
{
    const std::string text = m_carry + std::string(bytes);
    const std::string_view view(text);
    m_carry.clear();
    std::vector<StatusQuery> found;
    std::size_t at = 0;
    while (at < view.size()) {
        const std::string_view rest = view.substr(at);
        bool matched = false;
        bool partial = false;
        for (const auto& [query, kind] : m_queries) {
            if (rest.starts_with(query)) {
                found.push_back(kind);
                at += query.size();
                matched = true;
                break;
            }
            partial = partial || query.starts_with(rest);
        }
        if (matched) continue;
        if (partial) {
            m_carry = std::string(rest);
            break;
        }
        ++at;
    }
    return found;
}

} // namespace kamuro::printer_sim

namespace kamuro::printer_sim {

std::string_view queryName(StatusQuery query)
{
    switch (query) {
    case StatusQuery::ZplHostStatus: return "~HS";
    case StatusQuery::TsplStatusByte: return "<ESC>!?";
    case StatusQuery::TsplStatusBytes: return "<ESC>!S";
    case StatusQuery::EzplStatus: return "~S,STATUS";
    case StatusQuery::EzplCheck: return "~S,CHECK";
    }
    return {};
}

} // namespace kamuro::printer_sim
