#pragma once
// Values under HKEY_CURRENT_USER, for the services that keep their settings
// in the user's registry (the start-at-logon entry, the colour preference).
// Failures are HostError with the system's text; an absent key or value is
// never a failure.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace kamuro::host {

// The data of value `name` under `subKey`, when the value exists and its
// type is one of `typeFlags` (RRF_RT_REG_SZ, RRF_RT_REG_BINARY, ...).
std::optional<std::vector<BYTE>> readUserValue(const wchar_t* subKey, const std::wstring& name, DWORD typeFlags);

// Creates `subKey` when needed and sets value `name` to `data` of `type`.
void writeUserValue(const wchar_t* subKey, const std::wstring& name, DWORD type, const std::vector<BYTE>& data);

// Removes value `name` under `subKey`; an absent key or value is fine.
void deleteUserValue(const wchar_t* subKey, const std::wstring& name);

// The bytes of a REG_SZ value: the UTF-16 text with its terminating zero.
std::vector<BYTE> stringValueData(const std::wstring& text);

} // namespace kamuro::host
