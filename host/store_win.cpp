// State and secret store on Windows. Files are replaced through a temporary
// file in the same folder and MoveFileExW with MOVEFILE_REPLACE_EXISTING, so a
// reader sees the old content or the new one, never a mix.
//
// The secret is protected with the user-scope data protection of Windows
// (CryptProtectData, CRYPTPROTECT_UI_FORBIDDEN only): device.key holds the raw
// protection blob, which opens only for the same user on the same machine.
//
// The binding overloads of the secret services (SecretBinding) belong to the
// POSIX sealing and have no Windows form: data protection binds by itself.

#include "host/store.h"

#include "host/files.h"
#include "host/files_open_win.h"
#include "host/host_error.h"
#include "host/os_error.h"
#include "host/os_error_win.h"
#include "host/win_handle.h"

#include <windows.h>

#include <dpapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

namespace kamuro::host {

namespace {

// The description stored inside the protection blob: "KAMURO Цех".
constexpr const wchar_t* kSecretDescription = L"KAMURO \u0426\u0435\u0445";

[[noreturn]] void failWithOsError(DWORD code) { throw HostError(osErrorText(static_cast<int>(code))); }

[[noreturn]] void failWithProtectionError(DWORD code) { throw HostError(hresultErrorText(code)); }

// Memory the data-protection calls hand back; wiped before it is freed.
class ProtectedBuffer {
public:
    ProtectedBuffer() = default;
    ~ProtectedBuffer()
    {
        if (blob.pbData != nullptr) {
            ::SecureZeroMemory(blob.pbData, blob.cbData);
            ::LocalFree(blob.pbData);
        }
    }
    ProtectedBuffer(const ProtectedBuffer&) = delete;
    ProtectedBuffer& operator=(const ProtectedBuffer&) = delete;

    std::string bytes() const { return std::string(reinterpret_cast<const char*>(blob.pbData), blob.cbData); }

    DATA_BLOB blob{0, nullptr};
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Answers 0 and the whole content, or the Windows error code of the failure.
// Only a regular file is read; a folder or a link at the name is not.
DWORD readWholeFile(const std::string& path, std::string& content)
{
    const OpenedFile opened = openRegularFile(toWide(path), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL);
    if (opened.notRegular) return ERROR_INVALID_PARAMETER;
    if (opened.handle == INVALID_HANDLE_VALUE) return opened.error;
    Handle file(opened.handle);
    content.clear();
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return ::GetLastError();
        if (got == 0) return 0;
        content.append(buffer, got);
    }
}

bool isFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(toWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether `prefix` (a path cut before a separator) is a root that cannot be
// made: empty, a drive ("C:"), or the first two parts of a path that opens
// with two separators ("\\server", "\\server\share", "\\?\C:").
bool isRootPrefix(const std::string& prefix)
{
    if (prefix.empty()) return true;
    if (prefix.size() == 2 && prefix[1] == ':') return true;
    if (prefix.size() >= 2 && isSeparator(prefix[0]) && isSeparator(prefix[1])) {
        const std::size_t separators = static_cast<std::size_t>(
            std::count_if(prefix.begin(), prefix.end(), isSeparator));
        return separators < 4;
    }
    return false;
}

void makeFolder(const std::string& path)
{
    if (isFolder(path)) return;
    if (::CreateDirectoryW(toWide(path).c_str(), nullptr)) return;
    const DWORD code = ::GetLastError();
    if (code == ERROR_ALREADY_EXISTS && isFolder(path)) return;
    failWithOsError(code);
}

std::optional<std::string> environmentValue(const wchar_t* name)
{
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
    if (length == 0 || length >= size) return std::nullopt;
    value.resize(length);
    return toUtf8(value);
}

// The error code of a failed shell call: the Win32 code inside an HRESULT of
// the Win32 facility, else the HRESULT itself.
DWORD codeOfHresult(HRESULT result)
{
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) return static_cast<DWORD>(HRESULT_CODE(result));
    return static_cast<DWORD>(result);
}

// The data-protection calls read their input without changing it; DATA_BLOB
// only lacks the const.
DATA_BLOB inputBlob(std::string_view bytes)
{
    return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// The temporary path of a replacement; the extension rule applies to the
// last component only, which may follow "\" or "/".
std::string windowsTemporaryPath(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) return temporaryPath(path);
    return path.substr(0, separator + 1) + temporaryPath(std::string_view(path).substr(separator + 1));
}

} // namespace

std::string protectBytes(std::string_view bytes)
{
    DATA_BLOB input = inputBlob(bytes);
    ProtectedBuffer output;
    if (!::CryptProtectData(&input, kSecretDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &output.blob))
        failWithProtectionError(::GetLastError());
    return output.bytes();
}

std::string unprotectBytes(std::string_view blob)
{
    DATA_BLOB input = inputBlob(blob);
    ProtectedBuffer output;
    if (!::CryptUnprotectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output.blob))
        failWithProtectionError(::GetLastError());
    return output.bytes();
}

