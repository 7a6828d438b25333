#pragma once
// Who the program is: fixed at build time, shown in the window title, the
// tray tooltip and the autostart entry. The version is host::programVersion().

namespace kamuro::shell {

inline constexpr const char* kProductName = "KAMURO Цех";
inline constexpr const char* kDescription = "KAMURO Цех — этикетки и папки станков";
inline constexpr const char* kPackageName = "kamuro-cex";

} // namespace kamuro::shell
