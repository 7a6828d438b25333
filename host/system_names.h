#pragma once
// Texts the host hands to the system as names: paths, file and folder names,
// printer and host names. The system reads such a name up to its first NUL,
// so a text holding U+0000 would pass every check made on the whole text and
// then be looked up cut short ("run.sh\0.pdf" is a PDF to the check and
// run.sh to the opener). The command layer refuses such arguments, and each
// service refuses them again for callers that reach it directly.

#include <string_view>

namespace kamuro::host {

inline bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Throws HostError(invalidNameText()) when `name` holds a NUL.
void refuseNulInName(std::string_view name);

} // namespace kamuro::host
