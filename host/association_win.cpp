#include "host/association_win.h"

#include "host/os_error_win.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdint>

namespace kamuro::host {

std::optional<std::string> noProgramFor(const std::wstring& extension)
{
    // Without the size of a buffer the call only looks the program up. The
    // "Unknown" class (Windows' own "how do you want to open this file?")
    // does not count as a program.
    DWORD size = 0;
    const HRESULT result = ::AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, extension.c_str(),
                                               L"open", nullptr, &size);
    if (result == S_OK || result == S_FALSE) return std::nullopt;
    return hresultErrorText(static_cast<std::uint32_t>(HRESULT_CODE(result)));
}

} // namespace kamuro::host
