#pragma once
// The self-updater of the window shell: asks the maker's server for the
// update manifest, downloads the installer it names, checks the installer's
// minisign signature against the key built into the program, and puts it in
// place. A file that does not verify is never written where it could run.
//
// Requests: certificates are always verified; redirects are followed only to
// https (or to plain http on 127.0.0.1, for tests on this machine), at most
// five of them; the same rule holds for the addresses themselves. The
// manifest request has a deadline of `timeoutMs` as a whole; the download
// fails when no byte arrives for `timeoutMs`.
//
// Main thread only; every failure is an UpdateError (or a HostError from the
// platform step) whose message is shown as the update status's error.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QUrl>

#include <QCoro/QCoroTask>

#include "host/info.h"

class QNetworkAccessManager;

namespace kamuro::update {

// The largest installer accepted; a bigger one is refused before it is
// buffered.
inline constexpr std::int64_t kMaxInstallerBytes = 200LL * 1024 * 1024;

// Shown when this copy of the program belongs to the system's package
// manager: the updater may not replace its file.
inline constexpr const char* kPackagedCopyText =
    "Эта копия установлена пакетом системы — обновите её через системный менеджер пакетов (apt).";

struct UpdaterSettings {
    QUrl manifest;         // the manifest's address, fixed at build time
    std::string publicKey; // minisign public key (Base64 of the .pub file)
    std::string runningVersion = host::programVersion();
    int timeoutMs = 30000;
    std::string executable;             // the program's file; empty: this process's
    std::vector<std::string> arguments; // the program's arguments, kept over the restart
    std::function<void()> received;     // called as installer bytes arrive; may be empty
};

// The settings built into the program (manifest address, public key).
UpdaterSettings builtInSettings();

struct OfferedUpdate {
    std::string version;
    std::string url;       // the installer
    std::string signature; // its minisign signature, as the manifest gives it
};

class SelfUpdater {
public:
    // `quit` ends the program with exit code 0 once the Windows installer is
    // started (default: QCoreApplication::exit(0)).
    explicit SelfUpdater(UpdaterSettings settings, std::function<void()> quit = {});
    ~SelfUpdater();

    SelfUpdater(const SelfUpdater&) = delete;
    SelfUpdater& operator=(const SelfUpdater&) = delete;

    // The update the server offers for this platform, or none when its
    // version is not greater than the running one.
    QCoro::Task<std::optional<OfferedUpdate>> check();

    // Downloads and verifies the installer, then:
    //   Windows: writes it to a new temporary folder, starts it (passive,
    //            restart the program with its arguments) and calls `quit`;
    //   Linux:   replaces the program's file, which must be this user's
    //            (else kPackagedCopyText, before anything is downloaded).
    QCoro::Task<> downloadAndInstall(OfferedUpdate update);

    // The network half of downloadAndInstall: downloads and verifies the
    // installer and puts it in place (Linux: replaces the program's file;
    // Windows: writes it into a new temporary folder). Answers the written
    // installer's path on Windows, an empty text on Linux.
    QCoro::Task<std::string> fetchInstaller(OfferedUpdate update);

    // The rest on Windows: starts the installer fetchInstaller wrote and
    // calls `quit`. Nothing on Linux.
    void startInstaller(const std::string& path);

    // Linux: replaces this process by the program's file with the same
    // arguments (returns only by throwing). Windows: nothing, the installer
    // starts the program again.
    void relaunch();

private:
    QCoro::Task<std::string> get(QUrl url, std::int64_t maxBytes, bool wholeDeadline);
    QCoro::Task<std::string> download(const OfferedUpdate& update);
    std::string install(const OfferedUpdate& update, const std::string& bytes);
    std::string executable() const;

    UpdaterSettings m_settings;
    std::function<void()> m_quit;
    std::shared_ptr<QNetworkAccessManager> m_manager;
};

} // namespace kamuro::update
