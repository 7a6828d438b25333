#include "cli.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/failure.h"
#include "core/json_depth.h"

namespace kamuro::tool {

Arguments::Arguments(const std::vector<std::string>& args, const std::set<std::string>& valued,
                     const std::set<std::string>& flags)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // Everything after "--" is a value, also when it begins with "-".
            m_positional.insert(m_positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            return;
        }
        if (valued.count(arg)) {
            if (i + 1 >= args.size()) throw Failure("option " + arg + " needs a value");
            m_values[arg] = args[++i];
        } else if (flags.count(arg)) {
            m_flags.insert(arg);
        } else if (arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]))) {
            throw Failure("unknown option " + arg);
        } else {
            m_positional.push_back(arg);
        }
    }
}

void Arguments::expectPositional(std::size_t count, const std::string& usage) const
{
    if (m_positional.size() != count) throw Failure("usage: " + usage);
}

std::optional<std::string> Arguments::value(const std::string& option) const
{
    auto it = m_values.find(option);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

std::string Arguments::required(const std::string& option, const std::string& usage) const
{
    std::optional<std::string> v = value(option);
    if (!v) throw Failure("usage: " + usage);
    return *v;
}

int Arguments::integer(const std::string& option, int fallback) const
{
    std::optional<std::string> text = value(option);
    if (!text) return fallback;
    int result = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), result);
    if (ec != std::errc() || end != text->data() + text->size() || result <= 0)
        throw Failure("option " + option + " needs a positive whole number, got \"" + *text + "\"");
    return result;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw Failure("cannot write " + path);
}

double parseNumber(const std::string& text, const std::string& what)
{
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw Failure(what + " must be a number, got \"" + text + "\"");
    return value;
}

nlohmann::ordered_json readJsonFile(const std::string& path, const std::string& what)
{
    const std::string text = readFile(path);
    if (!jsonDepthWithin(text))
        throw Failure(what + ": not valid JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        // what() starts with the library's "[json.exception.parse_error.N] " tag.
        std::string_view text = error.what();
        throw Failure(what + ": not valid JSON: " + std::string(text.substr(text.find("] ") + 2)));
    }
}

std::vector<LabelLayout> readLayouts(const std::string& path)
{
    nlohmann::ordered_json json = readJsonFile(path, "layout");
    std::vector<LabelLayout> layouts;
    if (!json.is_array()) {
        layouts.push_back(layoutFromJson(json));
        return layouts;
    }
    for (const auto& item : json) layouts.push_back(layoutFromJson(item));
    return layouts;
}

} // namespace kamuro::tool
