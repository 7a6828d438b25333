#pragma once
// The host services of this machine: every command answered by the
// operating system's own services (files, state and secret store, printers,
// sockets, host information, the opener).

#include <optional>
#include <string>

#include "host/host_services.h"

namespace kamuro::host {

class NativeServices : public HostServices {
public:
    // `dataDir` holds the state files and the secret; when empty it is
    // resolved on first use (KAMURO_DATA_DIR, else the user's data folder).
    explicit NativeServices(std::string dataDir = {});

    HostInfo info() override;
    std::vector<std::string> listPrinters() override;
    SpooledDocument printRaw(const std::string& printer, const std::string& bytes, const std::string& title) override;
    SpoolerStatus printerStatus(const std::string& printer, const std::optional<std::string>& jobId) override;
    void tcpSend(const std::string& host, int port, const std::string& bytes) override;
    std::string tcpQuery(const std::string& host, int port, const std::string& query, const AnswerEnd& end) override;
    std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes) override;
    std::optional<std::string> readFile(const std::string& dir, const std::string& name) override;
    std::optional<std::string> fileDigest(const std::string& dir, const std::string& name) override;
    DirCheck checkDir(const std::string& dir) override;
    std::optional<std::string> stateRead(const std::string& name) override;
    void stateWrite(const std::string& name, const std::string& text) override;
    std::optional<std::string> secretGet() override;
    void secretSet(const std::optional<std::string>& value) override;
    void openPath(const std::string& path) override;
    void reveal(const std::string& path) override;
    void openSupport(const std::string& wa, const std::string& text) override;

private:
    const std::string& dataDir();

    std::string m_dataDir;
};

} // namespace kamuro::host
