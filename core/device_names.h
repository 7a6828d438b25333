#pragma once
// File names Windows keeps for its devices. Opening such a name in any
// folder opens the device instead (NUL swallows the bytes, COM1 waits on a
// serial port), so no file of ours may carry one, whatever system writes
// it: machine and printer folders are often shares that Windows PCs open.

#include <string_view>

namespace kamuro {

// Whether `name` is CON, PRN, AUX, NUL, COM0-COM9 or LPT0-LPT9 (also COM and
// LPT with a superscript 1, 2 or 3), in any letter case, alone or followed
// by an extension ("nul.txt", "Con.tar.gz"). As Windows reads it, the part
// before the first full stop counts without its trailing spaces ("CON .nc").
bool isWindowsDeviceName(std::string_view name);

} // namespace kamuro
