#include "printer/tspl_params.h"

#include "printer/reader_support.h"

namespace kamuro::reading {

namespace {

// Where the string opened at `open` closes, or npos.
std::size_t closingQuote(std::string_view text, std::size_t open)
{
    for (std::size_t q = text.find('"', open + 1); q != std::string_view::npos; q = text.find('"', q + 1)) {
        std::size_t next = q + 1;
        while (next < text.size() && isWhiteSpace(text[next])) ++next;
        if (next == text.size() || text[next] == ',') return q;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<std::vector<TsplParam>> tsplParams(std::string_view rest)
{
    std::vector<TsplParam> params;
    std::size_t i = 0;
    while (true) {
        while (i < rest.size() && isWhiteSpace(rest[i])) ++i;
        if (i < rest.size() && rest[i] == '"') {
            const std::size_t close = closingQuote(rest, i);
            if (close == std::string_view::npos) return std::nullopt;
            params.push_back({rest.substr(i + 1, close - i - 1), true});
            i = rest.find(',', close);
        } else {
            const std::size_t comma = rest.find(',', i);
            params.push_back({trimWhiteSpace(rest.substr(i, comma == std::string_view::npos ? comma : comma - i))});
            i = comma;
        }
        if (i == std::string_view::npos) return params;
        ++i; // past the comma
    }
}

std::string unescapeTspl(std::string_view data)
{
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::string_view rest = data.substr(i);
        if (rest.substr(0, 4) == "\\[\"]")
            out += '"';
        else if (rest.substr(0, 4) == "\\[R]")
            out += '\r';
        else if (rest.substr(0, 4) == "\\[L]")
            out += '\n';
        else {
            out += data[i];
            continue;
        }
        i += 3;
    }
    return out;
}

std::optional<std::int64_t> tsplInteger(const TsplParam& param)
{
    if (param.quoted) return std::nullopt;
    return fieldInteger(param.text);
}

std::optional<double> tsplReal(const TsplParam& param)
{
    if (param.quoted) return std::nullopt;
    std::size_t used = 0;
    std::optional<double> value = leadingReal(param.text, &used);
    if (!value || used != param.text.size()) return std::nullopt;
    return value;
}

std::optional<Turn> tsplTurn(const TsplParam& param)
{
    switch (tsplInteger(param).value_or(-1)) {
    case 0: return Turn::None;
    case 90: return Turn::Right;
    case 180: return Turn::Inverted;
    case 270: return Turn::Left;
    default: return std::nullopt;
    }
}

} // namespace kamuro::reading
