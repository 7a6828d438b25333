#pragma once
// State and secret store: named JSON texts kept one file per name in the data
// folder, each replaced atomically, and the one secret of the program (the
// device credential) sealed so that its file is useless to another user or on
// another machine.
//
// The first half of this header is portable (name rules, file names, folder
// resolution, UTF-8 checking). The second half is the operating-system service
// (store_posix.cpp); every service takes the data folder as its first argument
// and fails by throwing HostError with the text the command answers.

#include <optional>
#include <string>
#include <string_view>

namespace kamuro::host {

// Application identifier: the name of the data folder inside the user's
// application-data folder.
inline constexpr std::string_view kAppId = "ru.kamuro.cex";

inline constexpr std::string_view kBadStateName = "bad state name";
inline constexpr std::string_view kSecretFile = "device.key";
inline constexpr std::size_t kMaxStateName = 40; // bytes

// Throws HostError("bad state name") unless `name` is 1..40 bytes of
// A-Z, a-z, 0-9, "-", "_". Case is kept as given.
void checkStateName(std::string_view name);

// "{name}.json" for a state name (not checked here).
std::string stateFileName(std::string_view name);

// The temporary path of a replacement: the extension of the last path
// component replaced by "tmp" (a.json -> a.tmp, device.key -> device.tmp);
// a component without extension gets ".tmp" appended.
std::string temporaryPath(std::string_view path);

// The environment values that name the data folder; none = variable unset.
struct DataDirEnv {
    std::optional<std::string> kamuroDataDir; // KAMURO_DATA_DIR
    std::optional<std::string> xdgDataHome;   // XDG_DATA_HOME
    std::optional<std::string> home;          // HOME (or the account's home folder)
};

// The data folder: KAMURO_DATA_DIR as given when set and non-empty; else
// $XDG_DATA_HOME/ru.kamuro.cex when that is an absolute path; else
// $HOME/.local/share/ru.kamuro.cex. None when no home folder is known.
// Empty values count as unset; a relative XDG_DATA_HOME is ignored (XDG Base
// Directory rules).
std::optional<std::string> resolveDataDir(const DataDirEnv& env);

// None when `bytes` is valid UTF-8; else the UTF-8 error text:
// "invalid utf-8 sequence of {n} bytes from index {i}" or
// "incomplete utf-8 byte sequence from index {i}". Sequences are judged as the
// Unicode "maximal subpart" practice does (overlong forms, surrogates and
// values above U+10FFFF are invalid).
std::optional<std::string> utf8ErrorText(std::string_view bytes);

// ---------------------------------------------------------------------------
// Operating-system services (store_posix.cpp).

// What the secret's sealing key is bound to.
struct SecretBinding {
    std::string machineId;
    unsigned long uid = 0;
};

// The data folder named by this process's environment (see resolveDataDir;
// the account's home folder stands in for an unset HOME). Throws the system
// error text when no folder can be named.
std::string dataDirService();

// Creates `dir` with any missing parent, each new folder mode 0700. Throws the
// system error text on failure; an existing folder is left as it is.
void ensureDataDir(const std::string& dir);

// Writes `bytes` to "{path minus extension}.tmp" (mode 0600), flushes it to
// disk and renames it over `path`. Throws the system error text when the
// temporary file cannot be opened or written or the rename fails; the
// temporary file is then left behind and `path` keeps its old content.
void replaceFileSafely(const std::string& path, std::string_view bytes);

// state_read: the text stored under `name`, or none when there is no such
// file or it cannot be read or is not UTF-8.
std::optional<std::string> stateReadService(const std::string& dataDir, const std::string& name);

// state_write: stores `text` under `name`; returns once it is on disk.
void stateWriteService(const std::string& dataDir, const std::string& name, const std::string& text);

// This machine's id (/etc/machine-id, else /var/lib/dbus/machine-id) and the
// real user id. Throws the system error text when no machine id can be read.
SecretBinding currentSecretBinding();

// The data protection the secret is stored under, for any bytes: on Windows
// user-scope CryptProtectData / CryptUnprotectData, elsewhere the libsodium
// sealing under currentSecretBinding(). The blob opens only for the same user
// on the same machine. Both throw HostError with the system's (or the
// unsealing) text; the text never carries any of the bytes.
std::string protectBytes(std::string_view bytes);
std::string unprotectBytes(std::string_view blob);

// secret_get: the secret, or none when device.key is missing or unreadable.
// Throws the unseal error text when the file was sealed for another user or
// machine or is damaged, and the UTF-8 error text when it unseals to bytes
// that are not UTF-8. The overload without a binding uses
// currentSecretBinding().
std::optional<std::string> secretGetService(const std::string& dataDir);
std::optional<std::string> secretGetService(const std::string& dataDir, const SecretBinding& binding);

// secret_set: seals and stores `value` in device.key (mode 0600); none
// deletes device.key, ignoring any failure.
void secretSetService(const std::string& dataDir, const std::optional<std::string>& value);
void secretSetService(const std::string& dataDir, const std::optional<std::string>& value,
                      const SecretBinding& binding);

} // namespace kamuro::host
