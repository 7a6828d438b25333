#pragma once
// The start-at-logon entry of the program. On Windows it is a value under the
// user's Run key, with its allowed mark under Explorer\StartupApproved\Run
// (where the system records that the user switched an entry off); on Linux a
// desktop entry in the XDG autostart folder, $XDG_CONFIG_HOME/autostart
// (`Hidden=true` there is the switched-off mark).
//
// Every failure is a HostError carrying the system's own text
// (osErrorText, host/os_error.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/process.h"

namespace kamuro::host {

// What starts at logon: `name` is the entry's name (the value name on
// Windows, the Name= line on Linux); `executable` an absolute path, run with
// `arguments`.
struct AutostartEntry {
    std::string name;
    std::string executable;
    std::vector<std::string> arguments;
};

// The program's own entry: "KAMURO Цех", this executable, "--hidden".
inline constexpr std::string_view kAutostartName = "KAMURO \xD0\xA6\xD0\xB5\xD1\x85";
inline constexpr std::string_view kAutostartArgument = "--hidden";

// Whether the entry exists and the user has not switched it off.
bool autostartEnabled(const AutostartEntry& entry);

// Creates the entry or writes it again, which also clears a switched-off mark.
void enableAutostart(const AutostartEntry& entry);

// Removes the entry; an absent entry is not an error.
void disableAutostart(const AutostartEntry& entry);

// ---- The Linux desktop entry (portable rules, autostart.cpp) --------------

// The file name of the entry in the autostart folder.
inline constexpr std::string_view kAutostartFileName = "ru.kamuro.cex.desktop";

// The autostart folder: $XDG_CONFIG_HOME/autostart when XDG_CONFIG_HOME is an
// absolute path, else {home}/.config/autostart (XDG Base Directory rules:
// an unset, empty or relative value is ignored). None when neither names a
// folder.
std::optional<std::string> autostartFolder(const std::optional<std::string>& xdgConfigHome,
                                           const std::optional<std::string>& home);

// One argument of an Exec line, quoted so that a desktop session splits the
// line back into the same arguments: in double quotes when it holds a reserved character, with ", `, $ and
// \ escaped by a backslash inside the quotes, and every % doubled.
std::string desktopExecArgument(std::string_view argument);

// The whole desktop entry file for `entry`, lines ending in "\n".
std::string desktopEntryText(const AutostartEntry& entry);

// Whether a desktop entry file is switched on: its [Desktop Entry] group has
// neither Hidden=true nor X-GNOME-Autostart-enabled=false.
bool desktopEntrySwitchedOn(std::string_view fileText);

} // namespace kamuro::host
