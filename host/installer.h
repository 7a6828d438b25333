#pragma once
// Putting a verified update in place. Windows runs the maker's NSIS setup
// program; Linux replaces the program's own file when it may, and starts the
// program again.
//
// Every failure is a HostError with the system's own text (os_error.h),
// except the texts named below.

#include <string>
#include <vector>

namespace kamuro::host {

#ifdef _WIN32

// The switches the NSIS setup program understands, in this order:
//   /P              passive: shows its progress, asks nothing
//   /R              starts the program again when it has finished
//   /ARGS a b ...   everything after /ARGS is handed to the restarted
//                   program as its arguments, each as one quoted argument
inline constexpr const char* kInstallerPassive = "/P";
inline constexpr const char* kInstallerRelaunch = "/R";
inline constexpr const char* kInstallerArguments = "/ARGS";

// Writes `bytes` as `fileName` into a new folder of its own under the user's
// temporary folder and answers the file's full path (UTF-8).
std::string writeInstaller(const std::string& bytes, const std::string& fileName);

// The parameters startInstaller passes: "/P /R /ARGS" then each of
// `programArguments` in quotes, escaped as the C run time splits them.
std::wstring installerParameters(const std::vector<std::string>& programArguments);

// Starts the installer at `path` through the Windows shell (ShellExecuteW
// "open", shown normally) with installerParameters(programArguments), and
// does not wait for it. Failures: "no application is associated with the
// installer" (SE_ERR_NOASSOC), else "ShellExecuteW failed with code {code}".
void startInstaller(const std::string& path, const std::vector<std::string>& programArguments);

#else

// True when `exe` is a regular file of this user in a folder this user may
// write, so replaceExecutable can put a new file in its place. False for a
// copy installed by the system's package manager (root's file in /usr/bin).
bool canReplaceExecutable(const std::string& exe);

// Replaces the file `exe` by `bytes` atomically: a temporary file in the
// same folder is written, synced and made 0755, then renamed over `exe`.
// On failure `exe` is unchanged and the temporary file is gone.
void replaceExecutable(const std::string& exe, const std::string& bytes);

// Replaces this process by `exe` started with `arguments` (argv[0] is
// `exe`); returns only by throwing HostError when the exec fails.
[[noreturn]] void relaunch(const std::string& exe, const std::vector<std::string>& arguments);

#endif

} // namespace kamuro::host