std::string dataDirService()
{
    if (auto configured = environmentValue(L"KAMURO_DATA_DIR"); configured && !configured->empty()) return *configured;
    wchar_t* folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
    if (FAILED(result)) {
        ::CoTaskMemFree(folder);
        failWithOsError(codeOfHresult(result));
    }
    const std::string base = toUtf8(folder);
    ::CoTaskMemFree(folder);
    return joinPath(base, kAppId, PathStyle::Windows);
}

void ensureDataDir(const std::string& dir)
{
    if (dir.empty()) failWithOsError(ERROR_PATH_NOT_FOUND);
    // Each prefix ending before a separator, then the whole path.
    for (std::size_t i = 1; i < dir.size(); ++i) {
        if (!isSeparator(dir[i]) || isSeparator(dir[i - 1])) continue;
        const std::string prefix = dir.substr(0, i);
        if (!isRootPrefix(prefix)) makeFolder(prefix);
    }
    if (!isSeparator(dir.back())) makeFolder(dir);
}

void replaceFileSafely(const std::string& path, std::string_view bytes)
{
    const std::wstring temporary = toWide(windowsTemporaryPath(path));
    const OpenedFile opened = openRegularFile(temporary, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (opened.notRegular) throw HostError(notAFileText(windowsTemporaryPath(path)));
    if (opened.handle == INVALID_HANDLE_VALUE) failWithOsError(opened.error);
    Handle file(opened.handle);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data(), chunk, &written, nullptr))
            failWithOsError(::GetLastError()); // the temporary file stays behind
        bytes.remove_prefix(written);
    }
    (void)::FlushFileBuffers(file.get());
    file.close();
    if (!::MoveFileExW(temporary.c_str(), toWide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failWithOsError(::GetLastError());
}

std::optional<std::string> stateReadService(const std::string& dataDir, const std::string& name)
{
    checkStateName(name);
    ensureDataDir(dataDir);
    std::string text;
    if (readWholeFile(joinPath(dataDir, stateFileName(name), PathStyle::Windows), text) != 0) return std::nullopt;
    if (utf8ErrorText(text)) return std::nullopt;
    return text;
}

void stateWriteService(const std::string& dataDir, const std::string& name, const std::string& text)
{
    checkStateName(name);
    ensureDataDir(dataDir);
    replaceFileSafely(joinPath(dataDir, stateFileName(name), PathStyle::Windows), text);
}

std::optional<std::string> secretGetService(const std::string& dataDir)
{
    ensureDataDir(dataDir);
    std::string blob;
    if (readWholeFile(joinPath(dataDir, kSecretFile, PathStyle::Windows), blob) != 0) return std::nullopt;
    std::string text = unprotectBytes(blob);
    if (auto bad = utf8ErrorText(text)) {
        ::SecureZeroMemory(text.data(), text.size());
        throw HostError(*bad);
    }
    return text;
}

void secretSetService(const std::string& dataDir, const std::optional<std::string>& value)
{
    ensureDataDir(dataDir);
    const std::string path = joinPath(dataDir, kSecretFile, PathStyle::Windows);
    if (!value) {
        (void)::DeleteFileW(toWide(path).c_str());
        return;
    }
    replaceFileSafely(path, protectBytes(*value));
}

} // namespace kamuro::host
