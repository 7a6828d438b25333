// State and secret store on POSIX systems. Files are replaced through a
// temporary file in the same folder and rename(2), which is atomic within one
// file system, so a reader sees the old content or the new one, never a mix.
//
// The secret is sealed with libsodium's secretbox (XSalsa20-Poly1305) under a
// key derived with BLAKE2b from a fixed context, the machine id and the user
// id: a device.key copied to another machine or read by another user fails to
// authenticate, which is the protection Windows gets from user-scope DPAPI.
// device.key = 24-byte random nonce || secretbox ciphertext (16-byte tag + text).

#include "host/store.h"

#include "host/files.h"
#include "host/files_open_posix.h"

#include "host/host_error.h"
#include "host/os_error.h"

#include <sodium.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <vector>

namespace kamuro::host {

namespace {

// Changing this text changes every sealing key: existing device.key files
// would no longer open.
constexpr std::string_view kSealContext = "KAMURO \xD0\xA6\xD0\xB5\xD1\x85 device.key v1";

constexpr const char* kMachineIdPaths[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

using SealKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

[[noreturn]] void throwOsError(int code) { throw HostError(osErrorText(code)); }

std::optional<std::string> envValue(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// The home folder of the account, for a process started without HOME.
std::optional<std::string> accountHome()
{
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    if (found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
    return std::string(found->pw_dir);
}

// Returns 0 and the whole content, or the errno of the failure. Only a
// regular file is read, and a FIFO planted at the name is never waited on.
int readWholeFile(const std::string& path, std::string& content, LinkAtPath links = LinkAtPath::Refused)
{
    OpenedFile opened = openRegularFile(path, O_RDONLY, links);
    if (opened.notRegular) return EINVAL;
    if (!opened.file.valid()) return opened.error;
    const FileDescriptor& file = opened.file;
    content.clear();
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        content.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

// Returns 0 or the errno of the failed write.
int writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

std::string parentFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename itself durable; a failure here is not reported because the
// new content is already visible and complete.
void syncFolder(const std::string& dir)
{
    FileDescriptor folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) (void)::fsync(folder.get());
}

void makeFolder(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) throwOsError(ENOTDIR);
        return;
    }
    if (errno != ENOENT) throwOsError(errno);
    if (::mkdir(path.c_str(), kFolderMode) != 0) {
        if (errno != EEXIST) throwOsError(errno);
        return;
    }
    // A new folder's name is in its parent: until the parent is synced, a
    // power cut takes the folder away with every state file renamed into it.
    syncFolder(parentFolder(path));
}

std::string trimAsciiSpace(const std::string& text)
{
    const char* space = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

void requireSodium()
{
    if (sodium_init() < 0) throw HostError("libsodium did not start");
}

void hashPart(crypto_generichash_state& state, std::string_view part)
{
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(part.data()), part.size());
    const unsigned char separator = 0;
    crypto_generichash_update(&state, &separator, 1);
}

SealKey deriveSealKey(const SecretBinding& binding)
{
    SealKey key{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, key.size());
    hashPart(state, kSealContext);
    hashPart(state, binding.machineId);
    hashPart(state, std::to_string(binding.uid));
    crypto_generichash_final(&state, key.data(), key.size());
    sodium_memzero(&state, sizeof state);
    return key;
}

std::string seal(std::string_view text, const SecretBinding& binding)
{
    requireSodium();
    SealKey key = deriveSealKey(binding);
    std::string blob(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(text.data()),
                          text.size(), out, key.data());
    sodium_memzero(key.data(), key.size());
    return blob;
}

// The failure text never carries any byte of the sealed blob or of the secret;
// `subject` names what failed to open ("device.key" for the secret).
[[noreturn]] void throwUnsealError(std::string_view subject)
{
    throw HostError("cannot unseal " + std::string(subject) + ": " + osErrorText(EBADMSG));
}

std::string unseal(std::string_view blob, const SecretBinding& binding, std::string_view subject)
{
    requireSodium();
    constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (blob.size() < overhead) throwUnsealError(subject);
    SealKey key = deriveSealKey(binding);
    const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
    std::string text(blob.size() - overhead, '\0');
    const int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()),
                                                  in + crypto_secretbox_NONCEBYTES,
                                                  blob.size() - crypto_secretbox_NONCEBYTES, in, key.data());
    sodium_memzero(key.data(), key.size());
    if (opened != 0) throwUnsealError(subject);
    return text;
}

std::optional<std::string> secretGet(const std::string& dataDir, const std::function<SecretBinding()>& binding)
{
    ensureDataDir(dataDir);
    std::string blob;
    if (readWholeFile(joinPath(dataDir, kSecretFile, PathStyle::Posix), blob) != 0) return std::nullopt;
    std::string text = unseal(blob, binding(), kSecretFile);
    if (auto bad = utf8ErrorText(text)) {
        sodium_memzero(text.data(), text.size());
        throw HostError(*bad);
    }
    return text;
}

void secretSet(const std::string& dataDir, const std::optional<std::string>& value,
               const std::function<SecretBinding()>& binding)
{
    ensureDataDir(dataDir);
    const std::string path = joinPath(dataDir, kSecretFile, PathStyle::Posix);
    if (!value) {
        // Synced so that a forgotten credential stays forgotten after a power cut.
        if (::unlink(path.c_str()) == 0) syncFolder(dataDir);
        return;
    }
    replaceFileSafely(path, seal(*value, binding()));
}

} // namespace

