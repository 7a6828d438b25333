// HKEY_CURRENT_USER values through the wide-character registry calls.

#include "host/registry_win.h"

#include "host/host_error.h"
#include "host/os_error.h"

namespace kamuro::host {

namespace {

[[noreturn]] void failWithRegistryError(LSTATUS code) { throw HostError(osErrorText(static_cast<int>(code))); }

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey()
    {
        if (m_key) ::RegCloseKey(m_key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

bool isAbsence(LSTATUS code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

} // namespace

std::optional<std::vector<BYTE>> readUserValue(const wchar_t* subKey, const std::wstring& name, DWORD typeFlags)
{
    // The size is asked first; a value that grows in between is asked again.
    for (;;) {
        DWORD size = 0;
        LSTATUS code = ::RegGetValueW(HKEY_CURRENT_USER, subKey, name.c_str(), typeFlags, nullptr, nullptr, &size);
        if (isAbsence(code)) return std::nullopt;
        if (code != ERROR_SUCCESS) failWithRegistryError(code);
        std::vector<BYTE> data(size);
        code = ::RegGetValueW(HKEY_CURRENT_USER, subKey, name.c_str(), typeFlags, nullptr, data.data(), &size);
        if (code == ERROR_MORE_DATA) continue;
        if (isAbsence(code)) return std::nullopt;
        if (code != ERROR_SUCCESS) failWithRegistryError(code);
        data.resize(size);
        return data;
    }
}

void writeUserValue(const wchar_t* subKey, const std::wstring& name, DWORD type, const std::vector<BYTE>& data)
{
    RegistryKey key;
    LSTATUS code = ::RegCreateKeyExW(HKEY_CURRENT_USER, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                     nullptr, key.out(), nullptr);
    if (code != ERROR_SUCCESS) failWithRegistryError(code);
    code = ::RegSetValueExW(key.get(), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    if (code != ERROR_SUCCESS) failWithRegistryError(code);
}

void deleteUserValue(const wchar_t* subKey, const std::wstring& name)
{
    const LSTATUS code = ::RegDeleteKeyValueW(HKEY_CURRENT_USER, subKey, name.c_str());
    if (code != ERROR_SUCCESS && !isAbsence(code)) failWithRegistryError(code);
}

std::vector<BYTE> stringValueData(const std::wstring& text)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

} // namespace kamuro::host
