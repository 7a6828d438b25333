#pragma once
// HostApi without the machine, for development and demos (`--simulate`):
// fixed host information and printers, files and sends kept in memory, and
// failures faked for folder texts that ask for them ("нет", "missing",
// "readonly"); only a PDF it saved opens. State texts and the secret outlive
// the process in one JSON file that stands in for browser storage; its keys
// begin with "kamuro-cex:".
// Every operation completes at once on the caller's thread.

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include <nlohmann/json.hpp>

#include "engine/host_api.h"

namespace kamuro {

class SimulatedHost : public HostApi {
public:
    // `storagePath` is the storage file; it is read now (missing, unreadable
    // or not a JSON object reads as empty) and rewritten whole, atomically,
    // on every change.
    explicit SimulatedHost(QString storagePath);

    bool native() const override { return false; }

    QCoro::Task<HostInfo> info() override;
    QCoro::Task<std::vector<std::string>> printers() override;
    QCoro::Task<SpooledDocument> printRaw(std::string printer, std::string bytes, std::string title) override;
    QCoro::Task<> tcpSend(std::string host, int port, std::string bytes) override;
    // Its network printers take every send and answer no question: each
    // fails as the machine's does for a printer that keeps silent.
    QCoro::Task<std::string> tcpQuery(std::string host, int port, std::string query, AnswerEnd end) override;
    QCoro::Task<SpoolerStatus> printerStatus(std::string printer, std::optional<std::string> jobId) override;
    QCoro::Task<std::string> writeFile(std::string dir, std::string name, std::string bytes) override;
    QCoro::Task<std::optional<std::string>> readFile(std::string dir, std::string name) override;
    QCoro::Task<std::optional<std::string>> fileDigest(std::string dir, std::string name) override;
    QCoro::Task<DirCheck> checkDir(std::string dir) override;
    QCoro::Task<std::optional<std::string>> read(std::string name) override;
    QCoro::Task<> write(std::string name, std::string text) override;
    QCoro::Task<std::optional<std::string>> secretGet() override;
    QCoro::Task<> secretSet(std::optional<std::string> value) override;
    QCoro::Task<> open(std::string path) override;
    QCoro::Task<> reveal(std::string path) override;
    QCoro::Task<> support(std::string wa, std::string text) override;

    // What this object has done, for a developer to inspect: `printed`
    // [{printer, data, title}], `files` {path: data}, `sent` [{host, port,
    // data}], then `support` {wa, text} once asked; bytes as Base64. Kept for
    // the object's life only.
    nlohmann::ordered_json record() const;

private:
    std::optional<std::string> storedText(const std::string& key) const;
    // Writes the file first and changes memory only once it is written, so a
    // failed write leaves both as they were.
    void store(const std::string& key, const std::optional<std::string>& text);

    QString m_storagePath;
    nlohmann::ordered_json m_storage; // key -> text
    nlohmann::ordered_json m_printed = nlohmann::ordered_json::array();
    nlohmann::ordered_json m_files = nlohmann::ordered_json::object();
    nlohmann::ordered_json m_sent = nlohmann::ordered_json::array();
    std::optional<nlohmann::ordered_json> m_support;
};

} // namespace kamuro