std::string dataDirService()
{
    DataDirEnv env{envValue("KAMURO_DATA_DIR"), envValue("XDG_DATA_HOME"), envValue("HOME")};
    if (!env.home || env.home->empty()) env.home = accountHome();
    auto dir = resolveDataDir(env);
    if (!dir) throwOsError(ENOENT);
    return *dir;
}

void ensureDataDir(const std::string& dir)
{
    if (dir.empty()) throwOsError(ENOENT);
    // Each prefix ending before a separator, then the whole path.
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
        if (dir[slash - 1] != '/') makeFolder(dir.substr(0, slash));
    }
    if (dir.back() != '/') makeFolder(dir);
}

void replaceFileSafely(const std::string& path, std::string_view bytes)
{
    const std::string temporary = temporaryPath(path);
    OpenedFile opened = openRegularFile(temporary, O_WRONLY | O_CREAT | O_TRUNC, LinkAtPath::Refused, kFileMode);
    if (opened.notRegular) throw HostError(notAFileText(temporary));
    if (!opened.file.valid()) throwOsError(opened.error);
    FileDescriptor& file = opened.file;
    // A temporary file left by a failed write keeps its mode through O_TRUNC.
    if (::fchmod(file.get(), kFileMode) != 0) throwOsError(errno);
    if (const int failed = writeAll(file.get(), bytes); failed != 0) throwOsError(failed);
    (void)::fsync(file.get());
    file.close();
    if (::rename(temporary.c_str(), path.c_str()) != 0) throwOsError(errno);
    syncFolder(parentFolder(path));
}

std::optional<std::string> stateReadService(const std::string& dataDir, const std::string& name)
{
    checkStateName(name);
    ensureDataDir(dataDir);
    std::string text;
    if (readWholeFile(joinPath(dataDir, stateFileName(name), PathStyle::Posix), text) != 0) return std::nullopt;
    if (utf8ErrorText(text)) return std::nullopt;
    return text;
}

void stateWriteService(const std::string& dataDir, const std::string& name, const std::string& text)
{
    checkStateName(name);
    ensureDataDir(dataDir);
    replaceFileSafely(joinPath(dataDir, stateFileName(name), PathStyle::Posix), text);
}

SecretBinding currentSecretBinding()
{
    int failure = ENODATA; // when every file is present but empty
    for (const char* path : kMachineIdPaths) {
        std::string content;
        // The machine id may be a link the system made (to /run, to dbus).
        if (const int err = readWholeFile(path, content, LinkAtPath::Followed); err != 0) {
            failure = err;
            continue;
        }
        std::string id = trimAsciiSpace(content);
        if (!id.empty()) return SecretBinding{std::move(id), static_cast<unsigned long>(getuid())};
    }
    throwOsError(failure);
}

std::string protectBytes(std::string_view bytes) { return seal(bytes, currentSecretBinding()); }

std::string unprotectBytes(std::string_view blob) { return unseal(blob, currentSecretBinding(), "protected bytes"); }

std::optional<std::string> secretGetService(const std::string& dataDir)
{
    return secretGet(dataDir, currentSecretBinding);
}

std::optional<std::string> secretGetService(const std::string& dataDir, const SecretBinding& binding)
{
    return secretGet(dataDir, [&binding] { return binding; });
}

void secretSetService(const std::string& dataDir, const std::optional<std::string>& value)
{
    secretSet(dataDir, value, currentSecretBinding);
}

void secretSetService(const std::string& dataDir, const std::optional<std::string>& value, const SecretBinding& binding)
{
    secretSet(dataDir, value, [&binding] { return binding; });
}

} // namespace kamuro::host
