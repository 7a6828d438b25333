// The portable rules of the start-at-logon entry: where the Linux desktop
// entry lives and what it holds. Desktop sessions read the file as a
// freedesktop desktop entry: "key=value" lines under [Desktop Entry], with
// backslash escapes in values and a quoted Exec command line.

#include "host/autostart.h"

#include <array>

namespace kamuro::host {

namespace {

// Characters that oblige an Exec argument to be quoted.
constexpr std::string_view kExecReservedCharacters = " \t\n\"'\\><~|&;$*?#()`";
// Characters escaped with a backslash inside a quoted Exec argument.
constexpr std::string_view kExecEscapedInQuotes = "\"`$\\";

constexpr std::string_view kDesktopEntryGroup = "[Desktop Entry]";

// A value of type string: backslash, newline, tab and carriage return
// written as escapes, so the value stays on one line and reads back the same.
std::string desktopStringValue(std::string_view value)
{
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace

std::optional<std::string> autostartFolder(const std::optional<std::string>& xdgConfigHome,
                                           const std::optional<std::string>& home)
{
    if (xdgConfigHome && !xdgConfigHome->empty() && xdgConfigHome->front() == '/') return *xdgConfigHome + "/autostart";
    if (!home) return std::nullopt;
    return (*home == "/" ? std::string() : *home) + "/.config/autostart";
}

std::string desktopExecArgument(std::string_view argument)
{
    const bool quote = argument.empty() || argument.find_first_of(kExecReservedCharacters) != std::string_view::npos;
    std::string text = quote ? "\"" : "";
    for (const char c : argument) {
        if (c == '%')
            text += '%'; // a literal % is written %%; a single one starts a field code
        else if (quote && kExecEscapedInQuotes.find(c) != std::string_view::npos)
            text += '\\';
        text += c;
    }
    if (quote) text += '"';
    return text;
}

std::string desktopEntryText(const AutostartEntry& entry)
{
    std::string exec = desktopExecArgument(entry.executable);
    for (const std::string& argument : entry.arguments) exec += " " + desktopExecArgument(argument);
    const std::array<std::string, 7> lines = {
        std::string(kDesktopEntryGroup),
        "Type=Application",
        "Name=" + desktopStringValue(entry.name),
        // The string escapes apply after the Exec quoting: a quoted "\$"
        // is written "\\$" in the file.
        "Exec=" + desktopStringValue(exec),
        "Icon=ru.kamuro.cex",
        "X-GNOME-Autostart-enabled=true",
        "Terminal=false",
    };
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool desktopEntrySwitchedOn(std::string_view fileText)
{
    bool inEntryGroup = false;
    while (!fileText.empty()) {
        const std::size_t end = fileText.find('\n');
        const std::string_view line = trimmed(fileText.substr(0, end));
        fileText = end == std::string_view::npos ? std::string_view() : fileText.substr(end + 1);
        if (line.starts_with('[')) {
            inEntryGroup = line == kDesktopEntryGroup;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inEntryGroup || equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

} // namespace kamuro::host
