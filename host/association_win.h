#pragma once
// Which program Windows opens a kind of file with.

#include <optional>
#include <string>

namespace kamuro::host {

// Why no program opens files ending in `extension` (".pdf"), in the
// system's words with its HRESULT ("No application is associated …
// (0x80070483)"); none when one does.
std::optional<std::string> noProgramFor(const std::wstring& extension);

} // namespace kamuro::host
