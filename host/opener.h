#pragma once
// Handing a file to the desktop's opener (xdg-open) so that it is opened
// with the program the desktop has for it, and telling when it was not.

#include <string>

namespace kamuro::host {

// How long the opener is given to say that it could not open the file. An
// opener that hands the file on (GNOME's gio, KDE's kde-open) ends at once;
// one that runs the program itself (xdg-open on a bare window manager) is
// still running then, which counts as opened.
inline constexpr int kOpenerVerdictMs = 3000;

// Starts `program` (looked up on PATH, no shell) with `argument` as its one
// argument and waits up to kOpenerVerdictMs for its end. Throws HostError
// with the system's text when it cannot be started, "{program} ended with
// code {N}" when it ended unsuccessfully (xdg-open: 3 when no program is
// found for the file, 4 when the program failed), "{program} was stopped by
// signal {N}" when a signal ended it.
void openWithDesktop(const char* program, const std::string& argument);

} // namespace kamuro::host
